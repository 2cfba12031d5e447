// Device names and lookup keys.
#include "discovery/discovered_device.h"

#include "net/endpoint.h"

#include <cctype>

namespace corvan {

std::string formatMac(const std::array<uint8_t, 6>& mac) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const uint8_t b : mac) {
        text += kHex[b >> 4];
        text += kHex[b & 0xF];
    }
    return text;
}

std::string DiscoveredDevice::macText() const {
    return formatMac(info.mac);
}

std::string DiscoveredDevice::name() const {
    return info.vendor + "::" + info.model + "::MAC" + macText();
}

bool DiscoveredDevice::matches(const std::string& key) const {
    if (key == name()) {
        return true;
    }
    std::string hex;
    for (const char c : key) {
        if (c == ':' || c == '-') {
            continue;
        }
        hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (hex == macText()) {
        return true;
    }
    return net::parseIpv4(key) == answeredFrom;
}

} // namespace corvan
