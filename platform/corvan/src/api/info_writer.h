// The size-query convention of the C interface in one place: text and fixed-size values into a caller's
// buffer with its in/out byte count.
#pragma once

#include "handles/status.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace corvan {

// NULL buffer: report the size needed. Too small: report it and fail. Else copy and report bytes written.
inline Status writeBytes(const void* data, uint32_t size, void* buffer, uint32_t* bufferSize) {
    if (!bufferSize) {
        return Status::InvalidParameter;
    }
    if (!buffer) {
        *bufferSize = size;
        return Status::Success;
    }
    if (*bufferSize < size) {
        *bufferSize = size;
        return Status::InvalidBufferSize;
    }
    std::memcpy(buffer, data, size);
    *bufferSize = size;
    return Status::Success;
}

inline Status writeText(const std::string& text, void* buffer, uint32_t* bufferSize) {
    return writeBytes(text.c_str(), static_cast<uint32_t>(text.size() + 1), buffer, bufferSize);
}

template <class T>
Status writeValue(const T& value, void* buffer, uint32_t* bufferSize) {
    return writeBytes(&value, sizeof value, buffer, bufferSize);
}

inline void setType(int32_t* type, int32_t value) {
    if (type) {
        *type = value;
    }
}

} // namespace corvan
