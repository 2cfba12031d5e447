// The GenTL modules: the tree of system, interfaces, devices and streams over the producer core.
#include "modules.h"

#include "api/opening.h"
#include "api/system.h"
#include "device/device.h"
#include "discovery/interface_session.h"
#include "handles/handle_table.h"
#include "info_writer.h"
#include "stream/stream.h"

#include <algorithm>
#include <array>
#include <wire/bootstrap.h>
#include <wire/byte_io.h>

namespace corvan::gentl {

namespace bootstrap = wire::bootstrap;

namespace {

// Vendor text for the ports of the producer's own modules and for TLVendorName. RemotePort and the
// device info calls give the camera's vendor from its discovery record instead.
constexpr const char* kVendor = "Dalo";
// Answer to the TLTYPE query of ports, interfaces, devices, streams and buffers. The feature maps
// spell the same technology "GigEVision", so the two texts are not interchangeable.
constexpr const char* kTlType = "GEV";
constexpr int32_t kCoreAccessControl = 1; // the core's open flag for control access
// These ids reach Stream::streamInfo() through StreamModule::coreInfo() and must agree with the
// core's numbering. coreInfo() drops the status, so an id the core refuses would not show up as an
// error.
constexpr int32_t kCoreDeliveredId = 0;   // core stream information ids
constexpr int32_t kCoreAnnouncedId = 1;
constexpr int32_t kCoreQueuedId = 2;
constexpr int32_t kCoreLostId = 3;
constexpr int32_t kCoreAwaitingId = 4;
constexpr int32_t kCorePayloadSizeId = 5;
constexpr int32_t kCoreGrabbingId = 6;

// Packs the six bytes with the first one most significant, the order in which a MAC address is
// written. 00:11:22:33:44:55 becomes 0x001122334455. The result fills 48 bits at most, so it stays
// positive in the signed 64-bit type that integer features use.
int64_t macValue(const std::array<uint8_t, 6>& mac) {
    int64_t v = 0;
    for (const uint8_t b : mac) {
        v = (v << 8) | b;
    }
    return v;
}

// Text for people, built from vendor, model and serial. Lookups compare DiscoveredDevice::name()
// instead, so this text does not work as a device id.
std::string deviceDisplayName(const DiscoveredDevice& d) {
    return d.info.vendor + " " + d.info.model + " (" + d.info.serial + ")";
}

// Reads one 32-bit register over the device's control connection. Registers are big-endian on the
// wire, so the bytes 00 00 00 02 give 2 whatever the host's byte order. `value` is assigned on
// success alone; after a failure the caller still has what it put there.
GC_ERROR readRegister(Device& device, uint32_t address, uint32_t& value) {
    uint8_t bytes[4] = {};
    size_t done = 0;
    if (Status s = device.read(address, bytes, done); !ok(s)) {
        return codeOf(s);
    }
    value = wire::loadBe32(bytes);
    return GC_ERR_SUCCESS;
}

} // namespace

// Common way to close a handle of any kind. The handle leaves the registry first, so no new call
// can look the module up while it closes, and the local shared pointer keeps the object alive
// until close() returns. If remove() gives nothing, both casts yield null and nothing happens,
// which lets a parent close a child handle that the consumer has closed already.
void closeHandle(void* handle) {
    const auto module = registry().remove(handle);
    if (auto* port = dynamic_cast<Port*>(module.get())) {
        port->close();
    } else if (auto* event = dynamic_cast<Event*>(module.get())) {
        event->close();
    }
}

// ---- ModulePort ----------------------------------------------------------------------------------

ModulePort::ModulePort(const char* moduleName, std::string model)
    : map_(std::move(model), std::string(moduleName) + ".xml"), moduleName_(moduleName) {}

// Closes the events registered on this module. Going through closeHandle() takes each event out of
// the registry as well as closing it. The close() methods of the system, interface, device and
// stream modules all call this.
void ModulePort::closeEvents() {
    for (void* event : events_->takeAll()) {
        closeHandle(event);
    }
}

// Describes the module's own register port, the one that serves its feature map, and is shared by
// the system, interface, device and stream modules. The port is little-endian and both readable
// and writable, whereas RemotePort describes the camera's port as big-endian. An unlisted command
// gives GC_ERR_INVALID_ID.
GC_ERROR ModulePort::portInfo(PORT_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer, size_t* size) {
    switch (cmd) {
    case PORT_INFO_ID:
        return putText(id(), type, buffer, size);
    case PORT_INFO_VENDOR:
        return putText(kVendor, type, buffer, size);
    case PORT_INFO_MODEL:
        return putText("Corvan", type, buffer, size);
    case PORT_INFO_TLTYPE:
        return putText(kTlType, type, buffer, size);
    case PORT_INFO_MODULE:
        return putText(moduleName_, type, buffer, size);
    case PORT_INFO_LITTLE_ENDIAN:
    case PORT_INFO_ACCESS_READ:
    case PORT_INFO_ACCESS_WRITE:
        return putBool(true, type, buffer, size);
    case PORT_INFO_BIG_ENDIAN:
    case PORT_INFO_ACCESS_NA:
    case PORT_INFO_ACCESS_NI:
        return putBool(false, type, buffer, size);
    case PORT_INFO_VERSION:
        return putText(CORVAN_GENTL_VERSION, type, buffer, size);
    case PORT_INFO_PORTNAME:
        return putText("TLPort", type, buffer, size);
    default:
        return GC_ERR_INVALID_ID;
    }
}

// ---- SystemModule --------------------------------------------------------------------------------

SystemModule::SystemModule(uint32_t coreHandle, std::shared_ptr<System> system)
    : ModulePort("TLSystem", "CorvanSystem"), coreHandle_(coreHandle), system_(std::move(system)),
      interfaces_(system_->discovery()->adapters()) {
    // The constructor starts from the adapters that discovery already knows and lists nothing
    // anew. The features added here call back into this object when they are read or written, so
    // they see the state of that moment and not a copy from construction.
    map_.addString("TLVendorName", "Vendor of the producer.", [] { return std::string(kVendor); });
    map_.addString("TLModelName", "Model of the producer.", [] { return std::string("Corvan"); });
    map_.addString("TLID", "Identifier of the producer.", [] { return std::string("Corvan"); });
    map_.addString("TLVersion", "Version of the producer.", [] { return std::string(CORVAN_GENTL_VERSION); });
    map_.addEnumeration("TLType", "Transport layer technology.", {{"GigEVision", 0}}, [] { return 0; });
    map_.addInteger("GenTLVersionMajor", "Major version of the GenTL interface.",
                    [] { return GenTLMajorVersion; });
    map_.addInteger("GenTLVersionMinor", "Minor version of the GenTL interface.",
                    [] { return GenTLMinorVersion; });
    // The `changed` result is dropped here because a feature command has no place to return it. A
    // consumer that uses the command learns of a new list from the EVENT_MODULE event that
    // updateInterfaces() fires.
    map_.addCommand("InterfaceUpdateList", "Lists the network interfaces again.", [this] {
        bool changed = false;
        return updateInterfaces(changed);
    });
    // Gives a copy of the selected entry, taken under the lock, so that the caller can use it
    // while another thread replaces the list. updateInterfaces() leaves selector_ alone, so the
    // index can fall outside a list that shrank: with selector_ 2 and two entries left, 2 >= 2
    // gives no entry, and the dependent features show empty text or 0.
    const auto selected = [this]() -> std::optional<NetworkInterface> {
        std::lock_guard lock(mutex_);
        if (selector_ < 0 || static_cast<size_t>(selector_) >= interfaces_.size()) {
            return std::nullopt;
        }
        return interfaces_[static_cast<size_t>(selector_)];
    };
    map_.addInteger(
        "InterfaceSelector", "Selects an interface of the list.",
        [this] {
            std::lock_guard lock(mutex_);
            return selector_;
        },
        [this](int64_t v) {
            // The check and the assignment share one lock, so the list cannot shrink between them.
            // An index outside the list is refused and the earlier selection stays.
            std::lock_guard lock(mutex_);
            if (v < 0 || static_cast<size_t>(v) >= interfaces_.size()) {
                return GC_ERR_INVALID_INDEX;
            }
            selector_ = v;
            return GC_ERR_SUCCESS;
        },
        [this] {
            // Upper limit of the selector, computed from the list as it is now. The size is made
            // signed before the subtraction, so an empty list gives -1 and not a huge unsigned
            // number, and no index is then valid.
            std::lock_guard lock(mutex_);
            return static_cast<int64_t>(interfaces_.size()) - 1;
        });
    map_.addString("InterfaceID", "Identifier of the selected interface.",
                   [selected] { return selected() ? selected()->displayName() : std::string(); });
    map_.addString("InterfaceDisplayName", "Name of the selected interface.",
                   [selected] { return selected() ? selected()->displayName() : std::string(); });
    map_.addInteger(
        "GevInterfaceDefaultIPAddress", "IPv4 address of the selected interface.",
        [selected] { return selected() ? int64_t{selected()->address} : 0; }, {}, {}, "IPV4Address");
    map_.addInteger(
        "GevInterfaceDefaultSubnetMask", "Subnet mask of the selected interface.",
        [selected] { return selected() ? int64_t{selected()->netmask} : 0; }, {}, {}, "IPV4Address");
    // Ties the four features to the selector, since their values change whenever it does. The
    // names must match those given to the add calls above; a new feature that reads selected()
    // belongs in this list too.
    map_.select("InterfaceSelector", {"InterfaceID", "InterfaceDisplayName", "GevInterfaceDefaultIPAddress",
                                      "GevInterfaceDefaultSubnetMask"});
    // Comes after all features and the selector link have been added. Put new features above it.
    map_.finish();
}

// Called by InterfaceModule::openDevice() for each device it opens. The system keeps these handles
// itself because a device outlives the interface that opened it. Handles that have left the
// registry are dropped first, so opening and closing devices repeatedly does not make the list
// grow.
void SystemModule::adoptDevice(void* device) {
    std::lock_guard lock(mutex_);
    std::erase_if(devices_, [](void* h) { return !registry().find<Module>(h); });
    devices_.push_back(device);
}

// Closes the tree from the leaves up: devices (which close their streams), then interfaces, then
// this module's events, and the core system last. Devices need their own pass because closing an
// interface leaves them open.
void SystemModule::close() {
    std::vector<std::pair<std::string, void*>> open;
    std::vector<void*> devices;
    {
        // The lists are moved out under the lock and closed after it is released. openDevice()
        // holds the interface's mutex while adoptDevice() takes this one, so holding this one
        // while closing children would invite a deadlock if their close() ever came to lock.
        std::lock_guard lock(mutex_);
        open.swap(open_);
        devices.swap(devices_);
    }
    for (void* h : devices) {
        closeHandle(h);
    }
    for (const auto& [id, h] : open) {
        closeHandle(h);
    }
    closeEvents();
    // The core handle goes out of the table before the object closes, so it can no longer be
    // looked up there. If the table has no such system any more, there is nothing left to close.
    if (const auto object = HandleTable::global().remove(coreHandle_, ObjectKind::System)) {
        std::static_pointer_cast<System>(object)->close();
    }
}

std::vector<NetworkInterface> SystemModule::interfaces() const {
    std::lock_guard lock(mutex_);
    return interfaces_;
}

// Replaces the list with a fresh one and reports whether the set of names differs. The adapters
// are fetched before the lock is taken, so readers of the old list are not held up by the refresh.
GC_ERROR SystemModule::updateInterfaces(bool& changed) {
    std::vector<NetworkInterface> now = system_->refreshInterfaces()->adapters();
    std::lock_guard lock(mutex_);
    // The size test must come first: this form of std::equal reads as many entries from the second
    // list as the first one has, and would run past the end of a shorter interfaces_. The
    // comparison goes by position, so the same names in another order count as a change.
    changed = now.size() != interfaces_.size() ||
              !std::equal(now.begin(), now.end(), interfaces_.begin(),
                          [](const auto& a, const auto& b) { return a.displayName() == b.displayName(); });
    // Stored even when `changed` is false, because an adapter can keep its name and get another
    // address or netmask.
    interfaces_ = std::move(now);
    if (changed) {
        events_->fire(EVENT_MODULE, moduleEventData(1, "InterfaceListChanged"));
    }
    return GC_ERR_SUCCESS;
}

// The lock is held until the answer is written because `i` refers into interfaces_. An id that is
// not listed and a command that is not supported both give GC_ERR_INVALID_ID; the first also gets
// an explaining text.
GC_ERROR SystemModule::interfaceInfo(const std::string& id, INTERFACE_INFO_CMD cmd, INFO_DATATYPE* type,
                                     void* buffer, size_t* size) const {
    std::lock_guard lock(mutex_);
    for (const NetworkInterface& i : interfaces_) {
        if (i.displayName() != id) {
            continue;
        }
        switch (cmd) {
        case INTERFACE_INFO_ID:
        case INTERFACE_INFO_DISPLAYNAME:
            return putText(i.displayName(), type, buffer, size);
        case INTERFACE_INFO_TLTYPE:
            return putText(kTlType, type, buffer, size);
        default:
            return GC_ERR_INVALID_ID;
        }
    }
    return explain(GC_ERR_INVALID_ID, "no interface '" + id + "' in the list");
}

// Opens an interface from the current list, at most once at a time. The core opens it first, then
// the core's session is wrapped in an InterfaceModule and registered. The lock covers the whole
// sequence, so two threads asking for the same id cannot both pass the check for an open one.
GC_ERROR SystemModule::openInterface(const std::string& id, void*& out) {
    std::lock_guard lock(mutex_);
    // The consumer closes an interface through its handle without telling this object, so open_
    // may name closed ones. They have to go before the search below, or an interface could not be
    // opened a second time.
    std::erase_if(open_, [](const auto& entry) { return !registry().find<Module>(entry.second); });
    for (const auto& [openId, h] : open_) {
        if (openId == id) {
            return explain(GC_ERR_RESOURCE_IN_USE, "the interface is open already");
        }
    }
    const auto listed = std::find_if(interfaces_.begin(), interfaces_.end(),
                                     [&](const NetworkInterface& i) { return i.displayName() == id; });
    if (listed == interfaces_.end()) {
        return explain(GC_ERR_INVALID_ID, "no interface '" + id + "' in the list");
    }
    uint32_t core = 0;
    if (Status s = corvan::openInterface(coreHandle_, id, core); !ok(s)) {
        return codeOf(s);
    }
    auto session = HandleTable::global().find<InterfaceSession>(core);
    if (!session) {
        return GC_ERR_ERROR;
    }
    // The module takes its own copy of the adapter entry, so a later updateInterfaces() does not
    // alter an interface that is open. The last argument is this system's handle, not a pointer to
    // it; openDevice() looks it up again when it needs the system.
    auto module = std::make_shared<InterfaceModule>(core, session, *listed, handle);
    out = registry().add(module);
    // The module can learn its handle only after the registry has made one. It passes that value
    // on as the parent of the devices it opens.
    module->handle = out;
    open_.emplace_back(id, out);
    return GC_ERR_SUCCESS;
}

// ---- InterfaceModule -----------------------------------------------------------------------------

InterfaceModule::InterfaceModule(uint32_t coreHandle, std::shared_ptr<InterfaceSession> session,
                                 NetworkInterface adapter, void* parent)
    : ModulePort("TLInterface", "CorvanInterface"), coreHandle_(coreHandle), session_(std::move(session)),
      adapter_(std::move(adapter)), parent_(parent) {
    // Runs without the lock, which is fine here because no other thread can reach the object
    // during construction. It reads what the session already knows and starts no discovery, so the
    // list may be empty until updateDevices() runs.
    takeSnapshot();
    map_.addString("InterfaceID", "Identifier of the interface.", [this] { return id(); });
    map_.addString("InterfaceDisplayName", "Name of the interface.", [this] { return id(); });
    map_.addEnumeration("InterfaceType", "Transport layer technology of the interface.", {{"GigEVision", 0}},
                        [] { return 0; });
    map_.addInteger(
        "GevInterfaceSubnetIPAddress", "IPv4 address of the interface.",
        [this] { return int64_t{adapter_.address}; }, {}, {}, "IPV4Address");
    map_.addInteger(
        "GevInterfaceSubnetMask", "Subnet mask of the interface.",
        [this] { return int64_t{adapter_.netmask}; }, {}, {}, "IPV4Address");
    map_.addCommand("DeviceUpdateList", "Discovers the devices of the interface again.", [this] {
        bool changed = false;
        return updateDevices(changed);
    });
    // Same pattern as the interface selector of the system: a copy taken under the lock, or no
    // entry when the index lies outside the list, as it may after updateDevices() found fewer
    // devices.
    const auto selected = [this]() -> std::optional<DiscoveredDevice> {
        std::lock_guard lock(mutex_);
        if (selector_ < 0 || static_cast<size_t>(selector_) >= devices_.size()) {
            return std::nullopt;
        }
        return devices_[static_cast<size_t>(selector_)];
    };
    map_.addInteger(
        "DeviceSelector", "Selects a device of the list.",
        [this] {
            std::lock_guard lock(mutex_);
            return selector_;
        },
        [this](int64_t v) {
            // Checked against the list as it is at this moment, under the same lock as the
            // assignment. With three devices 0 to 2 are accepted and 3 gives GC_ERR_INVALID_INDEX.
            std::lock_guard lock(mutex_);
            if (v < 0 || static_cast<size_t>(v) >= devices_.size()) {
                return GC_ERR_INVALID_INDEX;
            }
            selector_ = v;
            return GC_ERR_SUCCESS;
        },
        [this] {
            std::lock_guard lock(mutex_);
            return static_cast<int64_t>(devices_.size()) - 1;
        });
    map_.addString("DeviceID", "Identifier of the selected device.",
                   [selected] { return selected() ? selected()->name() : std::string(); });
    map_.addString("DeviceVendorName", "Vendor of the selected device.",
                   [selected] { return selected() ? selected()->info.vendor : std::string(); });
    map_.addString("DeviceModelName", "Model of the selected device.",
                   [selected] { return selected() ? selected()->info.model : std::string(); });
    map_.addString("DeviceSerialNumber", "Serial number of the selected device.",
                   [selected] { return selected() ? selected()->info.serial : std::string(); });
    map_.addEnumeration(
        "DeviceAccessStatus", "Whether the selected device can be opened.",
        {{"Unknown", DEVICE_ACCESS_STATUS_UNKNOWN},
         {"ReadWrite", DEVICE_ACCESS_STATUS_READWRITE},
         {"ReadOnly", DEVICE_ACCESS_STATUS_READONLY},
         {"NoAccess", DEVICE_ACCESS_STATUS_NOACCESS},
         {"Busy", DEVICE_ACCESS_STATUS_BUSY},
         {"OpenReadWrite", DEVICE_ACCESS_STATUS_OPEN_READWRITE},
         {"OpenReadOnly", DEVICE_ACCESS_STATUS_OPEN_READONLY}},
        [this, selected] { return selected() ? int64_t{accessStatus(selected()->name())} : 0; });
    map_.addInteger(
        "GevDeviceIPAddress", "IPv4 address of the selected device.",
        [selected] { return selected() ? int64_t{selected()->answeredFrom} : 0; }, {}, {}, "IPV4Address");
    map_.addInteger(
        "GevDeviceSubnetMask", "Subnet mask of the selected device.",
        [selected] { return selected() ? int64_t{selected()->info.subnetMask} : 0; }, {}, {}, "IPV4Address");
    map_.addInteger(
        "GevDeviceMACAddress", "MAC address of the selected device.",
        [selected] { return selected() ? macValue(selected()->info.mac) : 0; }, {}, {}, "MACAddress");
    // Lists the features whose values follow DeviceSelector. A feature added with selected() needs
    // its name here as well.
    map_.select("DeviceSelector",
                {"DeviceID", "DeviceVendorName", "DeviceModelName", "DeviceSerialNumber",
                 "DeviceAccessStatus", "GevDeviceIPAddress", "GevDeviceSubnetMask", "GevDeviceMACAddress"});
    map_.finish();
}

// Rebuilds devices_ from the session. The caller must hold mutex_, except in the constructor.
// Indices are asked for from 0 until deviceName() fails, which marks the end of the list. A name
// that findDevice() no longer knows is skipped, so positions in devices_ need not equal the
// session's indices.
void InterfaceModule::takeSnapshot() {
    devices_.clear();
    std::string name;
    for (uint32_t i = 0; ok(session_->deviceName(i, name)); ++i) {
        if (auto d = session_->findDevice(name)) {
            devices_.push_back(*d);
        }
    }
}

std::vector<DiscoveredDevice> InterfaceModule::devices() const {
    std::lock_guard lock(mutex_);
    return devices_;
}

// Runs a discovery and compares the device names before and after it. Discovery happens outside
// the lock so that other calls on this interface can go on meanwhile. If it fails, the old list
// stays and no event is fired.
GC_ERROR InterfaceModule::updateDevices(bool& changed) {
    if (Status s = session_->discover(); !ok(s)) {
        return codeOf(s);
    }
    std::lock_guard lock(mutex_);
    std::vector<std::string> before;
    for (const auto& d : devices_) {
        before.push_back(d.name());
    }
    takeSnapshot();
    std::vector<std::string> after;
    for (const auto& d : devices_) {
        after.push_back(d.name());
    }
    // Compares names in order: {A, B} turning into {B, A} counts as a change. A device that keeps
    // its name but has new details, such as another address, does not, although devices_ holds the
    // new details already.
    changed = before != after;
    if (changed) {
        events_->fire(EVENT_MODULE, moduleEventData(2, "DeviceListChanged"));
    }
    return GC_ERR_SUCCESS;
}

// Takes mutex_ itself, so callers must have released it; deviceInfo() and the DeviceAccessStatus
// feature both do. The weak pointer alone does not prove that a device is open, because a call
// still running may keep a closed module alive. Its handle must therefore still be in the registry
// too. A device not open through this interface is reported as READWRITE.
DEVICE_ACCESS_STATUS InterfaceModule::accessStatus(const std::string& id) const {
    std::lock_guard lock(mutex_);
    for (const auto& [openId, weak] : open_) {
        if (const auto device = weak.lock();
            device && openId == id && registry().find<Module>(device->handle)) {
            return device->control() ? DEVICE_ACCESS_STATUS_OPEN_READWRITE
                                     : DEVICE_ACCESS_STATUS_OPEN_READONLY;
        }
    }
    // Discovery does not say whether another host holds control; the open call finds out.
    return DEVICE_ACCESS_STATUS_READWRITE;
}

GC_ERROR InterfaceModule::deviceInfo(const std::string& id, DEVICE_INFO_CMD cmd, INFO_DATATYPE* type,
                                     void* buffer, size_t* size) const {
    // The entry is copied out and the lock released before the switch, because the access status
    // query below locks the same mutex again.
    std::optional<DiscoveredDevice> found;
    {
        std::lock_guard lock(mutex_);
        for (const DiscoveredDevice& d : devices_) {
            if (d.name() == id) {
                found = d;
            }
        }
    }
    if (!found) {
        return explain(GC_ERR_INVALID_ID, "no device '" + id + "' in the list");
    }
    const auto& i = found->info;
    switch (cmd) {
    case DEVICE_INFO_ID:
        return putText(found->name(), type, buffer, size);
    case DEVICE_INFO_VENDOR:
        return putText(i.vendor, type, buffer, size);
    case DEVICE_INFO_MODEL:
        return putText(i.model, type, buffer, size);
    case DEVICE_INFO_TLTYPE:
        return putText(kTlType, type, buffer, size);
    case DEVICE_INFO_DISPLAYNAME:
        return putText(deviceDisplayName(*found), type, buffer, size);
    case DEVICE_INFO_ACCESS_STATUS:
        return putValue(accessStatus(id), INFO_DATATYPE_INT32, type, buffer, size);
    case DEVICE_INFO_USER_DEFINED_NAME:
        return putText(i.userName, type, buffer, size);
    case DEVICE_INFO_SERIAL_NUMBER:
        return putText(i.serial, type, buffer, size);
    case DEVICE_INFO_VERSION:
        return putText(i.version, type, buffer, size);
    // The frequency is held in registers of the device, which discovery does not read.
    // DeviceModule::info() answers this query.
    case DEVICE_INFO_TIMESTAMP_FREQUENCY:
        return explain(GC_ERR_NOT_AVAILABLE, "known once the device is open");
    default:
        return GC_ERR_INVALID_ID;
    }
}

// Opens a listed device, at most once at a time through this interface. The flags are checked
// before the lock is taken or the device is contacted. CONTROL and EXCLUSIVE lead to the same core
// flag, READONLY to 0; other values, including combinations, are refused.
GC_ERROR InterfaceModule::openDevice(const std::string& id, DEVICE_ACCESS_FLAGS flags, void*& out) {
    int32_t coreFlags = 0;
    switch (flags) {
    case DEVICE_ACCESS_READONLY:
        break;
    case DEVICE_ACCESS_CONTROL:
    case DEVICE_ACCESS_EXCLUSIVE:
        coreFlags = kCoreAccessControl;
        break;
    default:
        return explain(GC_ERR_INVALID_PARAMETER, "open flags must be READONLY, CONTROL or EXCLUSIVE");
    }
    std::lock_guard lock(mutex_);
    const auto listed = std::find_if(devices_.begin(), devices_.end(),
                                     [&](const DiscoveredDevice& d) { return d.name() == id; });
    if (listed == devices_.end()) {
        return explain(GC_ERR_INVALID_ID, "no device '" + id + "' in the list");
    }
    // Forgets devices that are gone or whose handle has been closed. open_ holds weak pointers, so
    // this list does not keep a closed device alive, and a closed device can be opened again.
    std::erase_if(open_, [](const auto& entry) {
        const auto d = entry.second.lock();
        return !d || !registry().find<Module>(d->handle);
    });
    for (const auto& [openId, weak] : open_) {
        if (openId == id) {
            return explain(GC_ERR_RESOURCE_IN_USE, "the device is open already");
        }
    }
    uint32_t core = 0;
    if (Status s = corvan::openDevice(coreHandle_, id, coreFlags, core); !ok(s)) {
        // An AccessDenied from the core's own open is reported as a device in use. A device that
        // opened but did not grant control is a different case, dealt with below as
        // GC_ERR_ACCESS_DENIED.
        return s == Status::AccessDenied ? explain(GC_ERR_RESOURCE_IN_USE, "the device is open already")
                                         : codeOf(s);
    }
    auto device = HandleTable::global().find<Device>(core);
    if (!device) {
        return GC_ERR_ERROR;
    }
    // The core may open a device without getting the control it was asked for. That counts as a
    // failure here, and the core device must be removed and closed again, or it would stay open
    // with no GenTL handle to close it by.
    if (coreFlags == kCoreAccessControl && !device->controlHeld()) {
        if (const auto object = HandleTable::global().remove(core, ObjectKind::Device)) {
            std::static_pointer_cast<Device>(object)->close();
        }
        return explain(GC_ERR_ACCESS_DENIED, "the device refused control access (another host holds it)");
    }
    auto module = std::make_shared<DeviceModule>(core, device, handle, coreFlags == kCoreAccessControl);
    out = registry().add(module);
    module->handle = out;
    open_.emplace_back(id, module);
    // Takes the system's mutex while this interface's is held. The order is interface first, then
    // system, so code in SystemModule must not lock an interface while holding its own mutex. If
    // the system's handle is no longer registered, the device is not adopted.
    if (const auto system = registry().find<SystemModule>(parent_)) {
        system->adoptDevice(out);
    }
    return GC_ERR_SUCCESS;
}

// Removes the core handle without calling close() on the session. The session_ pointer keeps that
// object alive for as long as this module lives.
void InterfaceModule::close() {
    // Devices stay open when their interface closes (as in the core); TLClose closes them.
    closeEvents();
    (void)HandleTable::global().remove(coreHandle_, ObjectKind::Interface);
}

// ---- RemotePort ----------------------------------------------------------------------------------

GC_ERROR RemotePort::read(uint64_t address, void* buffer, size_t& size) {
    // `size` holds the bytes wanted on entry and the bytes transferred on return. It is
    // overwritten on failure as well, so a caller that retries must set it again. `done` starts at
    // 0, the count reported if the device sets none.
    size_t done = 0;
    const Status s = device_->read(address, {static_cast<uint8_t*>(buffer), size}, done);
    size = done;
    return codeOf(s);
}

GC_ERROR RemotePort::write(uint64_t address, const void* buffer, size_t& size) {
    // As in read(), `size` comes back as the number of bytes written, also when the status is an
    // error.
    size_t done = 0;
    const Status s = device_->write(address, {static_cast<const uint8_t*>(buffer), size}, done);
    size = done;
    return codeOf(s);
}

GC_ERROR RemotePort::url(std::string& url) {
    return codeOf(device_->descriptionUrl(url));
}

// Describes the camera's register port, with texts from its discovery record. It is big-endian, as
// readRegister() also assumes. Reading is reported as possible in either open mode, writing only
// when the device was opened with control.
GC_ERROR RemotePort::portInfo(PORT_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer, size_t* size) {
    const auto& info = device_->record().info;
    switch (cmd) {
    case PORT_INFO_ID:
        return putText(device_->record().name(), type, buffer, size);
    case PORT_INFO_VENDOR:
        return putText(info.vendor, type, buffer, size);
    case PORT_INFO_MODEL:
        return putText(info.model, type, buffer, size);
    case PORT_INFO_TLTYPE:
        return putText(kTlType, type, buffer, size);
    case PORT_INFO_MODULE:
        return putText("Device", type, buffer, size);
    case PORT_INFO_BIG_ENDIAN:
    case PORT_INFO_ACCESS_READ:
        return putBool(true, type, buffer, size);
    case PORT_INFO_ACCESS_WRITE:
        return putBool(control_, type, buffer, size);
    case PORT_INFO_LITTLE_ENDIAN:
    case PORT_INFO_ACCESS_NA:
    case PORT_INFO_ACCESS_NI:
        return putBool(false, type, buffer, size);
    case PORT_INFO_VERSION:
        return putText(info.version, type, buffer, size);
    case PORT_INFO_PORTNAME:
        return putText("Device", type, buffer, size);
    default:
        return GC_ERR_INVALID_ID;
    }
}

// ---- DeviceModule --------------------------------------------------------------------------------

DeviceModule::DeviceModule(uint32_t coreHandle, std::shared_ptr<Device> device, void* parent, bool control)
    : ModulePort("TLDevice", "CorvanDevice"), coreHandle_(coreHandle), device_(std::move(device)),
      parent_(parent), control_(control) {
    // The camera's register port gets a handle of its own, separate from this module's. Both share
    // the core device. close() takes the handle out of the registry again, so the port goes away
    // with the device.
    remote_ = registry().add(std::make_shared<RemotePort>(device_, control_));
    const DiscoveredDevice& d = device_->record();
    // `[d]` copies the whole record although `d` is a reference here, so each of these features
    // keeps the values from the time of opening. id() and info() ask the device for its record on
    // each call instead.
    map_.addString("DeviceID", "Identifier of the device.", [d] { return d.name(); });
    map_.addString("DeviceVendorName", "Vendor of the device.", [d] { return d.info.vendor; });
    map_.addString("DeviceModelName", "Model of the device.", [d] { return d.info.model; });
    map_.addString("DeviceSerialNumber", "Serial number of the device.", [d] { return d.info.serial; });
    map_.addString("DeviceVersion", "Version of the device.", [d] { return d.info.version; });
    map_.addEnumeration("DeviceType", "Transport layer technology of the device.", {{"GigEVision", 0}},
                        [] { return 0; });
    map_.addEnumeration("DeviceAccessStatus", "How this producer holds the device.",
                        {{"OpenReadWrite", DEVICE_ACCESS_STATUS_OPEN_READWRITE},
                         {"OpenReadOnly", DEVICE_ACCESS_STATUS_OPEN_READONLY}},
                        [this] {
                            return int64_t{control_ ? DEVICE_ACCESS_STATUS_OPEN_READWRITE
                                                    : DEVICE_ACCESS_STATUS_OPEN_READONLY};
                        });
    map_.addInteger(
        "GevDeviceIPAddress", "IPv4 address of the device.", [d] { return int64_t{d.answeredFrom}; }, {}, {},
        "IPV4Address");
    map_.addInteger(
        "GevDeviceSubnetMask", "Subnet mask of the device.", [d] { return int64_t{d.info.subnetMask}; }, {},
        {}, "IPV4Address");
    map_.addInteger(
        "GevDeviceMACAddress", "MAC address of the device.", [d] { return macValue(d.info.mac); }, {}, {},
        "MACAddress");
    map_.finish();
}

std::string DeviceModule::id() const {
    return device_->record().name();
}

// Closes the streams first, while the core device still exists, then the events, the remote port's
// handle and finally the core device. The stream list is moved out under the lock so that the
// streams close without it being held.
void DeviceModule::close() {
    std::vector<std::pair<std::string, void*>> streams;
    {
        std::lock_guard lock(mutex_);
        streams.swap(streams_);
    }
    for (const auto& [id, h] : streams) {
        closeHandle(h);
    }
    closeEvents();
    (void)registry().remove(remote_);
    if (const auto object = HandleTable::global().remove(coreHandle_, ObjectKind::Device)) {
        std::static_pointer_cast<Device>(object)->close();
    }
}

// Asks the device on each call and keeps no count, so it can fail with a communication error.
// `count` is then left as it was.
GC_ERROR DeviceModule::streamCount(uint32_t& count) const {
    return readRegister(*device_, bootstrap::kNumberOfStreamChannels, count);
}

// Opens one stream channel, at most once at a time. The id is checked against the device's channel
// count before the lock is taken, then the core stream is created and wrapped in a StreamModule.
GC_ERROR DeviceModule::openStream(const std::string& id, void*& out) {
    uint32_t count = 0;
    if (GC_ERROR e = streamCount(count); e != GC_ERR_SUCCESS) {
        return e;
    }
    uint32_t index = 0;
    for (; index < count; ++index) {
        // The id must match in full. With two channels "Stream1" stops the loop at index 1, while
        // "Stream2" and "Stream01" run through to index 2, which equals count and is refused. A
        // count of 0 skips the loop and ends in the same refusal.
        if (id == "Stream" + std::to_string(index)) {
            break;
        }
    }
    if (index == count) {
        return explain(GC_ERR_INVALID_ID, "no data stream '" + id + "'");
    }
    std::lock_guard lock(mutex_);
    // Streams the consumer has closed are still listed here. Dropping them first is what lets the
    // same channel be opened again.
    std::erase_if(streams_, [](const auto& entry) { return !registry().find<Module>(entry.second); });
    for (const auto& [openId, h] : streams_) {
        if (openId == id) {
            return explain(GC_ERR_RESOURCE_IN_USE, "the data stream is open already");
        }
    }
    uint32_t core = 0;
    if (Status s = device_->createStream(index, core); !ok(s)) {
        return codeOf(s);
    }
    auto stream = HandleTable::global().find<Stream>(core);
    if (!stream) {
        return GC_ERR_ERROR;
    }
    uint32_t high = 0;
    uint32_t low = 0;
    uint64_t frequency = 0;
    // The frequency is optional: if either half cannot be read, it stays 0 and the stream opens
    // all the same. StreamModule then answers BUFFER_INFO_TIMESTAMP_NS with GC_ERR_NOT_AVAILABLE.
    if (readRegister(*device_, bootstrap::kTimestampFrequencyHigh, high) == GC_ERR_SUCCESS &&
        readRegister(*device_, bootstrap::kTimestampFrequencyLow, low) == GC_ERR_SUCCESS) {
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. High 1 and low 0 give 4294967296 ticks per second.
        frequency = (uint64_t{high} << 32) | low;
    }
    auto module = std::make_shared<StreamModule>(core, stream, id, handle, frequency);
    out = registry().add(module);
    module->handle = out;
    streams_.emplace_back(id, out);
    return GC_ERR_SUCCESS;
}

GC_ERROR DeviceModule::info(DEVICE_INFO_CMD cmd, INFO_DATATYPE* type, void* buffer, size_t* size) const {
    const DiscoveredDevice& d = device_->record();
    switch (cmd) {
    case DEVICE_INFO_ID:
        return putText(d.name(), type, buffer, size);
    case DEVICE_INFO_VENDOR:
        return putText(d.info.vendor, type, buffer, size);
    case DEVICE_INFO_MODEL:
        return putText(d.info.model, type, buffer, size);
    case DEVICE_INFO_TLTYPE:
        return putText(kTlType, type, buffer, size);
    case DEVICE_INFO_DISPLAYNAME:
        return putText(deviceDisplayName(d), type, buffer, size);
    case DEVICE_INFO_ACCESS_STATUS:
        return putValue(control_ ? DEVICE_ACCESS_STATUS_OPEN_READWRITE : DEVICE_ACCESS_STATUS_OPEN_READONLY,
                        INFO_DATATYPE_INT32, type, buffer, size);
    case DEVICE_INFO_USER_DEFINED_NAME:
        return putText(d.info.userName, type, buffer, size);
    case DEVICE_INFO_SERIAL_NUMBER:
        return putText(d.info.serial, type, buffer, size);
    case DEVICE_INFO_VERSION:
        return putText(d.info.version, type, buffer, size);
    // Read from the device at each query. Unlike openStream(), which carries on with 0, a failed
    // read is returned to the caller here.
    case DEVICE_INFO_TIMESTAMP_FREQUENCY: {
        uint32_t high = 0;
        uint32_t low = 0;
        if (GC_ERROR e = readRegister(*device_, bootstrap::kTimestampFrequencyHigh, high);
            e != GC_ERR_SUCCESS) {
            return e;
        }
        if (GC_ERROR e = readRegister(*device_, bootstrap::kTimestampFrequencyLow, low);
            e != GC_ERR_SUCCESS) {
            return e;
        }
        return putValue((uint64_t{high} << 32) | low, INFO_DATATYPE_UINT64, type, buffer, size);
    }
    default:
        return GC_ERR_INVALID_ID;
    }
}

// ---- StreamModule --------------------------------------------------------------------------------

StreamModule::StreamModule(uint32_t coreHandle, std::shared_ptr<Stream> stream, std::string id, void* parent,
                           uint64_t tickFrequency)
    : ModulePort("TLDataStream", "CorvanDataStream"), coreHandle_(coreHandle), stream_(std::move(stream)),
      id_(std::move(id)), parent_(parent), tickFrequency_(tickFrequency) {
    // The handler is stored in the core stream and may be called after this module has gone. It
    // therefore captures neither `this` nor an owning pointer, but a weak one: if the event source
    // no longer exists, the lost frame raises no event.
    std::weak_ptr<EventSource> events = events_;
    stream_->setLostFrameHandler([events] {
        if (const auto source = events.lock()) {
            source->fire(EVENT_ERROR,
                         errorEventData(GC_ERR_RESOURCE_EXHAUSTED, "a frame was lost: no buffer was queued"));
        }
    });
    map_.addString("StreamID", "Identifier of the data stream.", [this] { return id_; });
    map_.addEnumeration("StreamType", "Transport layer technology of the data stream.", {{"GigEVision", 0}},
                        [] { return 0; });
    // The values 0 to 2 are cast straight to BufferHandlingMode, so this list must follow the
    // numbering of that enum. A mode added there also needs an entry here and a wider range check
    // in the setter.
    map_.addEnumeration(
        "StreamBufferHandlingMode", "Which buffer the next frame fills and which the consumer gets.",
        {{"OldestFirst", 0}, {"OldestFirstOverwrite", 1}, {"NewestOnly", 2}},
        [this] {
            std::lock_guard lock(mutex_);
            return mode_;
        },
        [this](int64_t v) {
            if (v < 0 || v > 2) {
                return GC_ERR_INVALID_VALUE;
            }
            // The member and the core stream change under one lock, so two writers cannot leave
            // them with different modes.
            std::lock_guard lock(mutex_);
            mode_ = v;
            stream_->setHandlingMode(static_cast<BufferHandlingMode>(v));
            return GC_ERR_SUCCESS;
        });
    map_.addInteger("StreamAnnouncedBufferCount", "Buffers announced.",
                    [this] { return static_cast<int64_t>(coreInfo(kCoreAnnouncedId)); });
    map_.addInteger("StreamAnnounceBufferMinimum", "Buffers to announce at least.", [] { return 1; });
    map_.addInteger("StreamInputBufferCount", "Buffers in the input queue.",
                    [this] { return static_cast<int64_t>(coreInfo(kCoreQueuedId)); });
    map_.addInteger("StreamOutputBufferCount", "Buffers in the output queue.",
                    [this] { return static_cast<int64_t>(coreInfo(kCoreAwaitingId)); });
    map_.addInteger("StreamDeliveredFrameCount", "Frames delivered since the stream was opened.",
                    [this] { return static_cast<int64_t>(coreInfo(kCoreDeliveredId)); });
    map_.addInteger("StreamLostFrameCount", "Frames lost because no buffer was queued.",
                    [this] { return static_cast<int64_t>(coreInfo(kCoreLostId)); });
    map_.addBoolean("StreamIsGrabbing", "Whether acquisition runs.",
                    [this] { return static_cast<int64_t>(coreInfo(kCoreGrabbingId)); });
    map_.finish();
}

// Gives 0 when the query fails and the stream sets no value, so callers cannot tell a failed query
// from a count of zero. That suits the counters, which have no way to report an error.
uint64_t StreamModule::coreInfo(int32_t id) const {
    uint64_t value = 0;
    (void)stream_->streamInfo(id, value);
    return value;
}

// Closes the events, detaches the lost-frame handler and then closes the core stream. From the
// moment the handler is replaced by an empty one, lost frames raise no GenTL event.
void StreamModule::close() {
    closeEvents();
    stream_->setLostFrameHandler({});
    if (const auto object = HandleTable::global().remove(coreHandle_, ObjectKind::Stream)) {
        std::static_pointer_cast<Stream>(object)->close();
    }
    stream_->close(); // also when the core closed it with its device: idempotent
}

// Registers memory the consumer owns; it must stay valid until revoke() gives it back. The core's
// id is added to buffers_, which keeps the order of announcement for bufferAt(), and is handed out
// in the form of a handle.
GC_ERROR StreamModule::announce(void* memory, size_t size, void* user, void*& out) {
    if (!memory || size == 0) {
        return explain(GC_ERR_INVALID_PARAMETER, "no memory, or size 0");
    }
    uint32_t core = 0;
    if (Status s = stream_->announce(memory, size, user, core); !ok(s)) {
        // Null memory and size 0 have been refused above, so InvalidParameter from the core is
        // taken to mean that the memory is announced already.
        return s == Status::InvalidParameter
                   ? explain(GC_ERR_RESOURCE_IN_USE, "that memory is announced already")
                   : codeOf(s);
    }
    std::lock_guard lock(mutex_);
    buffers_.push_back(core);
    out = bufferHandle(core);
    return GC_ERR_SUCCESS;
}

// Announces memory that the producer owns. The bytes are not initialised, so their content means
// nothing until a frame has been written. If announce() fails, the local pointer frees the memory
// on return.
GC_ERROR StreamModule::allocate(size_t size, void* user, void*& out) {
    if (size == 0) {
        return explain(GC_ERR_INVALID_PARAMETER, "size 0");
    }
    auto memory = std::make_unique_for_overwrite<uint8_t[]>(size);
    if (GC_ERROR e = announce(memory.get(), size, user, out); e != GC_ERR_SUCCESS) {
        return e;
    }
    // announce() has taken and released the mutex by now, so it can be locked here. The memory is
    // filed under the core's buffer id, by which revoke() finds and frees it.
    std::lock_guard lock(mutex_);
    owned_.emplace_back(coreBuffer(out), std::move(memory));
    return GC_ERR_SUCCESS;
}

// Takes a buffer out of the stream and hands back its base and user pointers. `memory` and `user`
// may each be null if the caller does not want them. A buffer in any state but Idle gives
// GC_ERR_BUSY.
GC_ERROR StreamModule::revoke(void* buffer, void** memory, void** user) {
    const uint32_t core = coreBuffer(buffer);
    BufferSlot slot;
    if (!ok(stream_->bufferSnapshot(core, slot))) {
        return explain(GC_ERR_INVALID_HANDLE, "not a buffer of this data stream");
    }
    if (slot.state != BufferState::Idle) {
        return explain(GC_ERR_BUSY, "the buffer is queued or being filled: flush the queues first");
    }
    void* base = nullptr;
    void* priv = nullptr;
    // The stream must let go of the buffer before owned_ is touched below, because erasing the
    // entry there frees the memory. On failure the lists stay as they are and the buffer remains
    // announced.
    if (Status s = stream_->revoke(core, &base, &priv); !ok(s)) {
        return codeOf(s);
    }
    std::lock_guard lock(mutex_);
    std::erase(buffers_, core);
    // The count of erased entries tells who owned the memory: 1 for a buffer from allocate(), 0
    // for one the consumer announced.
    const bool ownedHere = std::erase_if(owned_, [&](const auto& entry) { return entry.first == core; }) > 0;
    if (memory) {
        *memory = ownedHere ? nullptr : base; // the producer's own memory is freed now
    }
    if (user) {
        *user = priv;
    }
    return GC_ERR_SUCCESS;
}

// The index is a position in buffers_, not a lasting number. After revoking the second of three
// buffers, index 1 gives the former third one and index 2 is refused.
GC_ERROR StreamModule::bufferAt(uint32_t index, void*& out) const {
    std::lock_guard lock(mutex_);
    if (index >= buffers_.size()) {
        return GC_ERR_INVALID_INDEX;
    }
    out = bufferHandle(buffers_[index]);
    return GC_ERR_SUCCESS;
}

GC_ERROR StreamModule::start(uint64_t count) {
    {
        std::lock_guard lock(mutex_);
        // Hands the mode to the core stream again before each start, so the mode kept in mode_
        // applies even if the feature was never written.
        stream_->setHandlingMode(static_cast<BufferHandlingMode>(mode_));
    }
    const Status s = stream_->startAcquisition(count);
    // AccessDenied can have more than one cause. If the stream says it is grabbing, the cause is
    // taken to be a second start; otherwise the status is translated as it stands.
    if (s == Status::AccessDenied && coreInfo(kCoreGrabbingId) == 1) {
        return explain(GC_ERR_RESOURCE_IN_USE, "acquisition runs already");
    }
    return codeOf(s);
}

// Answers from a snapshot of the buffer's slot, so the values within one call belong together. Two
// calls in a row may describe different frames if the buffer was filled again in between.
GC_ERROR StreamModule::bufferInfo(void* buffer, BUFFER_INFO_CMD cmd, INFO_DATATYPE* type, void* out,
                                  size_t* size) const {
    BufferSlot slot;
    if (!ok(stream_->bufferSnapshot(coreBuffer(buffer), slot))) {
        return explain(GC_ERR_INVALID_HANDLE, "not a buffer of this data stream");
    }
    const FrameInfo& f = slot.info;
    // Tells a buffer that has received something from one that has not: a block id or a byte count
    // other than 0 is enough. Without this test IMAGEPRESENT could be true for a buffer no frame
    // has reached.
    const bool delivered = f.blockId != 0 || f.bytesFilled != 0;
    switch (cmd) {
    case BUFFER_INFO_BASE:
        return putValue(static_cast<void*>(slot.memory), INFO_DATATYPE_PTR, type, out, size);
    case BUFFER_INFO_SIZE:
        return putSize(slot.size, type, out, size);
    case BUFFER_INFO_USER_PTR:
        return putValue(slot.userPointer, INFO_DATATYPE_PTR, type, out, size);
    case BUFFER_INFO_TIMESTAMP:
        return putValue(f.timestamp, INFO_DATATYPE_UINT64, type, out, size);
    case BUFFER_INFO_TIMESTAMP_NS:
        if (tickFrequency_ == 0) {
            return explain(GC_ERR_NOT_AVAILABLE, "the device gives no timestamp frequency");
        }
        // Ticks to nanoseconds, rounded down: 250 ticks at 125000000 per second give 2000 ns. The
        // product needs 128 bits, since ticks times 1000000000 outgrows 64 bits after about 18.4
        // billion ticks, roughly 147 seconds at that rate. Multiplying before dividing keeps the
        // fractions of a second.
        return putValue(
            static_cast<uint64_t>(static_cast<unsigned __int128>(f.timestamp) * 1000000000u / tickFrequency_),
            INFO_DATATYPE_UINT64, type, out, size);
    case BUFFER_INFO_NEW_DATA:
        return putBool(slot.newData, type, out, size);
    case BUFFER_INFO_IS_QUEUED:
        return putBool(slot.state == BufferState::Queued, type, out, size);
    case BUFFER_INFO_IS_ACQUIRING:
        return putBool(slot.state == BufferState::Filling, type, out, size);
    case BUFFER_INFO_IS_INCOMPLETE:
        return putBool(!f.complete(), type, out, size);
    case BUFFER_INFO_TLTYPE:
        return putText(kTlType, type, out, size);
    // Both queries give the number of bytes received, which for an incomplete frame is less than
    // the image size.
    case BUFFER_INFO_SIZE_FILLED:
    case BUFFER_INFO_DATA_SIZE:
        return putSize(static_cast<size_t>(f.bytesFilled), type, out, size);
    case BUFFER_INFO_WIDTH:
        return putSize(f.width, type, out, size);
    case BUFFER_INFO_HEIGHT:
        return putSize(f.height, type, out, size);
    case BUFFER_INFO_XOFFSET:
        return putSize(f.offsetX, type, out, size);
    case BUFFER_INFO_YOFFSET:
        return putSize(f.offsetY, type, out, size);
    case BUFFER_INFO_XPADDING:
    case BUFFER_INFO_YPADDING:
    case BUFFER_INFO_IMAGEOFFSET:
    case BUFFER_INFO_DELIVERED_CHUNKPAYLOADSIZE:
        return putSize(0, type, out, size);
    case BUFFER_INFO_FRAMEID:
        return putValue(f.blockId, INFO_DATATYPE_UINT64, type, out, size);
    case BUFFER_INFO_IMAGEPRESENT:
        // False for a buffer that has received nothing and for a frame whose leader is missing. An
        // incomplete frame with a leader still counts as an image.
        return putBool(delivered && f.status != FrameStatus::NoLeader, type, out, size);
    case BUFFER_INFO_PAYLOADTYPE:
        return putSize(PAYLOAD_TYPE_IMAGE, type, out, size);
    case BUFFER_INFO_PIXELFORMAT:
        return putValue(uint64_t{f.pixelFormat}, INFO_DATATYPE_UINT64, type, out, size);
    case BUFFER_INFO_PIXELFORMAT_NAMESPACE:
        return putValue(uint64_t{PIXELFORMAT_NAMESPACE_PFNC_32BIT}, INFO_DATATYPE_UINT64, type, out, size);
    case BUFFER_INFO_DELIVERED_IMAGEHEIGHT: {
        // Bits 16 to 23 of a PFNC pixel format hold the bits per pixel: 0x01080001 (Mono8) gives
        // 8, so a width of 640 makes 640 bytes per line. Multiplying before dividing by 8 matters
        // for packed formats such as 12 bits per pixel.
        const uint64_t lineBytes = uint64_t{f.width} * ((f.pixelFormat >> 16) & 0xFF) / 8;
        // Counts the whole lines that the received bytes amount to: 100000 bytes at 640 per line
        // give 156. The result is capped at the frame height, and a line size of 0, as with an
        // empty buffer, gives 0 instead of a division by zero.
        const uint64_t lines = lineBytes == 0 ? 0 : std::min<uint64_t>(f.height, f.bytesFilled / lineBytes);
        // A complete frame reports its full height without the estimate, so padding or an unusual
        // format cannot make it look short.
        return putSize(f.complete() ? f.height : static_cast<size_t>(lines), type, out, size);
    }
    case BUFFER_INFO_PIXEL_ENDIANNESS:
        return putValue(int32_t{PIXELENDIANNESS_LITTLE}, INFO_DATATYPE_INT32, type, out, size);
    case BUFFER_INFO_DATA_LARGER_THAN_BUFFER:
        return putBool(f.status == FrameStatus::Oversize, type, out, size);
    case BUFFER_INFO_CONTAINS_CHUNKDATA:
        return putBool(false, type, out, size);
    case BUFFER_INFO_CHUNKLAYOUTID:
    case BUFFER_INFO_FILENAME:
        return explain(GC_ERR_NOT_AVAILABLE, "image payloads carry none");
    default:
        return GC_ERR_INVALID_ID;
    }
}

// Apart from the id and the constants, these values are asked from the core stream at each query
// through coreInfo(), which is also the source of the matching Stream... features.
GC_ERROR StreamModule::info(STREAM_INFO_CMD cmd, INFO_DATATYPE* type, void* out, size_t* size) const {
    switch (cmd) {
    case STREAM_INFO_ID:
        return putText(id_, type, out, size);
    case STREAM_INFO_NUM_DELIVERED:
        return putValue(coreInfo(kCoreDeliveredId), INFO_DATATYPE_UINT64, type, out, size);
    case STREAM_INFO_NUM_UNDERRUN:
        return putValue(coreInfo(kCoreLostId), INFO_DATATYPE_UINT64, type, out, size);
    case STREAM_INFO_NUM_ANNOUNCED:
        return putSize(static_cast<size_t>(coreInfo(kCoreAnnouncedId)), type, out, size);
    case STREAM_INFO_NUM_QUEUED:
        return putSize(static_cast<size_t>(coreInfo(kCoreQueuedId)), type, out, size);
    case STREAM_INFO_NUM_AWAIT_DELIVERY:
        return putSize(static_cast<size_t>(coreInfo(kCoreAwaitingId)), type, out, size);
    // The core information ids used here include no count of started frames, so it is the sum of
    // delivered and lost ones: 90 delivered and 3 lost give 93. The two are read one after the
    // other and may be a frame apart while acquisition runs.
    case STREAM_INFO_NUM_STARTED:
        return putValue(coreInfo(kCoreDeliveredId) + coreInfo(kCoreLostId), INFO_DATATYPE_UINT64, type, out,
                        size);
    case STREAM_INFO_PAYLOAD_SIZE:
        return putSize(static_cast<size_t>(coreInfo(kCorePayloadSizeId)), type, out, size);
    case STREAM_INFO_IS_GRABBING:
        return putBool(coreInfo(kCoreGrabbingId) != 0, type, out, size);
    case STREAM_INFO_DEFINES_PAYLOADSIZE:
        return putBool(false, type, out, size); // the device's PayloadSize feature does
    case STREAM_INFO_TLTYPE:
        return putText(kTlType, type, out, size);
    case STREAM_INFO_NUM_CHUNKS_MAX:
        return putSize(0, type, out, size);
    // One buffer is enough to start, the same figure as the StreamAnnounceBufferMinimum feature,
    // and an alignment of 1 lets buffers begin at any address.
    case STREAM_INFO_BUF_ANNOUNCE_MIN:
    case STREAM_INFO_BUF_ALIGNMENT:
        return putSize(1, type, out, size);
    default:
        return GC_ERR_INVALID_ID;
    }
}

} // namespace corvan::gentl
