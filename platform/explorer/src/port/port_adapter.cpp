// PortAdapter: register access of the explorer's node map through the host's port object.
#include "port/port_adapter.h"

#include <GenApi/exceptions.h>
#include <cstdio>

namespace explorer::detail {

namespace {

// Turns a failed port status into an exception, since Read and Write return void and have no other
// way to report it.
[[noreturn]] void refuse(const char* what, int64_t address, int64_t length) {
    // The longest text fits: 60 characters of wording and length for a write, 16 hex digits and
    // the terminator make 77.
    char text[96];
    std::snprintf(text, sizeof text, "The device refused to %s %lld bytes at 0x%llX", what,
                  static_cast<long long>(length), static_cast<unsigned long long>(address));
    throw GenICam::AccessException(text, "PortAdapter", __LINE__);
}

} // namespace

void PortAdapter::Read(void* Buffer, int64_t Address, int64_t Length) {
    // Any status but S_OK throws, other success codes included; Buffer's contents then must not be
    // used.
    if (port_.Read(Address, Buffer, Length) != client::S_OK)
        refuse("read", Address, Length);
}

void PortAdapter::Write(const void* Buffer, int64_t Address, int64_t Length) {
    if (port_.Write(Address, Buffer, Length) != client::S_OK)
        refuse("write", Address, Length);
}

} // namespace explorer::detail
