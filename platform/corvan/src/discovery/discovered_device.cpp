// Device names and lookup keys.
#include "discovery/discovered_device.h"

#include "corvan.h"
#include "net/endpoint.h"

#include <wire/mac_address.h>

namespace corvan {

std::string DiscoveredDevice::macText() const {
    return wire::formatMac(info.mac);
}

bool DiscoveredDevice::infoText(int32_t id, std::string& text) const {
    switch (id) {
    case CORVAN_DEV_INFO_VERSION:
        text = info.version;
        return true;
    case CORVAN_DEV_INFO_VENDOR:
        text = info.vendor;
        return true;
    case CORVAN_DEV_INFO_MODEL:
        text = info.model;
        return true;
    case CORVAN_DEV_INFO_SERIAL:
        text = info.serial;
        return true;
    case CORVAN_DEV_INFO_USER_NAME:
        text = info.userName;
        return true;
    case CORVAN_DEV_INFO_IP_ADDRESS:
        text = net::formatIpv4(answeredFrom);
        return true;
    case CORVAN_DEV_INFO_SUBNET_MASK:
        text = net::formatIpv4(info.subnetMask);
        return true;
    case CORVAN_DEV_INFO_MAC_ADDRESS:
        text = macText();
        return true;
    default:
        return false;
    }
}

std::string DiscoveredDevice::name() const {
    return info.vendor + "::" + info.model + "::MAC" + macText();
}

bool DiscoveredDevice::matches(const std::string& key) const {
    if (key == name()) {
        return true;
    }
    if (wire::parseMac(key) == info.mac) {
        return true;
    }
    return net::parseIpv4(key) == answeredFrom;
}

} // namespace corvan
