// IPv4 addresses as host-order 32-bit numbers (first dotted component in the most significant byte), UDP
// endpoints, and their text forms.
#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <string_view>

namespace net {

struct Endpoint {
    uint32_t address{0}; // host order
    uint16_t port{0};
    bool operator==(const Endpoint&) const = default;
};

// 255.255.255.255.
inline constexpr uint32_t kLimitedBroadcast = 0xFFFFFFFF;

constexpr bool isMulticast(uint32_t address) {
    return (address >> 28) == 0xE;
}
constexpr bool sameSubnet(uint32_t a, uint32_t b, uint32_t mask) {
    return (a & mask) == (b & mask);
}

// Exactly four decimal components of one to three digits, each 0-255, separated by dots; nothing else (no
// sign, no spaces, no hexadecimal or octal forms: "010" reads as ten).
[[nodiscard]] std::optional<uint32_t> parseIpv4(std::string_view text);
// "a.b.c.d", most significant byte first.
[[nodiscard]] std::string formatIpv4(uint32_t address);
// "a.b.c.d:port".
[[nodiscard]] std::string formatEndpoint(const Endpoint& endpoint);

[[nodiscard]] sockaddr_in toSockaddr(const Endpoint& endpoint);
[[nodiscard]] Endpoint fromSockaddr(const sockaddr_in& address);

} // namespace net
