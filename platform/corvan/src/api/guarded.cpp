// Per-thread last error.
#include "api/guarded.h"

namespace corvan {

LastError& lastError() {
    thread_local LastError error;
    return error;
}

int32_t fail(Status status, const char* call, const std::string& detail) {
    LastError& e = lastError();
    e.code = static_cast<int32_t>(status);
    e.text = std::string(call) + ": " + statusName(e.code);
    if (!detail.empty()) {
        e.text += " (" + detail + ")";
    }
    return e.code;
}

} // namespace corvan
