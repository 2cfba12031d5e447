// Test helpers over the C interface: open the producer, find the loopback interface and one device by MAC,
// and read or write 32-bit registers. Every handle is closed by the destructor in reverse order.
#pragma once

#include "corvan.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvan::test {

inline std::string interfaceName(TL_HANDLE tl, uint32_t index) {
    char name[256] = {};
    uint32_t size = sizeof name;
    EXPECT_EQ(TLGetInterfaceName(tl, index, name, &size), GC_ERR_SUCCESS);
    return name;
}

inline std::string deviceName(IF_HANDLE iface, uint32_t index) {
    char name[256] = {};
    uint32_t size = sizeof name;
    EXPECT_EQ(TLGetDeviceName(iface, index, name, &size), GC_ERR_SUCCESS);
    return name;
}

inline GC_ERROR readRegister(PORT_HANDLE port, uint64_t address, uint32_t& value) {
    uint8_t b[4] = {};
    uint32_t size = 4;
    const GC_ERROR e = GCReadData(port, address, b, &size);
    value = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    return e;
}

inline GC_ERROR writeRegister(PORT_HANDLE port, uint64_t address, uint32_t value) {
    const uint8_t b[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    uint32_t size = 4;
    return GCWriteData(port, address, b, &size);
}

// One producer with its loopback interface open; devices are looked up by MAC among what discovery found
// (other rooms' simulated cameras may answer too).
class ProducerSession {
public:
    // Unicast discovery reaches `discoveryAddress` (the camera under test).
    explicit ProducerSession(const std::string& discoveryAddress) {
        ::setenv("CORVAN_INTERFACES", "lo", 1);
        ::setenv("CORVAN_DISCOVERY_ADDRESSES", discoveryAddress.c_str(), 1);
        EXPECT_EQ(TLOpen(&tl), GC_ERR_SUCCESS);
        uint32_t count = 0;
        EXPECT_EQ(TLGetNumInterfaces(tl, &count), GC_ERR_SUCCESS);
        EXPECT_EQ(count, 1u) << "CORVAN_INTERFACES=lo gives the loopback interface only";
        ifaceName = interfaceName(tl, 0);
        EXPECT_EQ(TLOpenInterface(tl, ifaceName.c_str(), &iface), GC_ERR_SUCCESS);
    }
    ~ProducerSession() {
        if (device != 0) {
            EXPECT_EQ(DevClose(device), GC_ERR_SUCCESS);
        }
        if (iface != 0) {
            EXPECT_EQ(TLCloseInterface(iface), GC_ERR_SUCCESS);
        }
        if (tl != 0) {
            EXPECT_EQ(TLClose(tl), GC_ERR_SUCCESS);
        }
    }
    ProducerSession(const ProducerSession&) = delete;
    ProducerSession& operator=(const ProducerSession&) = delete;

    // The listed name of the device with this MAC ("" when discovery did not find it).
    std::string findByMac(const std::string& mac) const {
        uint32_t count = 0;
        EXPECT_EQ(TLGetNumDevices(iface, &count), GC_ERR_SUCCESS);
        for (uint32_t i = 0; i < count; ++i) {
            const std::string name = deviceName(iface, i);
            if (name.size() >= 12 && name.compare(name.size() - 12, 12, mac) == 0) {
                return name;
            }
        }
        return {};
    }
    GC_ERROR open(const std::string& key, int32_t flags = CORVAN_ACCESS_CONTROL) {
        return TLOpenDevice(iface, key.c_str(), flags, &device);
    }

    TL_HANDLE tl{0};
    IF_HANDLE iface{0};
    DEV_HANDLE device{0};
    std::string ifaceName;
};

} // namespace corvan::test
