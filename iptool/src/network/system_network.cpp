// SystemNetwork: maps the tool's network operations onto the GVCP client.
#include "network/system_network.h"

#include "gvcp/force_ip.h"
#include "gvcp/gvcp_command_channel.h"

#include <algorithm>

namespace wendal {

std::optional<std::vector<InterfaceAddress>> SystemNetwork::QueryInterfaces() {
    return queryInterfaceAddresses();
}

ReplyStore SystemNetwork::DiscoverOnAdapter(const AdapterEntry& adapter, Ipv4 destination,
                                            RequestIdCounter& ids, std::stop_token stop) {
    DiscoveryEndpoints endpoints;
    endpoints.bind = Endpoint{0, gvcp::kPort};
    endpoints.fallbackBind = Endpoint{adapter.ip, gvcp::kPort};
    endpoints.destination = Endpoint{destination, gvcp::kPort};
    endpoints.interfaceIndex = adapter.interfaceIndex;
    endpoints.adapterIp = adapter.ip;
    return wendal::DiscoverOnAdapter(endpoints, ids, waiter_, std::move(stop));
}

bool SystemNetwork::ForceIP(const MacAddress& mac, Ipv4 ip, Ipv4 mask, Ipv4 gateway, RequestIdCounter& ids) {
    // A limited broadcast leaves Linux through one route only, so send one copy out of each adapter.
    std::vector<BroadcastOutlet> outlets;
    for (const AdapterEntry& adapter : ListAdapters(QueryInterfaces()).listed()) {
        const bool seen = std::any_of(outlets.begin(), outlets.end(), [&](const BroadcastOutlet& outlet) {
            return outlet.interfaceIndex == adapter.interfaceIndex;
        });
        if (!seen) {
            outlets.push_back({Endpoint{kLimitedBroadcast, gvcp::kPort}, adapter.interfaceIndex, adapter.ip});
        }
    }
    if (outlets.empty()) {
        outlets.push_back({Endpoint{kLimitedBroadcast, gvcp::kPort}, 0, 0});
    }
    return wendal::ForceIP(mac, ip, mask, gateway, ids, outlets, waiter_);
}

std::unique_ptr<CommandChannel> SystemNetwork::OpenCommandChannel() {
    return std::make_unique<GvcpCommandChannel>(waiter_);
}

} // namespace wendal
