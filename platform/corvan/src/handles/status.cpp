// Names of the result codes.
#include "handles/status.h"

#include <array>
#include <cstddef>

namespace corvan {

const char* statusName(int32_t code) {
    static constexpr std::array<const char*, 12> kNames{
        "GC_ERR_SUCCESS",         "GC_ERR_INVALID_BUFFER_SIZE",
        "GC_ERR_INVALID_HANDLE",  "GC_ERR_INVALID_ID",
        "GC_ERR_ACCESS_DENIED",   "GC_ERR_NO_DATA",
        "GC_ERR_ERROR",           "GC_ERR_INVALID_PARAMETER",
        "GC_ERR_TIMEOUT",         "GC_ERR_INVALID_FILENAME",
        "GC_ERR_INVALID_ADDRESS", "GC_ERR_FILE_IO"};
    if (code > 0 || code < -11) {
        return "";
    }
    return kNames[static_cast<std::size_t>(-code)];
}

} // namespace corvan
