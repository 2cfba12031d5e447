// A device that stops answering leaves the widget painting and searching; a write shows as pending until
// the device answers; closing or replacing the session waits only for the call in progress.
#include "model/feature_tree_model.h"
#include "support/explorer_harness.h"
#include "support/gated_port.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

namespace explorer::testing {
namespace {

using detail::FeatureTreeModel;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kBlockTimeout = 5s;

// The widget over the fixture's device, reached through a gate the test closes and opens.
class BlockedDevice : public ::testing::Test {
protected:
    void SetUp() override { seedFixture(h.port); }
    ~BlockedDevice() override {
        gate.open();
        h.widget.reset();
    }

    void openShown() {
        h.open(fixtureDescription(), false, QStringLiteral("Device"), &gate);
        h.visibility()->setCurrentIndex(GenApi::Guru);
        h.widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(h.widget.get()));
    }
    // Opens the fixture over the closed gate and asks every shown row for its value, as a paint of a tall
    // window would; returns how many were asked for once the worker waits at the gate with the first.
    size_t hangWithEveryRowAsked() {
        gate.close();
        openShown();
        const std::vector<std::string> names = h.shownNames();
        for (const std::string& name : names)
            (void)h.find(QString::fromStdString(name), FeatureTreeModel::ValueColumn).data();
        EXPECT_TRUE(workerBlocked());
        return names.size();
    }
    // Lets the GUI thread run until the worker waits at the closed gate.
    bool workerBlocked() {
        return QTest::qWaitFor([this] { return gate.waitForBlockedCall(0ms); },
                               static_cast<int>(kBlockTimeout.count()));
    }
    // Opens the gate after a while, from another thread, for a GUI thread that waits for the call in
    // progress. The GUI thread reaches that wait within microseconds of starting to close; the delay
    // only has to outlast that.
    std::jthread openLater() {
        return std::jthread([this] {
            std::this_thread::sleep_for(500ms);
            gate.open();
        });
    }

    ExplorerHarness h;
    GatedPort gate{h.port};
};

TEST_F(BlockedDevice, TheWidgetPaintsAndSearchesWhileThePortHangs) {
    gate.close();
    openShown();
    ASSERT_TRUE(workerBlocked()) << "the worker asks the device";

    h.tree()->viewport()->repaint();
    const QModelIndex width = h.find("Width", FeatureTreeModel::ValueColumn);
    EXPECT_EQ(width.data().toString(), FeatureTreeModel::kPlaceholder);
    EXPECT_EQ(width.data(Qt::ForegroundRole).value<QBrush>().color(),
              QApplication::palette().color(QPalette::Disabled, QPalette::Text))
        << "greyed";
    EXPECT_FALSE(width.flags() & Qt::ItemIsEditable) << "nothing known to edit yet";
    h.select("Width");
    EXPECT_THAT(h.label("featureFacts")->text().toStdString(), HasSubstr("Access: …"));
    QTest::keyClicks(h.search(), "exp");
    EXPECT_THAT(h.shownNames(), ElementsAre("AcquisitionControl", "ExposureTime"));
    h.search()->clear();
    EXPECT_EQ(gate.ownerCalls(), 0u) << "the GUI thread never calls the port";

    gate.open();
    EXPECT_EQ(h.valueOf("Width"), "640 px");
    EXPECT_EQ(h.valueOf("ExposureTime"), "1000 us");
    EXPECT_THAT(h.label("featureFacts")->text().toStdString(), HasSubstr("Access: RW")) << "filled in";
    EXPECT_EQ(gate.ownerCalls(), 0u);
}

TEST_F(BlockedDevice, ClosingWhileTheWorkerWaitsDropsTheQueuedReads) {
    const size_t asked = hangWithEveryRowAsked();
    {
        const std::jthread opener = openLater();
        h.widget.reset(); // waits for the call at the gate, not for the rows behind it
    }
    EXPECT_LT(gate.started(), asked / 2) << "of " << asked << " rows asked for";
    EXPECT_EQ(gate.ownerCalls(), 0u);
}

TEST_F(BlockedDevice, ANewDescriptionDropsTheReadsOfTheOldOne) {
    const size_t asked = hangWithEveryRowAsked();
    h.port.setU32(0x1F0, 7);
    {
        const std::jthread opener = openLater();
        h.widget->SetProperty(
            static_cast<int>(Property::DescriptionText),
            QStringLiteral("<RegisterDescription><Category Name=\"Root\"><pFeature>Only</pFeature></Category>"
                           "<IntReg Name=\"Only\"><Address>0x1F0</Address><Length>4</Length>"
                           "<AccessMode>RO</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign>"
                           "<Endianess>BigEndian</Endianess></IntReg><Port Name=\"Device\"/>"
                           "</RegisterDescription>"));
    }
    const size_t oldCalls = gate.started();
    EXPECT_LT(oldCalls, asked / 2) << "of " << asked << " rows asked for";
    EXPECT_THAT(h.shownNames(), ElementsAre("Only"));
    EXPECT_EQ(h.valueOf("Only"), "7");
    EXPECT_EQ(gate.started(), oldCalls + 1) << "the new session reads its one row";
    EXPECT_EQ(gate.ownerCalls(), 0u);
}

struct WriteCase {
    const char* feature;
    int value;
    bool refused;
    const char* shownAfter;
};

class PendingWrite : public BlockedDevice, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(PendingWrite, ShowsAsBeingWrittenUntilTheDeviceAnswers) {
    const WriteCase& c = GetParam();
    openShown();
    if (c.refused)
        h.port.refuseWritesAt(reg::kGain);
    std::vector<QString> shownToHost;
    std::vector<std::thread::id> hostThreads;
    h.widget->SetNodeChangedHandler([&](const char* name) {
        h.changes.emplace_back(name);
        hostThreads.push_back(std::this_thread::get_id());
        shownToHost.push_back(h.find(name, FeatureTreeModel::ValueColumn).data().toString());
        return 0L;
    });
    const QModelIndex row = h.readRow(c.feature);
    const QString before = row.data().toString();
    ASSERT_TRUE(row.flags() & Qt::ItemIsEditable);

    gate.close();
    ASSERT_TRUE(h.tree()->model()->setData(row, c.value)) << "on its way";
    ASSERT_TRUE(workerBlocked());
    EXPECT_EQ(row.data().toString(), FeatureTreeModel::kWriting);
    EXPECT_FALSE(row.flags() & Qt::ItemIsEditable) << "no second edit while one is pending";
    EXPECT_FALSE(h.tree()->model()->setData(row, c.value + 4));
    EXPECT_TRUE(h.changes.empty()) << "the host hears once the device has answered";

    gate.open();
    h.settle();
    EXPECT_EQ(h.valueOf(c.feature), c.shownAfter);
    const QString error = h.find(c.feature, 1).data(FeatureTreeModel::WriteErrorRole).toString();
    if (c.refused) {
        EXPECT_THAT(error.toStdString(), HasSubstr("refused to write"));
        EXPECT_TRUE(h.changes.empty());
        EXPECT_EQ(h.valueOf(c.feature), before) << "the device's value again";
    } else {
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(h.changes, std::vector<std::string>{c.feature});
        EXPECT_EQ(shownToHost, std::vector<QString>{FeatureTreeModel::kWriting})
            << "the host hears before the row is read again";
        EXPECT_EQ(hostThreads, std::vector<std::thread::id>{std::this_thread::get_id()})
            << "on the GUI thread";
    }
    EXPECT_TRUE(h.readRow(c.feature).flags() & Qt::ItemIsEditable);
    EXPECT_EQ(gate.ownerCalls(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Answers, PendingWrite,
                         ::testing::Values(WriteCase{"Width", 800, false, "800 px"},
                                           WriteCase{"Gain", 12, true, "6"}),
                         [](const ::testing::TestParamInfo<WriteCase>& written) {
                             return std::string(written.param.refused ? "Refused" : "Accepted");
                         });

// A description of many features over registers that are never cached, so each read of a row is one call.
QString uncachedDescription(int features) {
    QString xml = QStringLiteral("<RegisterDescription><Category Name=\"Root\">");
    for (int i = 0; i < features; ++i)
        xml += QStringLiteral("<pFeature>Value%1</pFeature>").arg(i);
    xml += QStringLiteral("</Category>");
    for (int i = 0; i < features; ++i)
        xml += QStringLiteral("<IntReg Name=\"Value%1\"><Address>%2</Address><Length>4</Length>"
                              "<AccessMode>RO</AccessMode><pPort>Device</pPort><Cachable>NoCache</Cachable>"
                              "<Sign>Unsigned</Sign><Endianess>BigEndian</Endianess></IntReg>")
                   .arg(i)
                   .arg(i * 4);
    return xml + QStringLiteral("<Port Name=\"Device\"/></RegisterDescription>");
}

TEST_F(BlockedDevice, ShownRowsAreReadOncePerInvalidationNotOncePerPaint) {
    constexpr int kFeatures = 100;
    h.widget->resize(400, 300);
    h.open(uncachedDescription(kFeatures), false, QStringLiteral("Device"), &gate);
    h.widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.widget.get()));
    h.settle();
    const size_t shown = gate.started();
    EXPECT_GT(shown, 0u);
    EXPECT_LT(shown, size_t{kFeatures / 2}) << "only what is on screen";

    for (int paint = 0; paint < 5; ++paint)
        h.tree()->viewport()->repaint();
    h.settle();
    EXPECT_EQ(gate.started(), shown) << "painting again reads nothing";

    h.widget->SetProperty(static_cast<int>(Property::Locked), false); // invalidates every row
    for (int paint = 0; paint < 5; ++paint)
        h.tree()->viewport()->repaint();
    h.settle();
    EXPECT_EQ(gate.started(), 2 * shown) << "each shown row once more";
    EXPECT_EQ(gate.ownerCalls(), 0u);
}

} // namespace
} // namespace explorer::testing
