// The boundary of the C interface: every export runs its body through guarded(), which turns any escaping
// exception into GC_ERR_ERROR and records the failure as the calling thread's last error.
#pragma once

#include "handles/status.h"

#include <cstdint>
#include <string>

namespace corvan {

// The calling thread's last failure (code and text).
struct LastError {
    int32_t code{0};
    std::string text;
};
LastError& lastError();

// Records a failure of `call` (for GCGetLastError) and gives its code.
int32_t fail(Status status, const char* call, const std::string& detail = {});

template <class Body>
int32_t guarded(const char* call, Body&& body) noexcept {
    try {
        const Status s = body();
        return ok(s) ? 0 : fail(s, call);
    } catch (const std::exception& e) {
        return fail(Status::Error, call, e.what());
    } catch (...) {
        return fail(Status::Error, call, "unexpected exception");
    }
}

} // namespace corvan
