// Internal result codes of the producer: the public GC_ERR values under house names.
#pragma once

#include <cstdint>

namespace corvan {

// Same numeric values as the GC_ERR codes of corvan.h, so the API shims pass them through unchanged.
enum class [[nodiscard]] Status : int32_t{
    Success = 0,          InvalidBufferSize = -1, InvalidHandle = -2,
    InvalidId = -3,       AccessDenied = -4,      NoData = -5,
    Error = -6,           InvalidParameter = -7,  Timeout = -8,
    InvalidFilename = -9, InvalidAddress = -10,   FileIo = -11,
};

constexpr bool ok(Status s) {
    return s == Status::Success;
}

// The name of a code as the public table words it; "" for a code outside the table.
const char* statusName(int32_t code);

} // namespace corvan
