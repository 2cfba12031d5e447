// Finding a device by its MAC address among the producer's interfaces, after a fresh discovery.
#pragma once

#include "client/producer.h"

#include <optional>
#include <string>
#include <string_view>

namespace client {

// Where a device was found: the names TLOpenInterface and TLOpenDevice take, and its IP address (empty
// when the producer does not tell it without an opening).
struct FoundDevice {
    std::string interfaceName;
    std::string deviceName;
    std::string ipAddress;
};

// Opens each interface of the producer (a discovery), looks for the device whose MAC address is mac (12
// hex digits, ':' or '-' between pairs allowed, any case) and closes the interface again; opens no device.
// Empty when no interface has it; a producer call that fails raises std::runtime_error with its text.
std::optional<FoundDevice> findDeviceByMac(Producer& producer, GcHandle producerHandle, std::string_view mac);

} // namespace client
