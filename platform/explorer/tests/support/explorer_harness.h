// ExplorerHarness: the explorer widget over the fixture description and an in-memory device.
#pragma once

#include "support/memory_port.h"

#include <QModelIndex>
#include <QString>
#include <explorer/genicam_explorer.h>
#include <memory>
#include <string>
#include <vector>

class QTreeView;
class QLineEdit;
class QComboBox;
class QLabel;

namespace explorer::testing {

// Register addresses of tests/data/explorer_features.xml.
namespace reg {
inline constexpr int64_t kVendor = 0x0000, kUserId = 0x0010, kWidth = 0x0100, kPixelFormat = 0x0104,
                         kExposure = 0x0108, kAcquisitionStart = 0x0110, kReverseX = 0x0114, kIp = 0x0118,
                         kLinkId = 0x011C, kMac = 0x0120, kParamsLocked = 0x0128, kGain = 0x012C,
                         kTemperature = 0x0130, kUserSetLoad = 0x0134, kLut = 0x0140;
} // namespace reg

inline constexpr uint32_t kMono8 = 17301505, kMono16 = 17825799;

QString readText(const QString& path);
QString fixtureDescription(); // tests/data/explorer_features.xml

// The fixture's device with plausible values.
void seedFixture(MemoryPort& port);

// Owns a device and a widget; the widget is told the properties in the host's order (2, 3, 4, 1) and
// records each changed feature it reports, answering with `answer`.
class ExplorerHarness {
public:
    explicit ExplorerHarness(size_t registerBytes = 0x200);
    ~ExplorerHarness();

    // Over `port`, or over portObject when one is given.
    void open(const QString& description, bool monitorOnly = false, const QString& portNode = "Device",
              client::_IPort* portObject = nullptr);

    MemoryPort port;
    std::unique_ptr<CGenicamExplorer> widget;
    std::vector<std::string> changes;
    long answer = 0;

    QTreeView* tree() const;
    QLineEdit* search() const;
    QComboBox* visibility() const;
    QLabel* label(const char* name) const;

    // The shown row of a feature by name (through search and visibility), invalid when it is hidden.
    QModelIndex find(const QString& name, int column = 0) const;
    // The row once its value has been read: asks for it as a paint would, then waits for the device.
    QModelIndex readRow(const QString& name, int column = 1) const;
    QString valueOf(const QString& name) const;
    // Names of the shown rows, depth first, categories included.
    std::vector<std::string> shownNames() const;
    void select(const QString& name);
    // Delivers queued redraws and waits until the device worker has answered everything asked of it.
    void settle() const;
};

} // namespace explorer::testing
