// Values another change invalidated are read again, polled features follow the device while shown, and
// the host hears of each change.
#include "model/feature_tree_model.h"
#include "support/explorer_harness.h"

#include <QComboBox>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace explorer::testing {
namespace {

using detail::FeatureTreeModel;

class Refresh : public ::testing::Test {
protected:
    void SetUp() override {
        seedFixture(h.port);
        h.open(fixtureDescription());
        h.visibility()->setCurrentIndex(GenApi::Guru);
    }
    // Whether the value went to the device, which has answered when this returns.
    bool write(const char* name, const QVariant& value) {
        const bool sent = h.tree()->model()->setData(h.readRow(name, FeatureTreeModel::ValueColumn), value);
        h.settle();
        return sent;
    }
    ExplorerHarness h;
};

TEST_F(Refresh, ADependentFeatureIsReadAgainAfterTheChangeItDependsOn) {
    EXPECT_TRUE(h.readRow("Width").flags() & Qt::ItemIsEditable);
    ASSERT_TRUE(write("TLParamsLocked", 1));
    EXPECT_FALSE(h.readRow("Width").flags() & Qt::ItemIsEditable) << "Width's lock reads TLParamsLocked";
    EXPECT_EQ(h.readRow("Width").data(FeatureTreeModel::LockReasonRole).toString(),
              "Locked by the device in its present state");
}

TEST_F(Refresh, PolledFeaturesFollowTheDeviceWhileShown) {
    h.widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.widget.get()));
    EXPECT_EQ(h.valueOf("DeviceTemperature"), "41.5 C");
    h.port.setU32(reg::kTemperature, 420);
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.valueOf("DeviceTemperature") == "42.0 C"; }))
        << h.valueOf("DeviceTemperature").toStdString();
}

TEST_F(Refresh, ValuesWrittenBehindTheWidgetsBackShowAfterAReloadFromTheDevice) {
    EXPECT_EQ(h.valueOf("Width"), "640 px");
    h.port.setU32(reg::kWidth, 800); // another client (a configuration import) writes the camera
    h.widget->reloadFromDevice();
    h.settle();
    EXPECT_EQ(h.valueOf("Width"), "800 px") << "the node map's cached value was shown";
}

TEST_F(Refresh, PollingStopsWhileHidden) {
    EXPECT_EQ(h.valueOf("DeviceTemperature"), "41.5 C");
    h.port.setU32(reg::kTemperature, 420);
    QTest::qWait(300);
    EXPECT_EQ(h.valueOf("DeviceTemperature"), "41.5 C") << "a hidden widget does not poll";
}

TEST_F(Refresh, TheHostHearsOfEachChangeAndItsAnswerLeavesTheDevicesValueShown) {
    h.answer = 1; // the user declined to stop the acquisition; the device keeps the new value
    ASSERT_TRUE(write("Width", 800));
    EXPECT_EQ(h.changes, std::vector<std::string>{"Width"});
    EXPECT_EQ(h.valueOf("Width"), "800 px");
    ASSERT_TRUE(write("ExposureTime", 20.0));
    EXPECT_EQ(h.changes, (std::vector<std::string>{"Width", "ExposureTime"}));
}

TEST_F(Refresh, AWriteToARowNotReadYetGoesToTheDevice) {
    const QModelIndex width = h.find("Width", FeatureTreeModel::ValueColumn);
    EXPECT_FALSE(width.flags() & Qt::ItemIsEditable) << "no editor before the access mode is known";
    ASSERT_TRUE(h.tree()->model()->setData(width, 800));
    h.settle();
    EXPECT_EQ(h.port.u32(reg::kWidth), 800u);
    EXPECT_EQ(h.changes, std::vector<std::string>{"Width"});
    EXPECT_EQ(h.valueOf("Width"), "800 px");
    ASSERT_TRUE(h.tree()->model()->setData(h.find("DeviceVendorName", FeatureTreeModel::ValueColumn), "x"));
    h.settle();
    EXPECT_EQ(h.port.text(reg::kVendor, 16), "Test") << "the engine refuses a read-only feature";
    EXPECT_FALSE(h.find("DeviceVendorName", 1).data(FeatureTreeModel::WriteErrorRole).toString().isEmpty());
}

TEST_F(Refresh, AnUnchangedValueIsNotWrittenNorReported) {
    const size_t before = h.port.writes();
    EXPECT_TRUE(write("Width", 640));
    EXPECT_EQ(h.port.writes(), before);
    EXPECT_TRUE(h.changes.empty());
}

} // namespace
} // namespace explorer::testing
