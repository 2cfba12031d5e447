// Adapter enumeration through getifaddrs and the MTU query.
#include "discovery/network_interface.h"

#include "gvcp/udp_socket.h"
#include "wire/unique_fd.h"

#include <algorithm>
#include <arpa/inet.h>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <memory>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace corvan {

unsigned NetworkInterface::prefixLength() const {
    return static_cast<unsigned>(std::popcount(netmask));
}

std::string NetworkInterface::displayName() const {
    return "GigE Vision\\" + ifName + " " + formatIp(address) + "/" + std::to_string(prefixLength());
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string item = text.substr(start, end - start);
        const auto first = item.find_first_not_of(" \t");
        const auto last = item.find_last_not_of(" \t");
        if (first != std::string::npos) {
            items.push_back(item.substr(first, last - first + 1));
        }
        start = end + 1;
    }
    return items;
}

std::string interfaceAllowListFromEnvironment() {
    const char* value = std::getenv("CORVAN_INTERFACES");
    return value ? value : "";
}

std::vector<uint32_t> discoveryAddressesFromEnvironment() {
    std::vector<uint32_t> out;
    const char* value = std::getenv("CORVAN_DISCOVERY_ADDRESSES");
    if (!value) {
        return out;
    }
    for (const std::string& item : splitList(value)) {
        uint32_t address = 0;
        if (parseIp(item, address)) {
            out.push_back(address);
        }
    }
    return out;
}

bool discoveryBroadcastFromEnvironment() {
    const char* value = std::getenv("CORVAN_DISCOVERY_BROADCAST");
    return value == nullptr || (std::strcmp(value, "0") != 0 && std::strcmp(value, "off") != 0);
}

namespace {

uint32_t queryMtu(const std::string& name) {
    wire::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq req{};
    std::strncpy(req.ifr_name, name.c_str(), IFNAMSIZ - 1);
    if (fd.valid() && ::ioctl(fd.get(), SIOCGIFMTU, &req) == 0 && req.ifr_mtu > 0) {
        return static_cast<uint32_t>(req.ifr_mtu);
    }
    return 1500;
}

} // namespace

std::vector<NetworkInterface> listNetworkInterfaces(const std::string& allowList) {
    std::vector<NetworkInterface> out;
    ifaddrs* raw = nullptr;
    if (::getifaddrs(&raw) != 0) {
        return out;
    }
    const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> list(raw, &::freeifaddrs);
    const std::vector<std::string> allowed = splitList(allowList);
    for (const ifaddrs* a = list.get(); a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), a->ifa_name) == allowed.end()) {
            continue;
        }
        NetworkInterface n;
        n.ifName = a->ifa_name;
        n.ifIndex = static_cast<int>(::if_nametoindex(a->ifa_name));
        n.address = ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
        if (a->ifa_netmask) {
            n.netmask = ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr);
        }
        n.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        if ((a->ifa_flags & IFF_BROADCAST) != 0 && a->ifa_broadaddr) {
            n.broadcast = ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_broadaddr)->sin_addr.s_addr);
        } else if (n.loopback) {
            n.broadcast = (n.address & n.netmask) | ~n.netmask;
        }
        n.mtu = queryMtu(n.ifName);
        out.push_back(std::move(n));
    }
    return out;
}

} // namespace corvan
