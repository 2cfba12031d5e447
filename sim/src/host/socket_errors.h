// The simulator's edge over the shared UDP socket (platform/net): a setup call that fails throws
// std::system_error with its errno, which camera start-up, FORCEIP moves and the stream's socket setup catch.
#pragma once

#include "net/udp_socket.h"

#include <cerrno>
#include <system_error>

namespace camsim::host {

inline void orThrow(bool done, const char* what) {
    if (!done) {
        throw std::system_error(errno, std::generic_category(), what);
    }
}

// A new non-blocking socket, or std::system_error.
inline net::UdpSocket openSocket() {
    net::UdpSocket socket = net::UdpSocket::open();
    orThrow(socket.valid(), "socket");
    return socket;
}

} // namespace camsim::host
