// The probe of one listed device: who controls it, and the details its tip shows.
#include "shell/device_probe.h"

#include "device/gc_error.h"
#include "shell/device_tree.h"

#include <array>
#include <client/producer_calls.h>
#include <cstring>
#include <optional>
#include <string>
#include <wire/bootstrap.h>

namespace varda {

namespace {

namespace bootstrap = wire::bootstrap;

constexpr std::int32_t kProbeAccess = 1;
constexpr std::uint32_t kUrlCapacity = 512;
constexpr std::uint32_t kSerialNumberBytes = 16;

template <typename T>
std::optional<T> valueOf(client::Result<T> result) {
    if (!result.ok())
        return std::nullopt;
    return std::move(result.value);
}

std::optional<std::string> deviceInfo(Producer& producer, GcHandle device, DeviceInfo id) {
    return valueOf(client::infoText(producer, device, id));
}

std::optional<std::string> tipUrl(Producer& producer, GcHandle device) {
    return valueOf(client::descriptionUrl(producer, device, kUrlCapacity));
}

// The serial-number register, four 4-byte reads in address order. The text ends at its first zero
// byte, or after the last read that succeeded.
std::string serialText(Producer& producer, GcHandle device) {
    std::array<char, kSerialNumberBytes> serial{};
    std::size_t filled = 0;
    for (std::uint32_t offset = 0; offset < kSerialNumberBytes; offset += 4) {
        std::uint32_t size = 4;
        if (producer.GCReadData(device, bootstrap::kSerialNumber + offset, serial.data() + offset, size) !=
            kGcSuccess)
            break;
        filled = offset + 4;
    }
    return std::string(serial.data(), strnlen(serial.data(), filled));
}

std::optional<std::string> makeTip(Producer& producer, GcHandle device, const DeviceRecord& record) {
    // Read in this order; the first failure means no tip.
    const auto vendor = deviceInfo(producer, device, DeviceInfo::Vendor);
    if (!vendor)
        return std::nullopt;
    const auto model = deviceInfo(producer, device, DeviceInfo::Model);
    if (!model)
        return std::nullopt;
    const auto version = deviceInfo(producer, device, DeviceInfo::Version);
    if (!version)
        return std::nullopt;
    if (!deviceInfo(producer, device, DeviceInfo::Id))
        return std::nullopt;
    const auto ip = deviceInfo(producer, device, DeviceInfo::IpAddress);
    if (!ip)
        return std::nullopt;
    const auto url = tipUrl(producer, device);
    if (!url)
        return std::nullopt;
    return record.deviceName + "\n\nVendor: " + *vendor + "\nModel: " + *model + "\nVersion: " + *version +
           "\nID: " + serialText(producer, device) + "\nIP: " + *ip + "\nXML: " + *url;
}

TreeImage judgeAccess(Producer& producer, GcHandle device) {
    const auto privilege = client::readRegister32(producer, device, bootstrap::kControlChannelPrivilege);
    if (!privilege.ok() || privilege.value == bootstrap::kPrivilegeExclusive)
        return TreeImage::DeviceNotAccessible;
    if (privilege.value != bootstrap::kPrivilegeControl)
        return TreeImage::DeviceAvailable;
    // Someone holds control: asking for it ourselves tells whether that someone is us.
    return client::writeRegister32(producer, device, bootstrap::kControlChannelPrivilege,
                                   bootstrap::kPrivilegeControl) == kGcSuccess
               ? TreeImage::DeviceAvailable
               : TreeImage::DeviceControlledElsewhere;
}

} // namespace

void probeDevice(Producer& producer, GcHandle producerHandle, const DeviceRecord& record, DeviceTree& tree,
                 QTreeWidgetItem* item) {
    GcHandle interfaceHandle = 0;
    if (producer.TLOpenInterface(producerHandle, record.interfaceName.c_str(), interfaceHandle) != kGcSuccess)
        return;

    GcHandle device = 0;
    if (producer.TLOpenDevice(interfaceHandle, record.deviceName.c_str(), kProbeAccess, device) ==
        kGcSuccess) {
        if (const auto tip = makeTip(producer, device, record))
            tree.setTip(item, QString::fromStdString(*tip));
        const TreeImage image = judgeAccess(producer, device);
        tree.setImage(item, image);
        if (image == TreeImage::DeviceNotAccessible)
            tree.clearRecord(item);
        producer.DevClose(device);
    }

    requireSuccess(producer.TLCloseInterface(interfaceHandle), "Failed to close interface");
}

} // namespace varda
