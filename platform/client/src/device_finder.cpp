// Finding a device by its MAC address among the producer's interfaces, after a fresh discovery.
#include "client/device_finder.h"

#include "client/producer_calls.h"

#include <cctype>
#include <stdexcept>

namespace client {
namespace {

// 12 upper-case hex digits, or empty when mac is not a MAC address.
std::string canonicalMac(std::string_view mac) {
    std::string digits;
    for (const char c : mac) {
        if (c == ':' || c == '-')
            continue;
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0)
            return {};
        digits.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return digits.size() == 12 ? digits : std::string();
}

void require(GcError code, const char* what) {
    if (code != kGcSuccess)
        throw std::runtime_error(std::string(what) + " (" + errorName(code) + ")");
}

} // namespace

std::optional<FoundDevice> findDeviceByMac(Producer& producer, GcHandle producerHandle,
                                           std::string_view mac) {
    const std::string wanted = canonicalMac(mac);
    if (wanted.empty())
        return std::nullopt;
    const std::string suffix = "::MAC" + wanted;
    std::uint32_t interfaces = 0;
    require(producer.TLGetNumInterfaces(producerHandle, interfaces), "Failed to count the interfaces");
    for (std::uint32_t index = 0; index < interfaces; ++index) {
        const auto name = interfaceName(producer, producerHandle, index);
        require(name.code, "Failed to name an interface");
        GcHandle interfaceHandle = 0;
        require(producer.TLOpenInterface(producerHandle, name.value.c_str(), interfaceHandle),
                "Failed to open interface");
        std::uint32_t devices = 0;
        std::optional<FoundDevice> found;
        if (producer.TLGetNumDevices(interfaceHandle, devices) == kGcSuccess) {
            for (std::uint32_t device = 0; device < devices && !found; ++device) {
                const auto deviceText = deviceName(producer, interfaceHandle, device);
                if (deviceText.ok() && deviceText.value.size() >= suffix.size() &&
                    deviceText.value.compare(deviceText.value.size() - suffix.size(), suffix.size(),
                                             suffix) == 0)
                    found = FoundDevice{name.value, deviceText.value, {}};
            }
        }
        (void)producer.TLCloseInterface(interfaceHandle);
        if (found)
            return found;
    }
    return std::nullopt;
}

} // namespace client
