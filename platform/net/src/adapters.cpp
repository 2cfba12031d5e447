// getifaddrs-based adapter listing and the MTU query.
#include "net/adapters.h"

#include "net/endpoint.h"
#include "wire/unique_fd.h"

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace net {

namespace {

// Copies the kernel's linked list of interface addresses into Adapter values, and uses that
// listing to find the adapter an address belongs to; the MTU comes from a separate ioctl.
// findAdapterFor() takes a new listing on each call, so nothing is cached and no state is shared.
// The helper below turns addresses into host order, which lets callers mask and compare them
// directly, and yields 0 for a null or non-IPv4 address.
uint32_t ipv4Of(const sockaddr* address) {
    if (address == nullptr || address->sa_family != AF_INET) {
        return 0;
    }
    return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

} // namespace

std::optional<std::vector<Adapter>> listAdapters() {
    ifaddrs* raw = nullptr;
    if (::getifaddrs(&raw) != 0) {
        return std::nullopt;
    }
    const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> list(raw, &::freeifaddrs);
    std::vector<Adapter> adapters;
    for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, and entries of other families, such
        // as IPv6, come in the same list.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        Adapter adapter;
        adapter.name = entry->ifa_name;
        adapter.index = static_cast<int>(::if_nametoindex(entry->ifa_name));
        adapter.address = ipv4Of(entry->ifa_addr);
        adapter.netmask = ipv4Of(entry->ifa_netmask);
        adapter.up = (entry->ifa_flags & IFF_UP) != 0;
        adapter.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        // ifa_broadaddr shares its storage with the peer address of a point-to-point link, so the
        // flag decides whether it is a broadcast address at all.
        if ((entry->ifa_flags & IFF_BROADCAST) != 0 && entry->ifa_broadaddr != nullptr) {
            adapter.broadcast = ipv4Of(entry->ifa_broadaddr);
        }
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}

std::optional<Adapter> findAdapterFor(uint32_t address) {
    const auto adapters = listAdapters();
    if (!adapters) {
        return std::nullopt;
    }
    std::optional<Adapter> bySubnet;
    for (const Adapter& adapter : *adapters) {
        if (adapter.address == address) {
            return adapter;
        }
        // A zero mask would match every address. The loop goes on after a subnet match because a
        // later adapter may hold the exact address, which wins.
        if (!bySubnet && adapter.netmask != 0 && sameSubnet(adapter.address, address, adapter.netmask)) {
            bySubnet = adapter;
        }
    }
    return bySubnet;
}

std::optional<uint32_t> interfaceMtu(const std::string& name) {
    // The socket carries no traffic; the ioctl only needs a descriptor to act on.
    const wire::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq request{};
    std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
    if (fd.valid() && ::ioctl(fd.get(), SIOCGIFMTU, &request) == 0 && request.ifr_mtu > 0) {
        return static_cast<uint32_t>(request.ifr_mtu);
    }
    return std::nullopt;
}

} // namespace net
