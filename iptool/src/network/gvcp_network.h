// Everything the tool does on the network, behind one seam: the windows and the command line use it, tests
// fake it.
#pragma once

#include "adapters/adapter_listing.h"
#include "gvcp/command_channel.h"
#include "gvcp/discovery.h"

#include <memory>
#include <stop_token>

namespace wendal {

// Called by one thread at a time: the command line's, or the worker of a window (a window runs one job at a
// time, and the IP configuration dialog opens only between scans). Every call blocks until its exchange is
// done.
class GvcpNetwork {
public:
    virtual ~GvcpNetwork() = default;
    [[nodiscard]] virtual std::optional<std::vector<InterfaceAddress>> QueryInterfaces() = 0;
    // One discovery through `adapter` to `destination` (255.255.255.255 or its subnet broadcast); a stop
    // request ends its collection early.
    [[nodiscard]] virtual ReplyStore DiscoverOnAdapter(const AdapterEntry& adapter, Ipv4 destination,
                                                       RequestIdCounter& ids, std::stop_token stop) = 0;
    // One ForceIP broadcast through every adapter of the host; false when it could not leave through any.
    // The windows ignore the result (ForceIP reports nothing there); the command line reports it.
    [[nodiscard]] virtual bool ForceIP(const MacAddress& mac, Ipv4 ip, Ipv4 mask, Ipv4 gateway,
                                       RequestIdCounter& ids) = 0;
    // A new command socket, owned by the caller (one per IP configuration dialog).
    [[nodiscard]] virtual std::unique_ptr<CommandChannel> OpenCommandChannel() = 0;
};

} // namespace wendal
