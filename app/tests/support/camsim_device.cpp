// Opening a simulated camera through the real producer.
#include "support/camsim_device.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace varda::testing {

camsim::CameraOptions camsimCamera(int program, int block, const std::string& model) {
    camsim::CameraOptions options;
    options.address = "127." + std::to_string(program) + "." + std::to_string(block) + ".1";
    options.model = model;
    char mac[13];
    std::snprintf(mac, sizeof mac, "02CA%02d%02X0001", program, block);
    options.mac = mac;
    return options;
}

std::string startCamsim(std::optional<camsim::Simulator>& simulator, const camsim::CameraOptions& options) {
    ::setenv("CORVAN_INTERFACES", "lo", 1);
    ::setenv("CORVAN_DISCOVERY_ADDRESSES", options.address.c_str(), 1);
    simulator.emplace(std::vector<camsim::CameraOptions>{options});
    try {
        simulator->start();
    } catch (const std::exception& error) {
        return std::string("cannot start the simulated camera: ") + error.what();
    }
    return {};
}

void openCamsimDevice(Producer& producer, const camsim::CameraOptions& options, GcHandle& producerHandle,
                      GcHandle& device) {
    ASSERT_EQ(producer.TLOpen(producerHandle), 0);
    std::uint32_t interfaces = 0;
    ASSERT_EQ(producer.TLGetNumInterfaces(producerHandle, interfaces), 0);
    GcHandle interfaceHandle = 0;
    for (std::uint32_t i = 0; i < interfaces && interfaceHandle == 0; ++i) {
        char name[128];
        std::uint32_t size = sizeof name;
        ASSERT_EQ(producer.TLGetInterfaceName(producerHandle, i, name, size), 0);
        if (std::string(name).find("\\lo ") != std::string::npos) {
            ASSERT_EQ(producer.TLOpenInterface(producerHandle, name, interfaceHandle), 0);
        }
    }
    ASSERT_NE(interfaceHandle, 0u) << "no loopback interface";
    const std::string name = "Camsim::" + options.model + "::MAC" + options.mac;
    const GcError opened = producer.TLOpenDevice(interfaceHandle, name.c_str(), 1, device);
    producer.TLCloseInterface(interfaceHandle);
    ASSERT_EQ(opened, 0) << name;
}

void closeCamsimDevice(Producer& producer, GcHandle producerHandle, GcHandle device) {
    if (device != 0)
        producer.DevClose(device);
    if (producerHandle != 0)
        producer.TLClose(producerHandle);
}

} // namespace varda::testing
