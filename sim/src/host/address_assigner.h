// Adds and removes IPv4 addresses on an interface through rtnetlink, so that FORCEIP really moves a camera
// to a new address. Needs CAP_NET_ADMIN (for example root inside a test's network namespace).
#pragma once

#include <cstdint>
#include <string>

namespace camsim::host {

// Both return an empty string on success, else the reason.
std::string addAddress(unsigned interfaceIndex, uint32_t address, uint32_t mask);
std::string removeAddress(unsigned interfaceIndex, uint32_t address, uint32_t mask);

} // namespace camsim::host
