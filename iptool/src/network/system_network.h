// The real network: getifaddrs, GVCP over UDP port 3956, 10 ms sleeps between polls.
#pragma once

#include "gvcp/poll_waiter.h"
#include "network/gvcp_network.h"

namespace wendal {

class SystemNetwork final : public GvcpNetwork {
public:
    std::optional<std::vector<InterfaceAddress>> QueryInterfaces() override;
    ReplyStore DiscoverOnAdapter(const AdapterEntry& adapter, Ipv4 destination, RequestIdCounter& ids,
                                 std::stop_token stop) override;
    bool ForceIP(const MacAddress& mac, Ipv4 ip, Ipv4 mask, Ipv4 gateway, RequestIdCounter& ids) override;
    std::unique_ptr<CommandChannel> OpenCommandChannel() override;

private:
    SleepingPollWaiter waiter_;
};

} // namespace wendal
