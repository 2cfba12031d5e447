// The interface list from the shared adapter listing, in the tool's own record.
#include "adapters/interface_address.h"

#include "net/adapters.h"

namespace wendal {

std::optional<std::vector<InterfaceAddress>> queryInterfaceAddresses() {
    const auto adapters = net::listAdapters();
    if (!adapters) {
        return std::nullopt;
    }
    std::vector<InterfaceAddress> addresses;
    addresses.reserve(adapters->size());
    for (const net::Adapter& adapter : *adapters) {
        addresses.push_back(
            {adapter.name, adapter.index, adapter.address, adapter.netmask, adapter.loopback});
    }
    return addresses;
}

} // namespace wendal
