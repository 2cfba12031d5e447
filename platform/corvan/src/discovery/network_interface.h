// The host's IPv4 adapters as the producer lists them: one interface per adapter address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvan {

struct NetworkInterface {
    std::string ifName; // kernel name, e.g. "eth0", "lo"
    int ifIndex{0};
    uint32_t address{0}; // host byte order
    uint32_t netmask{0};
    uint32_t broadcast{0}; // directed broadcast of the subnet (0 when the adapter has none)
    bool loopback{false};
    uint32_t mtu{1500};

    unsigned prefixLength() const;
    // "GigE Vision\<ifname> <ip>/<prefix>"
    std::string displayName() const;
};

// Every IPv4 adapter that is up, in the order the kernel lists them, restricted to the names in
// `allowList` (comma-separated; empty: all).
std::vector<NetworkInterface> listNetworkInterfaces(const std::string& allowList);

// The restriction taken from CORVAN_INTERFACES ("" when unset).
std::string interfaceAllowListFromEnvironment();

// Addresses of CORVAN_DISCOVERY_ADDRESSES that parse as IPv4 (others are skipped).
std::vector<uint32_t> discoveryAddressesFromEnvironment();
// False when CORVAN_DISCOVERY_BROADCAST is "0" or "off": DISCOVERY then asks only the listed addresses, for
// networks where broadcasts are unwanted, and for tests whose parallel processes must not find each
// other's cameras.
bool discoveryBroadcastFromEnvironment();

// Splits "a,b, c" into trimmed, non-empty items.
std::vector<std::string> splitList(const std::string& text);

} // namespace corvan
