// Listing the producer's interfaces and devices into the device tree.
#include "shell/device_discovery.h"

#include "device/gc_error.h"
#include "shell/device_probe.h"
#include "shell/device_tree.h"

#include <QSysInfo>
#include <client/producer_calls.h>
#include <map>
#include <string>

namespace varda {

namespace {

constexpr std::uint32_t kNameBufferSize = 128;
constexpr qsizetype kMaxComputerName = 260;

QString computerName() {
    return QSysInfo::machineHostName().left(kMaxComputerName);
}

// Group and interface parts of "group\interface"; a name without a backslash is both.
std::pair<QString, QString> splitInterfaceName(const std::string& name) {
    const QString full = QString::fromStdString(name);
    const qsizetype backslash = full.indexOf(QLatin1Char('\\'));
    if (backslash < 0)
        return {full, full};
    return {full.left(backslash), full.mid(backslash + 1)};
}

} // namespace

void listDevices(Producer& producer, DeviceTree& tree, std::optional<GcHandle>& producerHandle,
                 DiscoveryCounts& counts) {
    GcHandle opened = 0;
    requireSuccess(producer.TLOpen(opened), "Failed to open CORVAN");
    producerHandle = opened;

    requireSuccess(producer.TLGetNumInterfaces(opened, counts.interfaceCount),
                   "Failed to get the number of the interfaces");
    counts.deviceCounts.clear();

    QTreeWidgetItem* root = tree.addItem(nullptr, computerName(), TreeImage::Computer);
    std::map<QString, QTreeWidgetItem*> groups;
    QTreeWidgetItem* lastDevice = nullptr;

    for (std::uint32_t index = 0; index < counts.interfaceCount; ++index) {
        const auto interfaceName = client::interfaceName(producer, opened, index, kNameBufferSize);
        requireSuccess(interfaceName.code, "Failed to obtain interface name");
        const std::string& name = interfaceName.value;

        const auto [groupText, interfaceText] = splitInterfaceName(name);
        QTreeWidgetItem*& group = groups[groupText];
        if (group == nullptr)
            group = tree.addItem(root, groupText, TreeImage::InterfaceGroup);
        QTreeWidgetItem* interfaceItem = tree.addItem(group, interfaceText, TreeImage::Interface);
        group->setExpanded(true);

        GcHandle interfaceHandle = 0;
        requireSuccess(producer.TLOpenInterface(opened, name.c_str(), interfaceHandle),
                       "Failed to open interface");
        std::uint32_t deviceCount = 0;
        requireSuccess(producer.TLGetNumDevices(interfaceHandle, deviceCount),
                       "Failed to get the number of the devices");
        counts.deviceCounts.push_back(deviceCount);

        for (std::uint32_t device = 0; device < deviceCount; ++device) {
            auto deviceName = client::deviceName(producer, interfaceHandle, device, kNameBufferSize);
            requireSuccess(deviceName.code, "Failed to obtain device name");
            const DeviceRecord record{name, std::move(deviceName.value)};
            QTreeWidgetItem* deviceItem = tree.addItem(
                interfaceItem, QString::fromStdString(record.deviceName), TreeImage::DeviceAvailable);
            tree.setRecord(deviceItem, record);
            lastDevice = deviceItem;
            probeDevice(producer, opened, record, tree, deviceItem);
        }
        if (lastDevice != nullptr)
            tree.setCurrentItem(lastDevice);

        requireSuccess(producer.TLCloseInterface(interfaceHandle), "Failed to close interface");
        interfaceItem->setExpanded(true);
    }
    root->setExpanded(true);
}

bool deviceCountsChanged(Producer& producer, GcHandle producerHandle, const DiscoveryCounts& counts) {
    std::uint32_t interfaceCount = counts.interfaceCount;
    if (producer.TLGetNumInterfaces(producerHandle, interfaceCount) == kGcSuccess &&
        interfaceCount != counts.interfaceCount)
        return true;

    for (std::uint32_t index = 0; index < counts.deviceCounts.size(); ++index) {
        const auto name = client::interfaceName(producer, producerHandle, index, kNameBufferSize);
        if (!name.ok())
            continue;
        GcHandle interfaceHandle = 0;
        if (producer.TLOpenInterface(producerHandle, name.value.c_str(), interfaceHandle) != kGcSuccess)
            continue;
        std::uint32_t deviceCount = counts.deviceCounts[index];
        const GcError counted = producer.TLGetNumDevices(interfaceHandle, deviceCount);
        producer.TLCloseInterface(interfaceHandle);
        if (counted == kGcSuccess && deviceCount != counts.deviceCounts[index])
            return true;
    }
    return false;
}

} // namespace varda
