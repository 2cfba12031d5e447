// The host's IPv4 adapters as the kernel lists them (getifaddrs): one entry per adapter address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace net {

struct Adapter {
    std::string name; // kernel name, e.g. "eth0", "lo"
    int index{0};     // interface index (if_nametoindex)
    uint32_t address{0};
    uint32_t netmask{0};
    std::optional<uint32_t> broadcast; // the subnet-directed broadcast, when the adapter has one
    bool up{false};
    bool loopback{false};
};

// Every IPv4 address of every interface, up or not, in the kernel's order; nullopt when the query failed.
[[nodiscard]] std::optional<std::vector<Adapter>> listAdapters();

// The adapter whose address is `address`, else the first whose subnet contains it.
[[nodiscard]] std::optional<Adapter> findAdapterFor(uint32_t address);

// The interface's MTU; nullopt when the kernel does not say.
[[nodiscard]] std::optional<uint32_t> interfaceMtu(const std::string& name);

} // namespace net
