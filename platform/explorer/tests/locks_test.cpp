// Monitor-only, the host's parameter lock, the device's own locks and refused writes.
#include "model/feature_tree_model.h"
#include "support/explorer_harness.h"

#include <QComboBox>
#include <QLabel>
#include <QTreeView>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace explorer::testing {
namespace {

using detail::FeatureTreeModel;
using ::testing::HasSubstr;

// Checks what stops a feature from being edited and how the tree explains it. The fixture opens
// the description at Guru level; its helpers read a row through the worker first, then look at the
// flags, the lock reason or the write error. Locks set by the host or the device show in the flags
// and the reason before a write. A write that is sent and refused shows afterwards as an error on
// the row and, for the selected feature, in the details.
class Locks : public ::testing::Test {
protected:
    void SetUp() override {
        seedFixture(h.port);
        h.open(fixtureDescription());
        h.visibility()->setCurrentIndex(GenApi::Guru);
    }

    // A feature shown as a check box has no text editor, so either flag counts as editable. The
    // row is read first because the flags depend on an access mode that the worker fetches.
    bool editable(const char* name) const {
        const QModelIndex index = h.readRow(name, FeatureTreeModel::ValueColumn);
        return index.flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    }
    QString reason(const char* name) const {
        return h.readRow(name, FeatureTreeModel::ValueColumn)
            .data(FeatureTreeModel::LockReasonRole)
            .toString();
    }
    // Whether the value went to the device, which has answered when this returns.
    bool write(const char* name, const QVariant& value) {
        // True says only that the model passed the value on; the device may still refuse it, so
        // callers check the error or the register after the wait.
        const bool sent = h.tree()->model()->setData(h.readRow(name, FeatureTreeModel::ValueColumn), value);
        h.settle();
        return sent;
    }
    // Uses find() and not readRow(), so it takes the error the model already holds without asking
    // for another read.
    QString writeError(const char* name) const {
        return h.find(name, FeatureTreeModel::ValueColumn).data(FeatureTreeModel::WriteErrorRole).toString();
    }

    ExplorerHarness h;
};

TEST_F(Locks, MonitorOnlyMakesEveryFeatureReadOnly) {
    h.widget->SetProperty(static_cast<int>(Property::MonitorOnly), true);
    for (const char* name :
         {"Width", "ExposureTime", "PixelFormat", "ReverseX", "UserSetLoad", "DeviceUserID"}) {
        EXPECT_FALSE(editable(name)) << name;
        EXPECT_THAT(reason(name).toStdString(), HasSubstr("Read-only")) << name;
    }
    // The write must stop in the model: setData returns false and the port counts no write at all.
    // Seeding the registers does not add to that count.
    EXPECT_FALSE(write("Width", 800));
    EXPECT_EQ(h.port.writes(), 0u);
}

TEST_F(Locks, ParameterLockDisablesTheFeaturesThatFollowIt) {
    h.widget->SetProperty(static_cast<int>(Property::Locked), true);
    EXPECT_FALSE(editable("Width"));
    EXPECT_FALSE(editable("PixelFormat"));
    EXPECT_EQ(reason("Width"), "Locked while the acquisition runs");
    EXPECT_THAT(h.readRow("Width").data(Qt::ToolTipRole).toString().toStdString(),
                HasSubstr("Locked while the acquisition runs"));
    // The host's lock does not cover every writable feature: ExposureTime stays editable under it
    // and therefore gives no reason.
    EXPECT_TRUE(editable("ExposureTime")) << "changes while acquiring";
    EXPECT_TRUE(reason("ExposureTime").isEmpty());
    h.widget->SetProperty(static_cast<int>(Property::Locked), false);
    EXPECT_TRUE(editable("Width"));
}

TEST_F(Locks, DeviceLockDisablesWidthWithTheReason) {
    // The register is changed in the port directly, past the engine, so no write through the node
    // map announces it. Setting Locked to the value it already has is what brings the new state
    // in.
    h.port.setU32(reg::kParamsLocked, 1);
    h.widget->SetProperty(static_cast<int>(Property::Locked), false); // re-reads what is shown
    EXPECT_FALSE(editable("Width"));
    EXPECT_EQ(reason("Width"), "Locked by the device in its present state");
    EXPECT_TRUE(reason("DeviceVendorName").isEmpty()) << "read-only by nature is no lock";
    EXPECT_TRUE(editable("Gain"));
}

TEST_F(Locks, RefusedWriteShowsTheErrorAndTheDevicesValue) {
    h.port.refuseWritesAt(reg::kGain);
    // The details labels follow the current row, so Gain must be selected for featureProblem to
    // show its error.
    h.select("Gain");
    EXPECT_TRUE(write("Gain", 12)) << "sent; the device refuses it";
    // Read again after the refusal: the row must fall back from the 12 just sent to the seeded 6,
    // while it keeps the error beside the value.
    const QModelIndex value = h.readRow("Gain", FeatureTreeModel::ValueColumn);
    EXPECT_EQ(value.data().toString(), "6") << "the device's value again";
    const QString error = value.data(FeatureTreeModel::WriteErrorRole).toString();
    EXPECT_THAT(error.toStdString(), HasSubstr("refused to write"));
    EXPECT_THAT(value.data(Qt::ToolTipRole).toString().toStdString(), HasSubstr(error.toStdString()));
    EXPECT_FALSE(value.data(Qt::DecorationRole).isNull()) << "a warning sign next to the value";
    EXPECT_EQ(h.label("featureProblem")->text(), error);
    EXPECT_TRUE(h.changes.empty()) << "nothing changed, nothing reported";
}

TEST_F(Locks, OutOfRangeWriteShowsTheEnginesReason) {
    h.select("Width");
    // The result is left unchecked; what matters is that the register keeps 640 and the row and
    // details carry the same error text.
    write("Width", 2000);
    EXPECT_EQ(h.port.u32(reg::kWidth), 640u);
    EXPECT_EQ(h.valueOf("Width"), "640 px");
    EXPECT_FALSE(h.label("featureProblem")->text().isEmpty());
    EXPECT_EQ(h.label("featureProblem")->text(), writeError("Width"));
    // A later write that succeeds must clear the error in both places.
    EXPECT_TRUE(write("Width", 800));
    EXPECT_EQ(h.port.u32(reg::kWidth), 800u);
    EXPECT_TRUE(writeError("Width").isEmpty());
    EXPECT_TRUE(h.label("featureProblem")->text().isEmpty());
}

TEST_F(Locks, DetailsNameTypeAccessAndDescription) {
    h.select("ExposureTime");
    h.settle(); // the access mode is read by the worker
    EXPECT_EQ(h.label("featureTitle")->text(), "Exposure Time");
    const std::string facts = h.label("featureFacts")->text().toStdString();
    EXPECT_THAT(facts, HasSubstr("Name: ExposureTime"));
    EXPECT_THAT(facts, HasSubstr("Float (FloatReg)"));
    EXPECT_THAT(facts, HasSubstr("Access: RW"));
    EXPECT_THAT(facts, HasSubstr("Visibility: Beginner"));
    const std::string about = h.label("featureDescription")->text().toStdString();
    EXPECT_THAT(about, HasSubstr("Exposure time, in microseconds."));
    EXPECT_THAT(about, HasSubstr("How long the sensor collects light"));
    h.select("DeviceVendorName");
    // The new selection starts another read of the access mode, so the facts are complete only
    // after this second wait.
    h.settle();
    EXPECT_THAT(h.label("featureFacts")->text().toStdString(), HasSubstr("Access: RO"));
}

} // namespace
} // namespace explorer::testing
