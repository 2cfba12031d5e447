// One device as a DISCOVERY_ACK described it, with the names the producer gives it.
#pragma once

#include "gvcp/gvcp_packet.h"

#include <array>
#include <cstdint>
#include <string>

namespace corvan {

struct DiscoveredDevice {
    gvcp::DiscoveryInfo info;
    uint32_t answeredFrom{0}; // source address of the acknowledge (the address to talk to)

    // "<vendor>::<model>::MAC<12 upper-case hex digits>"
    std::string name() const;
    std::string macText() const;
    // True when `key` names this device: its name, its MAC (any case, ':' or '-' separators) or its IP.
    bool matches(const std::string& key) const;
    // The text of a CORVAN_DEV_INFO_* id that the acknowledge tells (every one but the access status);
    // false for any other id.
    bool infoText(int32_t id, std::string& text) const;
};

} // namespace corvan
