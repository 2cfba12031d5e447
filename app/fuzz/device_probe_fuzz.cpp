// Fuzz target: a hostile camera as the application's discovery and probe see it through the producer:
// the names and identity texts its discovery reply gave, its serial-number and privilege registers, and
// its description URL, listed into the device tree (Qt offscreen).
//
// Input: seven texts separated by zero bytes (interface name, device name, vendor, model, version, IP,
// URL), then the 16 serial-number bytes and the 4 privilege bytes; missing bytes read as zero.
#include "device/gc_error.h"
#include "fuzz_check.h"
#include "shell/device_discovery.h"
#include "shell/device_tree.h"
#include "support/fake_producer.h"

#include <QApplication>
#include <array>
#include <cstdlib>
#include <memory>
#include <span>
#include <wire/bootstrap.h>

namespace {

using namespace varda;

using kitfuzz::require;

// Splits off the next zero-terminated text.
std::string nextText(std::span<const uint8_t>& input) {
    std::string text;
    while (!input.empty()) {
        const uint8_t c = input.front();
        input = input.subspan(1);
        if (c == 0)
            break;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

std::vector<uint8_t> nextBytes(std::span<const uint8_t>& input, size_t count) {
    std::vector<uint8_t> bytes(count, 0);
    const size_t taken = std::min(count, input.size());
    std::copy_n(input.begin(), taken, bytes.begin());
    input = input.subspan(taken);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> input(data, size);
    testing::FakeProducer producer;
    testing::FakeInterface interface {
        nextText(input), {}
    };
    testing::FakeDevice device(nextText(input));
    device.vendor = nextText(input);
    device.model = nextText(input);
    device.version = nextText(input);
    device.ip = nextText(input);
    device.url = nextText(input);
    device.registers.setBytes(wire::bootstrap::kSerialNumber, nextBytes(input, 16));
    device.registers.setBytes(wire::bootstrap::kControlChannelPrivilege, nextBytes(input, 4));
    interface.devices.push_back(device);
    producer.interfaces.push_back(interface);

    DeviceTree tree(nullptr);
    std::optional<GcHandle> producerHandle;
    DiscoveryCounts counts;
    try {
        listDevices(producer, tree, producerHandle, counts);
    } catch (const FailureText&) {
        // A name the producer cannot hand over whole: the listing stops with its message.
        return 0;
    }
    require(producer.openDevices() == 0 && producer.openInterfaces() == 0, "a handle left open by the probe");
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it) {
        const auto record = DeviceTree::record(*it);
        if (!record)
            continue;
        require(record->deviceName == device.name && record->interfaceName == interface.name,
                "a record that is not the device's");
        const QString tip = tree.tip(*it);
        require(tip.isEmpty() || tip.startsWith(QString::fromStdString(device.name)),
                "a tip for another device");
    }
    return 0;
}
