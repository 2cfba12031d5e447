// IPv4 numbers as the tool names them (host order, first component in the most significant byte); their
// text forms come from the shared network room: "%d.%d.%d.%d" out, exactly four decimal components 0-255 in.
#pragma once

#include "net/endpoint.h"

#include <cstdint>

namespace wendal {

using Ipv4 = std::uint32_t;

// 255.255.255.255: the first discovery pass and every ForceIP go there.
using net::kLimitedBroadcast;

using net::formatIpv4;
using net::parseIpv4;

} // namespace wendal
