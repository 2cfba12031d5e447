// corvan-tool's view of the producer: open it, find a device on any interface by name, MAC or IP, and
// read or write registers. Every handle is closed by the destructor, children first.
#pragma once

#include "corvan.h"

#include <client/corvan_producer.h>
#include <cstdint>
#include <string>
#include <vector>

namespace corvan::tool {

// A failed call as the user sees it: "what: GC_ERR_NAME".
struct CallError {
    std::string text;
    GC_ERROR code;
};

void check(GC_ERROR code, const char* what); // throws CallError

// One device of a discovery as its acknowledge told it.
struct ListedDevice {
    std::string name;
    std::string ip;
    std::string mac;
};

struct InterfaceEntry {
    std::string name;
    std::vector<ListedDevice> devices;
    uint64_t discoveryDrops{0}; // replies the kernel dropped: devices may be missing
};

class ToolSession {
public:
    ToolSession();
    ~ToolSession();
    ToolSession(const ToolSession&) = delete;
    ToolSession& operator=(const ToolSession&) = delete;

    // Every interface with the devices its discovery found.
    std::vector<InterfaceEntry> list();
    // Opens the device that `key` names; throws CallError when no interface finds it.
    DEV_HANDLE open(const std::string& key, int32_t flags);
    // Closes the open device (a lost one, say) and its interface, so that open() may be called again.
    void closeDevice();
    std::string interfaceOfDevice() const { return deviceInterface_; }

    TL_HANDLE producer() const { return tl_; }
    DEV_HANDLE device() const { return device_; }
    // The producer's calls, for the client room's helpers, ports and description reader.
    client::Producer& calls() { return calls_; }

private:
    client::CorvanProducer calls_;
    TL_HANDLE tl_{0};
    IF_HANDLE iface_{0};
    DEV_HANDLE device_{0};
    std::string deviceInterface_;
};

// Through the client room's typed calls (the library's calls hold no state, so each makes its own
// CorvanProducer); failures throw CallError.
uint32_t readRegister(PORT_HANDLE port, uint64_t address);
void writeRegister(PORT_HANDLE port, uint64_t address, uint32_t value);
std::string deviceInfo(DEV_HANDLE device, int32_t id);
std::string interfaceName(TL_HANDLE tl, uint32_t index);

} // namespace corvan::tool
