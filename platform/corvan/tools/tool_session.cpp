// Producer access for corvan-tool.
#include "tool_session.h"

namespace corvan::tool {

void check(GC_ERROR code, const char* what) {
    if (code != GC_ERR_SUCCESS) {
        throw CallError{std::string(what) + ": " + GCErrorName(code), code};
    }
}

std::string interfaceName(TL_HANDLE tl, uint32_t index) {
    char name[256] = {};
    uint32_t size = sizeof name;
    check(TLGetInterfaceName(tl, index, name, &size), "TLGetInterfaceName");
    return name;
}

ToolSession::ToolSession() {
    check(TLOpen(&tl_), "TLOpen");
}

ToolSession::~ToolSession() {
    if (device_ != 0) {
        (void)DevClose(device_);
    }
    if (iface_ != 0) {
        (void)TLCloseInterface(iface_);
    }
    (void)TLClose(tl_);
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
        const GC_ERROR e = TLGetNumDevices(iface, &devices);
        for (uint32_t d = 0; e == GC_ERR_SUCCESS && d < devices; ++d) {
            char name[256] = {};
            uint32_t size = sizeof name;
            if (TLGetDeviceName(iface, d, name, &size) == GC_ERR_SUCCESS) {
                entry.devices.emplace_back(name);
            }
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
    GC_ERROR last = GC_ERR_INVALID_ID;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string name = interfaceName(tl_, i);
        IF_HANDLE iface = 0;
        check(TLOpenInterface(tl_, name.c_str(), &iface), "TLOpenInterface");
        DEV_HANDLE device = 0;
        last = TLOpenDevice(iface, key.c_str(), flags, &device);
        if (last == GC_ERR_SUCCESS) {
            iface_ = iface;
            device_ = device;
            deviceInterface_ = name;
            return device;
        }
        (void)TLCloseInterface(iface);
        if (last != GC_ERR_INVALID_ID) {
            break;
        }
    }
    throw CallError{"no device '" + key + "' (" + GCErrorName(last) + ")", last};
}

uint32_t readRegister(PORT_HANDLE port, uint64_t address) {
    uint8_t b[4] = {};
    uint32_t size = 4;
    check(GCReadData(port, address, b, &size), "GCReadData");
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

void writeRegister(PORT_HANDLE port, uint64_t address, uint32_t value) {
    const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    uint32_t size = 4;
    check(GCWriteData(port, address, b, &size), "GCWriteData");
}

std::string deviceInfo(DEV_HANDLE device, int32_t id) {
    char text[256] = {};
    uint32_t size = sizeof text;
    check(DevGetInfo(device, id, nullptr, text, &size), "DevGetInfo");
    return text;
}

} // namespace corvan::tool
