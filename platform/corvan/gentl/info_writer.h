// The size-query convention of the GenTL calls: values and text into a caller's buffer with its in/out
// byte count, and the value's data type.
#pragma once

#include <corvan_gentl.h>
#include <cstring>
#include <string>

namespace corvan::gentl {

// NULL buffer: the size needed. Too small: the size needed and GC_ERR_BUFFER_TOO_SMALL. Else the bytes.
inline GC_ERROR putBytes(const void* data, size_t bytes, void* buffer, size_t* size) {
    if (!size) {
        return GC_ERR_INVALID_PARAMETER;
    }
    if (!buffer) {
        *size = bytes;
        return GC_ERR_SUCCESS;
    }
    if (*size < bytes) {
        *size = bytes;
        return GC_ERR_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, data, bytes);
    *size = bytes;
    return GC_ERR_SUCCESS;
}

inline void putType(INFO_DATATYPE* type, INFO_DATATYPE value) {
    if (type) {
        *type = value;
    }
}

inline GC_ERROR putText(const std::string& text, INFO_DATATYPE* type, void* buffer, size_t* size) {
    putType(type, INFO_DATATYPE_STRING);
    return putBytes(text.c_str(), text.size() + 1, buffer, size);
}

template <class T>
GC_ERROR putValue(const T& value, INFO_DATATYPE kind, INFO_DATATYPE* type, void* buffer, size_t* size) {
    putType(type, kind);
    return putBytes(&value, sizeof value, buffer, size);
}

inline GC_ERROR putBool(bool value, INFO_DATATYPE* type, void* buffer, size_t* size) {
    return putValue(static_cast<bool8_t>(value ? 1 : 0), INFO_DATATYPE_BOOL8, type, buffer, size);
}

inline GC_ERROR putSize(size_t value, INFO_DATATYPE* type, void* buffer, size_t* size) {
    return putValue(value, INFO_DATATYPE_SIZET, type, buffer, size);
}

} // namespace corvan::gentl
