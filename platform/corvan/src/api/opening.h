// Opening the producer, an interface and a device: the steps both C interfaces (corvan.h and the GenTL
// producer) take, with the bookkeeping that lets closing a parent close its children.
#pragma once

#include "handles/status.h"

#include <cstdint>
#include <string>

namespace corvan {

// A new producer over the adapters CORVAN_INTERFACES allows; its handle in `handle`.
Status openSystem(uint32_t& handle);
// Opens the interface listed as `name` (a display name) of producer `systemHandle` and discovers it.
Status openInterface(uint32_t systemHandle, const std::string& name, uint32_t& handle);
// Opens a device of the interface's last discovery by name, MAC or address (flags as TLOpenDevice's).
Status openDevice(uint32_t interfaceHandle, const std::string& name, int32_t flags, uint32_t& handle);

} // namespace corvan
