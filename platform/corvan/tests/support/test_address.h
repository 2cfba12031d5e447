// Loopback addresses for this room's tests (127.2.0.0/16), distinct between concurrently running test
// processes (derived from the process id) and between calls within one process.
#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace corvan::test {

inline uint32_t uniqueTestAddress() {
    static std::atomic<uint32_t> counter{0};
    const uint32_t n = (static_cast<uint32_t>(::getpid()) * 8 + counter.fetch_add(1)) % 65534 + 1;
    return 0x7F020000u | n;
}

inline std::string dotted(uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." +
           std::to_string((a >> 8) & 0xFF) + "." + std::to_string(a & 0xFF);
}

// Calls make(address) with fresh addresses until one is free (make throws std::runtime_error when its
// bind fails: another test process may hold that address by chance).
template <class Make>
auto withFreeTestAddress(Make make) {
    for (int attempt = 0;; ++attempt) {
        try {
            return make(uniqueTestAddress());
        } catch (const std::runtime_error&) {
            if (attempt == 8) {
                throw;
            }
        }
    }
}

} // namespace corvan::test
