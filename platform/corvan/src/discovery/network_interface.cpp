// The producer's adapter list from the shared adapter listing: adapters that are up, the allow-list, MTUs.
#include "discovery/network_interface.h"

#include "net/adapters.h"
#include "net/endpoint.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace corvan {

unsigned NetworkInterface::prefixLength() const {
    return static_cast<unsigned>(std::popcount(netmask));
}

std::string NetworkInterface::displayName() const {
    return "GigE Vision\\" + ifName + " " + net::formatIpv4(address) + "/" + std::to_string(prefixLength());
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
        if (const auto address = net::parseIpv4(item)) {
            out.push_back(*address);
        }
    }
    return out;
}

bool discoveryBroadcastFromEnvironment() {
    const char* value = std::getenv("CORVAN_DISCOVERY_BROADCAST");
    return value == nullptr || (std::strcmp(value, "0") != 0 && std::strcmp(value, "off") != 0);
}

std::vector<NetworkInterface> listNetworkInterfaces(const std::string& allowList) {
    std::vector<NetworkInterface> out;
    const auto adapters = net::listAdapters();
    if (!adapters) {
        return out;
    }
    const std::vector<std::string> allowed = splitList(allowList);
    for (const net::Adapter& a : *adapters) {
        if (!a.up) {
            continue;
        }
        if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), a.name) == allowed.end()) {
            continue;
        }
        NetworkInterface n;
        n.ifName = a.name;
        n.ifIndex = a.index;
        n.address = a.address;
        n.netmask = a.netmask;
        n.loopback = a.loopback;
        if (a.broadcast) {
            n.broadcast = *a.broadcast;
        } else if (n.loopback) {
            n.broadcast = (n.address & n.netmask) | ~n.netmask;
        }
        n.mtu = net::interfaceMtu(n.ifName).value_or(1500);
        out.push_back(std::move(n));
    }
    return out;
}

} // namespace corvan
