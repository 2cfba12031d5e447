// The tool's names for the shared UDP socket (platform/net): every receive it makes is non-blocking.
#pragma once

#include "gvcp/ipv4.h"
#include "net/udp_socket.h"

namespace wendal {

using net::Datagram;
using net::Endpoint;
using net::UdpSocket;

} // namespace wendal
