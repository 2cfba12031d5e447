// Packet sockets of the namespace, from /proc/net/packet.
#include "host/packet_taps.h"

#include "wire/unique_fd.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <unistd.h>

namespace camsim::host {

bool packetSocketsOpen() {
    const wire::UniqueFd file(::open("/proc/net/packet", O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        return true;
    }
    // One heading line, then one line per socket: a second line means a socket.
    std::array<char, 512> buffer{};
    size_t lines = 0;
    ssize_t n = 0;
    while (lines < 2 && (n = ::read(file.get(), buffer.data(), buffer.size())) > 0) {
        lines += static_cast<size_t>(std::count(buffer.data(), buffer.data() + n, '\n'));
    }
    return n < 0 || lines >= 2;
}

} // namespace camsim::host
