// MAC address text: the canonical form (12 upper-case hex digits, as device names carry it) and the
// spellings people type (any case, ':' or '-' between the digits).
// SPDX-License-Identifier: LGPL-2.1-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wire {

using MacAddress = std::array<std::uint8_t, 6>;

// "0011223344AA".
inline std::string formatMac(const MacAddress& mac) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * mac.size());
    for (const std::uint8_t byte : mac) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0xF];
    }
    return text;
}

// Twelve hex digits in any case; ':' and '-' are skipped wherever they stand. Anything else, or another
// number of digits, is no MAC address.
inline std::optional<MacAddress> parseMac(std::string_view text) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    MacAddress mac{};
    std::size_t digits = 0;
    for (const char c : text) {
        if (c == ':' || c == '-')
            continue;
        const int value = digit(c);
        if (value < 0 || digits == 2 * mac.size())
            return std::nullopt;
        mac[digits / 2] = static_cast<std::uint8_t>(mac[digits / 2] << 4 | value);
        ++digits;
    }
    if (digits != 2 * mac.size())
        return std::nullopt;
    return mac;
}

// The canonical form of a MAC address as typed; nullopt when the text is none.
inline std::optional<std::string> canonicalMac(std::string_view text) {
    const auto mac = parseMac(text);
    if (!mac)
        return std::nullopt;
    return formatMac(*mac);
}

} // namespace wire
