// Whether another socket on this host holds the UDP port a discovery listens on. Linux hands a unicast
// datagram for a shared port to one of its sockets only, so replies may then reach the other program and
// cameras go missing from the list without a word; this says so instead. It reads the kernel's socket
// tables (/proc/net/udp, /proc/net/udp6), needs no capture and no privilege.
// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include "gvcp/ipv4.h"

#include <string>

namespace wendal {

// Empty when no other socket holds our socket's port on an address that takes our replies (the wildcard,
// our own address or `adapterIp`); otherwise a sentence for the user that names the port, the address and,
// where this user may see it, the program holding it.
[[nodiscard]] std::string sharedPortWarning(int ownFd, Ipv4 adapterIp);

} // namespace wendal
