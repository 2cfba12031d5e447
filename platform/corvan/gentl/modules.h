// The GenTL modules over the producer core: system, interface, device (with its remote port) and data
// stream. Each holds the core object it stands for (and the core handle that keeps it in the core's
// table, so that closing a parent closes its children), the handles of its open children, its events
// and, where it has one, its node map.
//
// Thread-safe: each module's mutex_ guards its child lists and snapshots; the core objects are
// thread-safe themselves. Closing takes the module out of the registry first, so that no new call finds it.
#pragma once

#include "events.h"
#include "feature_map.h"
#include "library.h"

#include <discovery/discovered_device.h>
#include <discovery/network_interface.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvan {
class Device;
class InterfaceSession;
class Stream;
class System;
} // namespace corvan

namespace corvan::gentl {

// Takes the handle out of the registry and closes what it named.
void closeHandle(void* handle);

// A register space with a description: every module, and a device's remote port.
class Port : public Module {
public:
    virtual GC_ERROR read(uint64_t address, void* buffer, size_t& size) = 0;
    virtual GC_ERROR write(uint64_t address, const void* buffer, size_t& size) = 0;
    virtual GC_ERROR url(std::string& url) = 0;
    virtual GC_ERROR portInfo(PORT_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer, size_t* size) = 0;
    // Ends the module: closes its children and events. Called once, after it left the registry.
    virtual void close() {}
};

// A module: its own node map (ports named "TLPort"), its events and a place in the tree.
class ModulePort : public Port {
public:
    ModulePort(const char* moduleName, std::string model);
    GC_ERROR read(uint64_t address, void* buffer, size_t& size) override {
        return map_.read(address, buffer, size);
    }
    GC_ERROR write(uint64_t address, const void* buffer, size_t& size) override {
        return map_.write(address, buffer, size);
    }
    GC_ERROR url(std::string& url) override {
        url = map_.url();
        return GC_ERR_SUCCESS;
    }
    GC_ERROR portInfo(PORT_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer, size_t* size) override;
    virtual std::string id() const = 0;

    const std::shared_ptr<EventSource>& events() const { return events_; }
    const FeatureMap& features() const { return map_; }
    void* handle{nullptr}; // its own, set once after registration

protected:
    FeatureMap map_;
    const std::shared_ptr<EventSource> events_ = std::make_shared<EventSource>();
    void closeEvents();

private:
    const char* moduleName_;
};

class InterfaceModule;
class DeviceModule;
class StreamModule;

class SystemModule final : public ModulePort {
public:
    SystemModule(uint32_t coreHandle, std::shared_ptr<System> system);
    std::string id() const override { return "Corvan"; }
    void close() override;

    std::vector<NetworkInterface> interfaces() const;
    GC_ERROR updateInterfaces(bool& changed);
    GC_ERROR openInterface(const std::string& id, void*& out);
    GC_ERROR interfaceInfo(const std::string& id, INTERFACE_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer,
                           size_t* size) const;
    // A device opened through one of its interfaces: closed with the system, not with the interface.
    void adoptDevice(void* device);

private:
    const uint32_t coreHandle_;
    const std::shared_ptr<System> system_;
    mutable std::mutex mutex_; // guards the members below
    std::vector<NetworkInterface> interfaces_;
    std::vector<std::pair<std::string, void*>> open_; // interface id, handle
    std::vector<void*> devices_;
    int64_t selector_{0};
};

class InterfaceModule final : public ModulePort {
public:
    InterfaceModule(uint32_t coreHandle, std::shared_ptr<InterfaceSession> session, NetworkInterface adapter,
                    void* parent);
    std::string id() const override { return adapter_.displayName(); }
    void close() override;
    void* parent() const { return parent_; }

    std::vector<DiscoveredDevice> devices() const;
    GC_ERROR updateDevices(bool& changed);
    GC_ERROR openDevice(const std::string& id, DEVICE_ACCESS_FLAGS flags, void*& out);
    GC_ERROR deviceInfo(const std::string& id, DEVICE_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer,
                        size_t* size) const;
    // The access status of a listed device as this producer knows it.
    DEVICE_ACCESS_STATUS accessStatus(const std::string& id) const;

private:
    void takeSnapshot(); // caller holds mutex_

    const uint32_t coreHandle_;
    const std::shared_ptr<InterfaceSession> session_;
    const NetworkInterface adapter_;
    void* const parent_;
    mutable std::mutex mutex_; // guards the members below
    std::vector<DiscoveredDevice> devices_;
    std::vector<std::pair<std::string, std::weak_ptr<DeviceModule>>> open_;
    int64_t selector_{0};
};

// The device's own register space and description, reached through DevGetPort.
class RemotePort final : public Port {
public:
    RemotePort(std::shared_ptr<Device> device, bool control)
        : device_(std::move(device)), control_(control) {}
    GC_ERROR read(uint64_t address, void* buffer, size_t& size) override;
    GC_ERROR write(uint64_t address, const void* buffer, size_t& size) override;
    GC_ERROR url(std::string& url) override;
    GC_ERROR portInfo(PORT_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer, size_t* size) override;

private:
    const std::shared_ptr<Device> device_;
    const bool control_;
};

class DeviceModule final : public ModulePort {
public:
    DeviceModule(uint32_t coreHandle, std::shared_ptr<Device> device, void* parent, bool control);
    std::string id() const override;
    void close() override;
    void* parent() const { return parent_; }
    void* remotePort() const { return remote_; }
    bool control() const { return control_; }
    const std::shared_ptr<Device>& device() const { return device_; }

    GC_ERROR streamCount(uint32_t& count) const;
    GC_ERROR openStream(const std::string& id, void*& out);
    GC_ERROR info(DEVICE_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer, size_t* size) const;

private:
    const uint32_t coreHandle_;
    const std::shared_ptr<Device> device_;
    void* const parent_;
    const bool control_;
    void* remote_{nullptr};
    mutable std::mutex mutex_; // guards streams_
    std::vector<std::pair<std::string, void*>> streams_;
};

class StreamModule final : public ModulePort {
public:
    StreamModule(uint32_t coreHandle, std::shared_ptr<Stream> stream, std::string id, void* parent,
                 uint64_t tickFrequency);
    std::string id() const override { return id_; }
    void close() override;
    void* parent() const { return parent_; }
    const std::shared_ptr<Stream>& stream() const { return stream_; }

    GC_ERROR announce(void* memory, size_t size, void* user, void*& out);
    GC_ERROR allocate(size_t size, void* user, void*& out);
    GC_ERROR revoke(void* buffer, void** memory, void** user);
    GC_ERROR bufferAt(uint32_t index, void*& out) const;
    GC_ERROR start(uint64_t count);
    GC_ERROR bufferInfo(void* buffer, BUFFER_INFO_CMD cmd, INFO_DATATYPE* type, void* out,
                        size_t* size) const;
    GC_ERROR info(STREAM_INFO_CMD cmd, INFO_DATATYPE* type, void* out, size_t* size) const;

private:
    uint64_t coreInfo(int32_t id) const;

    const uint32_t coreHandle_;
    const std::shared_ptr<Stream> stream_;
    const std::string id_;
    void* const parent_;
    const uint64_t tickFrequency_;
    mutable std::mutex mutex_;      // guards the members below
    std::vector<uint32_t> buffers_; // core handles, in the order announced
    // Memory of DSAllocAndAnnounceBuffer, freed on revoke (after the core gave the buffer back).
    std::vector<std::pair<uint32_t, std::unique_ptr<uint8_t[]>>> owned_;
    int64_t mode_{0}; // StreamBufferHandlingMode: 0 OldestFirst, 1 OldestFirstOverwrite, 2 NewestOnly
};

// Core buffer handles as GenTL buffer handles (and back).
inline void* bufferHandle(uint32_t core) {
    return reinterpret_cast<void*>(uintptr_t{core});
}
inline uint32_t coreBuffer(const void* handle) {
    const auto value = reinterpret_cast<uintptr_t>(handle);
    return value > UINT32_MAX ? 0 : static_cast<uint32_t>(value);
}

} // namespace corvan::gentl
