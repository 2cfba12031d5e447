// Finding a camera again by its MAC address, wherever and under whatever IP address it answers now.
#include "client/device_finder.h"

#include "client/producer_calls.h"

#include <wire/mac_address.h>

namespace client {

namespace {

// An open interface handle, closed on every path.
class OpenInterface {
public:
    OpenInterface(Producer& producer, GcHandle handle) : producer_(producer), handle_(handle) {}
    ~OpenInterface() { (void)producer_.TLCloseInterface(handle_); }
    OpenInterface(const OpenInterface&) = delete;
    OpenInterface& operator=(const OpenInterface&) = delete;

    GcHandle handle() const { return handle_; }

private:
    Producer& producer_;
    GcHandle handle_;
};

// The first failure of a search, kept until the search ends without a match.
struct FirstFailure {
    const char* call = nullptr;
    GcError code = kGcSuccess;

    // True when code is a success; else remembers the first failure.
    bool ok(const char* what, GcError result) {
        if (result == kGcSuccess)
            return true;
        if (call == nullptr) {
            call = what;
            code = result;
        }
        return false;
    }
};

std::optional<FoundDevice> findOnInterface(Producer& producer, const OpenInterface& iface,
                                           const std::string& interfaceName, const wire::MacAddress& wanted,
                                           FirstFailure& failure) {
    std::uint32_t count = 0;
    if (!failure.ok("TLGetNumDevices", producer.TLGetNumDevices(iface.handle(), count)))
        return std::nullopt;
    for (std::uint32_t index = 0; index < count; ++index) {
        const auto mac = discoveredInfoText(producer, iface.handle(), index, DeviceInfo::MacAddress);
        if (!failure.ok("TLGetDeviceInfo", mac.code) || wire::parseMac(mac.value) != wanted)
            continue;
        const auto name = deviceName(producer, iface.handle(), index);
        const auto ip = discoveredInfoText(producer, iface.handle(), index, DeviceInfo::IpAddress);
        if (!failure.ok("TLGetDeviceName", name.code) || !failure.ok("TLGetDeviceInfo", ip.code))
            continue;
        return FoundDevice{interfaceName, name.value, ip.value};
    }
    return std::nullopt;
}

} // namespace

ProducerCallError::ProducerCallError(const char* call, GcError code)
    : std::runtime_error(std::string(call) + ": " + errorName(code)), code_(code) {}

std::optional<FoundDevice> findDeviceByMac(Producer& producer, GcHandle producerHandle,
                                           std::string_view mac) {
    const auto wanted = wire::parseMac(mac);
    if (!wanted)
        throw std::invalid_argument("not a MAC address: '" + std::string(mac) + "'");
    FirstFailure failure;
    std::uint32_t interfaces = 0;
    if (!failure.ok("TLGetNumInterfaces", producer.TLGetNumInterfaces(producerHandle, interfaces)))
        throw ProducerCallError(failure.call, failure.code);
    for (std::uint32_t index = 0; index < interfaces; ++index) {
        // An adapter that went away since the listing (another thread's listing may have dropped it too)
        // has no cameras to find.
        const auto name = interfaceName(producer, producerHandle, index);
        if (name.code == kGcInvalidId || !failure.ok("TLGetInterfaceName", name.code))
            continue;
        GcHandle handle = 0;
        const GcError opened = producer.TLOpenInterface(producerHandle, name.value.c_str(), handle);
        if (opened == kGcInvalidId || !failure.ok("TLOpenInterface", opened))
            continue;
        const OpenInterface iface(producer, handle);
        if (auto found = findOnInterface(producer, iface, name.value, *wanted, failure))
            return found;
    }
    if (failure.call != nullptr)
        throw ProducerCallError(failure.call, failure.code);
    return std::nullopt;
}

} // namespace client
