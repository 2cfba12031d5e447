// Opening the producer, an interface and a device.
#include "api/opening.h"

#include "api/system.h"
#include "device/device.h"
#include "discovery/interface_session.h"

namespace corvan {

Status openSystem(uint32_t& handle) {
    auto system = std::make_shared<System>(listNetworkInterfaces(interfaceAllowListFromEnvironment()));
    const uint32_t h = HandleTable::global().add(system);
    if (h == 0) {
        return Status::Error;
    }
    handle = h;
    return Status::Success;
}

Status openInterface(uint32_t systemHandle, const std::string& name, uint32_t& handle) {
    HandleTable& table = HandleTable::global();
    const auto system = table.find<System>(systemHandle);
    if (!system) {
        return Status::InvalidHandle;
    }
    const auto discovery = system->discovery();
    const auto& adapters = discovery->adapters();
    for (size_t index = 0; index < adapters.size(); ++index) {
        if (adapters[index].displayName() != name) {
            continue;
        }
        auto session = std::make_shared<InterfaceSession>(discovery, index, systemHandle);
        if (Status s = session->discover(); !ok(s)) {
            return s;
        }
        const uint32_t h = table.add(session);
        if (h == 0) {
            return Status::Error;
        }
        if (!system->addInterface(h, session)) {
            (void)table.remove(h, ObjectKind::Interface);
            return Status::InvalidHandle; // the producer was closed meanwhile
        }
        handle = h;
        return Status::Success;
    }
    return Status::InvalidId;
}

Status openDevice(uint32_t interfaceHandle, const std::string& name, int32_t flags, uint32_t& handle) {
    HandleTable& table = HandleTable::global();
    const auto session = table.find<InterfaceSession>(interfaceHandle);
    if (!session) {
        return Status::InvalidHandle;
    }
    const auto system = table.find<System>(session->systemHandle());
    if (!system) {
        return Status::InvalidHandle; // the producer was closed meanwhile
    }
    const auto record = session->findDevice(name);
    if (!record) {
        return Status::InvalidId;
    }
    std::lock_guard lock(system->openMutex());
    if (Status s = system->reserveDevice(record->info.mac); !ok(s)) {
        return s;
    }
    std::shared_ptr<Device> device;
    if (Status s = Device::open(*record, session->adapter(), flags, system->settings(), device); !ok(s)) {
        return s;
    }
    const uint32_t h = table.add(device);
    if (h == 0) {
        device->close();
        return Status::Error;
    }
    if (!system->addDevice(h, device)) {
        (void)table.remove(h, ObjectKind::Device);
        device->close(); // TLClose ran meanwhile: the device must not outlive its producer
        return Status::InvalidHandle;
    }
    handle = h;
    return Status::Success;
}

} // namespace corvan
