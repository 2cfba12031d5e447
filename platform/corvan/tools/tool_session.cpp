// Producer access for corvan-tool.
#include "tool_session.h"

#include <client/producer_calls.h>

namespace corvan::tool {

void check(GC_ERROR code, const char* what) {
    if (code != GC_ERR_SUCCESS) {
        throw CallError{std::string(what) + ": " + client::errorName(code), code};
    }
}

namespace {

template <typename T>
T valueOf(client::Result<T> result, const char* what) {
    check(result.code, what);
    return std::move(result.value);
}

} // namespace

std::string interfaceNameAt(client::Producer& calls, TL_HANDLE tl, uint32_t index) {
    return valueOf(client::interfaceName(calls, tl, index), "TLGetInterfaceName");
}

ToolSession::ToolSession() {
    check(calls_.TLOpen(tl_), "TLOpen");
}

ToolSession::~ToolSession() {
    if (device_ != 0) {
        (void)calls_.DevClose(device_);
    }
    if (iface_ != 0) {
        (void)calls_.TLCloseInterface(iface_);
    }
    (void)calls_.TLClose(tl_);
}

std::vector<InterfaceEntry> ToolSession::list() {
    std::vector<InterfaceEntry> out;
    uint32_t count = 0;
    check(calls_.TLGetNumInterfaces(tl_, count), "TLGetNumInterfaces");
    for (uint32_t i = 0; i < count; ++i) {
        InterfaceEntry entry{interfaceNameAt(calls_, tl_, i), {}};
        IF_HANDLE iface = 0;
        check(calls_.TLOpenInterface(tl_, entry.name.c_str(), iface), "TLOpenInterface");
        uint32_t devices = 0;
        const GC_ERROR e = calls_.TLGetNumDevices(iface, devices);
        for (uint32_t d = 0; e == GC_ERR_SUCCESS && d < devices; ++d) {
            if (auto name = client::deviceName(calls_, iface, d); name.ok()) {
                entry.devices.push_back(std::move(name.value));
            }
        }
        (void)calls_.TLCloseInterface(iface);
        check(e, "TLGetNumDevices");
        out.push_back(std::move(entry));
    }
    return out;
}

DEV_HANDLE ToolSession::open(const std::string& key, int32_t flags) {
    uint32_t count = 0;
    check(calls_.TLGetNumInterfaces(tl_, count), "TLGetNumInterfaces");
    GC_ERROR last = GC_ERR_INVALID_ID;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string name = interfaceNameAt(calls_, tl_, i);
        IF_HANDLE iface = 0;
        check(calls_.TLOpenInterface(tl_, name.c_str(), iface), "TLOpenInterface");
        DEV_HANDLE device = 0;
        last = calls_.TLOpenDevice(iface, key.c_str(), flags, device);
        if (last == GC_ERR_SUCCESS) {
            iface_ = iface;
            device_ = device;
            deviceInterface_ = name;
            return device;
        }
        (void)calls_.TLCloseInterface(iface);
        if (last != GC_ERR_INVALID_ID) {
            break;
        }
    }
    throw CallError{"no device '" + key + "' (" + client::errorName(last) + ")", last};
}

uint32_t readRegister(client::Producer& calls, PORT_HANDLE port, uint64_t address) {
    return valueOf(client::readRegister32(calls, port, address), "GCReadData");
}

void writeRegister(client::Producer& calls, PORT_HANDLE port, uint64_t address, uint32_t value) {
    check(client::writeRegister32(calls, port, address, value), "GCWriteData");
}

std::string deviceInfo(client::Producer& calls, DEV_HANDLE device, client::DeviceInfo id) {
    return valueOf(client::infoText(calls, device, id), "DevGetInfo");
}

} // namespace corvan::tool
