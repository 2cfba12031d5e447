// The explorer over camsim's own description and registers, reached in memory (no sockets are opened).
#include "model/feature_tree_model.h"
#include "support/explorer_harness.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <algorithm>
#include <camsim/simulator.h>
#include <gtest/gtest.h>
#include <stdexcept>

namespace explorer::testing {
namespace {

using detail::FeatureTreeModel;
using Addresses = camsim::Simulator::FeatureAddresses;

// The simulated camera's register space as its firmware sees it; failures answer E_FAIL as a port over a
// real device does.
class SimulatorPort final : public client::_IPort {
public:
    // Keeps a reference only: the simulator belongs to the caller and has to outlive this port.
    explicit SimulatorPort(camsim::Simulator& simulator) : simulator_(simulator) {}

    // Returns the bytes as the simulator stores them, with no swap of byte order. An exception
    // from the simulator, for example on an address it rejects, becomes E_FAIL here, so callers
    // see a failed call, not a C++ exception.
    client::HRESULT Read(int64_t address, void* buffer, int64_t length) override {
        try {
            const auto bytes =
                simulator_.readMemory(0, static_cast<uint32_t>(address), static_cast<size_t>(length));
            std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(buffer));
            return client::S_OK;
        } catch (const std::exception&) {
            return client::E_FAIL;
        }
    }

    client::HRESULT Write(int64_t address, const void* buffer, int64_t length) override {
        // Registers are written as whole 32-bit words, so a length such as 6 is refused before
        // anything is written. A length of 0 passes, skips the loop and returns S_OK.
        if (length % 4 != 0)
            return client::E_FAIL;
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        try {
            for (int64_t at = 0; at < length; at += 4) {
                // Assembles the word most significant byte first: the bytes 00 00 02 80 become
                // 0x280, which is 640. Each shifted byte is widened to uint32_t first, because
                // shifting a promoted int left by 24 could reach its sign bit.
                const uint32_t value = uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 |
                                       uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
                simulator_.writeRegister(0, static_cast<uint32_t>(address + at), value);
            }
            return client::S_OK;
        } catch (const std::exception&) {
            return client::E_FAIL;
        }
    }

private:
    camsim::Simulator& simulator_;
};

// Connects a simulator with one default camera to the widget through the port, so that tests can
// act through the widget and check the registers directly, or the other way round.
class CamsimDescription : public ::testing::Test {
protected:
    CamsimDescription() : simulator_({camsim::CameraOptions{}}), port_(simulator_) {
        widget_.SetNodeChangedHandler([this](const char* name) {
            changes_.emplace_back(name);
            return 0L;
        });
        widget_.SetProperty(static_cast<int>(Property::PortNodeName), QStringLiteral("Device"));
        // The cast hands over the interface pointer; without it the argument would have the type
        // SimulatorPort*.
        widget_.SetProperty(static_cast<int>(Property::PortObject), static_cast<client::_IPort*>(&port_));
        widget_.SetProperty(static_cast<int>(Property::MonitorOnly), false);
        // The port name, port object and mode are already set when the description arrives.
        widget_.SetProperty(static_cast<int>(Property::DescriptionText),
                            QString::fromStdString(simulator_.description(0)));
        widget_.findChild<QComboBox*>(QStringLiteral("visibility"))->setCurrentIndex(GenApi::Guru);
    }

    // Gives an invalid index when no row has that name; data() on such an index yields an empty
    // QVariant.
    QModelIndex find(const QString& name, int column) const {
        const QAbstractItemModel* model =
            widget_.findChild<QAbstractItemView*>(QStringLiteral("features"))->model();
        // The search starts at the first top-level row, descends into the categories and stops at
        // the first hit.
        const QModelIndexList found = model->match(model->index(0, 0), FeatureTreeModel::NameRole, name, 1,
                                                   Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? QModelIndex() : found.front().siblingAtColumn(column);
    }
    // The row once the worker has read it.
    QModelIndex read(const QString& name, int column) {
        (void)find(name, 1).data(FeatureTreeModel::AccessRole);
        // The data() call before this is made for its effect: asking for a role is what gets the
        // row read. The index is then looked up anew, since a QModelIndex is not meant to be kept
        // across model changes.
        EXPECT_TRUE(widget_.waitForDevice());
        return find(name, column);
    }

    // Declaration order matters: members are destroyed in reverse, so the widget goes before the
    // port it calls, and the port before the simulator it refers to.
    camsim::Simulator simulator_;
    SimulatorPort port_;
    CGenicamExplorer widget_;
    std::vector<std::string> changes_;
};

TEST_F(CamsimDescription, OpensWithTheCamerasCategoriesAndValues) {
    ASSERT_TRUE(widget_.loadError().isEmpty()) << widget_.loadError().toStdString();
    for (const char* category :
         {"DeviceControl", "ImageFormatControl", "AcquisitionControl", "TransportLayerControl"})
        EXPECT_TRUE(find(category, 0).isValid()) << category;
    EXPECT_EQ(read("Width", 1).data().toString(), "1280 px");
    // Entries without a display name show their symbolic, not the engine's name of the entry node.
    EXPECT_EQ(read("PixelFormat", 1).data().toString(),
              QString::fromStdString(camsim::CameraOptions{}.pixelFormat));
    // Binning is for mono formats only.
    EXPECT_EQ(read("BinningHorizontal", 1).data().toString(), "(not available)");
}

TEST_F(CamsimDescription, WidthWritesTheCamerasRegister) {
    // An index exposes its model as const, while setData is not const.
    auto* model = const_cast<QAbstractItemModel*>(find("Width", 1).model());
    // The row is read first because an unread one is not editable yet. A true result means only
    // that the write was accepted; the worker carries it out, hence the wait before the register
    // is checked.
    ASSERT_TRUE(model->setData(read("Width", 1), 640));
    ASSERT_TRUE(widget_.waitForDevice());
    EXPECT_EQ(simulator_.readRegister(0, Addresses::kWidth), 640u);
    EXPECT_EQ(changes_, std::vector<std::string>{"Width"});
}

TEST_F(CamsimDescription, WidthIsLockedWhileTheCameraLocksItsParameters) {
    // This write goes straight to the simulator, so the widget does not learn of it. Setting
    // Locked afterwards invalidates the rows, and the next read picks up the new register value.
    simulator_.writeRegister(0, Addresses::kTLParamsLocked, 1);
    widget_.SetProperty(static_cast<int>(Property::Locked), true);
    const QModelIndex width = read("Width", 1);
    EXPECT_FALSE(width.flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(width.data(FeatureTreeModel::LockReasonRole).toString().isEmpty());

    // Unlocking keeps the same order, register first and property second, so the row is read again
    // only after the camera has released the parameter.
    simulator_.writeRegister(0, Addresses::kTLParamsLocked, 0);
    widget_.SetProperty(static_cast<int>(Property::Locked), false);
    EXPECT_TRUE(read("Width", 1).flags() & Qt::ItemIsEditable);
}

} // namespace
} // namespace explorer::testing
