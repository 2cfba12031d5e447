// Producer access for corvan-tool.
#include "tool_session.h"

#include <client/producer_calls.h>
#include <utility>

namespace corvan::tool {

// Wraps the producer's C calls so that a failure becomes a CallError and the handles have an
// owner. A ToolSession holds the producer for its whole life and at most one open device with its
// interface. open() tries the interfaces in turn and keeps the one that has the device;
// closeDevice() must run before open() is called again, because open() overwrites the stored
// handles. The free functions work on handles passed in and use no session.
void check(GC_ERROR code, const char* what) {
    if (code != GC_ERR_SUCCESS) {
        throw CallError{std::string(what) + ": " + GCErrorName(code), code};
    }
}

namespace {

// The value of a call; CallError when it failed.
template <typename T>
T valueOf(client::Result<T> result, const char* what) {
    // The code is checked first, so the value of a failed call is never handed on.
    check(result.code, what);
    return std::move(result.value);
}

} // namespace

std::string interfaceName(TL_HANDLE tl, uint32_t index) {
    client::CorvanProducer calls;
    return valueOf(client::interfaceName(calls, tl, index), "TLGetInterfaceName");
}

ToolSession::ToolSession() {
    check(TLOpen(&tl_), "TLOpen");
}

ToolSession::~ToolSession() {
    closeDevice();
    (void)TLClose(tl_);
}

// The device goes before the interface it was opened through. std::exchange zeroes each member as
// its handle is closed, so a second call, such as the destructor's, closes nothing twice.
void ToolSession::closeDevice() {
    if (device_ != 0) {
        (void)DevClose(std::exchange(device_, 0));
    }
    if (iface_ != 0) {
        (void)TLCloseInterface(std::exchange(iface_, 0));
    }
    deviceInterface_.clear();
}

std::vector<InterfaceEntry> ToolSession::list() {
    std::vector<InterfaceEntry> out;
    uint32_t count = 0;
    check(TLGetNumInterfaces(tl_, &count), "TLGetNumInterfaces");
    for (uint32_t i = 0; i < count; ++i) {
        InterfaceEntry entry{interfaceName(tl_, i), {}};
        IF_HANDLE iface = 0;
        check(TLOpenInterface(tl_, entry.name.c_str(), &iface), "TLOpenInterface");
        uint32_t devices = 0;
        // The error is kept instead of thrown at once, so that the interface is closed before the
        // check further down throws it.
        const GC_ERROR e = TLGetNumDevices(iface, &devices);
        // Everything from the one discovery the interface made: no device is opened for its addresses.
        entry.devices.reserve(devices);
        for (uint32_t d = 0; e == GC_ERR_SUCCESS && d < devices; ++d) {
            char name[256] = {};
            uint32_t size = sizeof name;
            // A device whose name cannot be read is left out, and the listing goes on with the
            // next.
            if (TLGetDeviceName(iface, d, name, &size) != GC_ERR_SUCCESS) {
                continue;
            }
            // An address that cannot be read becomes an empty string and does not cost the device
            // its entry.
            const auto text = [&](client::DeviceInfo id) {
                client::Result<std::string> value = client::discoveredInfoText(calls_, iface, d, id);
                return value.ok() ? std::move(value.value) : std::string();
            };
            entry.devices.push_back(
                {name, text(client::DeviceInfo::IpAddress), text(client::DeviceInfo::MacAddress)});
        }
        uint32_t size = sizeof entry.discoveryDrops;
        if (e == GC_ERR_SUCCESS) {
            check(IFGetInfo(iface, CORVAN_IF_INFO_DISCOVERY_DROPS, nullptr, &entry.discoveryDrops, &size),
                  "IFGetInfo");
        }
        (void)TLCloseInterface(iface);
        check(e, "TLGetNumDevices");
        out.push_back(std::move(entry));
    }
    return out;
}

DEV_HANDLE ToolSession::open(const std::string& key, int32_t flags) {
    uint32_t count = 0;
    check(TLGetNumInterfaces(tl_, &count), "TLGetNumInterfaces");
    // With no interfaces the loop never runs, and the error then reads like that of a search that
    // found nothing.
    GC_ERROR last = GC_ERR_INVALID_ID;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string name = interfaceName(tl_, i);
        IF_HANDLE iface = 0;
        check(TLOpenInterface(tl_, name.c_str(), &iface), "TLOpenInterface");
        DEV_HANDLE device = 0;
        last = TLOpenDevice(iface, key.c_str(), flags, &device);
        if (last == GC_ERR_SUCCESS) {
            // The interface stays open along with the device until closeDevice() releases both.
            iface_ = iface;
            device_ = device;
            deviceInterface_ = name;
            return device;
        }
        (void)TLCloseInterface(iface);
        // GC_ERR_INVALID_ID moves the search to the next interface. Another error ends it: if the
        // second of three interfaces refuses access, that reason is reported and not overwritten
        // by the third's.
        if (last != GC_ERR_INVALID_ID) {
            break;
        }
    }
    throw CallError{"no device '" + key + "' (" + GCErrorName(last) + ")", last};
}

uint32_t readRegister(PORT_HANDLE port, uint64_t address) {
    client::CorvanProducer calls;
    return valueOf(client::readRegister32(calls, port, address), "GCReadData");
}

// The value is passed as a plain integer; the byte order is left to writeRegister32.
void writeRegister(PORT_HANDLE port, uint64_t address, uint32_t value) {
    client::CorvanProducer calls;
    check(client::writeRegister32(calls, port, address, value), "GCWriteData");
}

std::string deviceInfo(DEV_HANDLE device, int32_t id) {
    client::CorvanProducer calls;
    return valueOf(client::infoText(calls, device, client::DeviceInfo{id}), "DevGetInfo");
}

} // namespace corvan::tool
