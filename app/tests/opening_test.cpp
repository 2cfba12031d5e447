// Opening a device from the tree over the scripted producer: the failures of each step, a device
// without a record, a window whose node maps do not load, and the window's title.
#include "camera/window/video_window.h"
#include "support/shell_fixture.h"
#include "ui/wait_dlg.h"

#include <QPushButton>
#include <QTreeWidgetItem>
#include <chrono>
#include <thread>

namespace varda::testing {
namespace {

// Runs the opening command of the dialog on a device the scripted producer offers and reads the
// outcome from the recorded boxes, the dialog's list of camera windows and the producer's call
// counts and open handles. A test calls discoverOne before OpenSelectedDevice, since the command
// works on the device found there. The title test goes its own way after discovery: it opens the
// device by hand and builds the window itself.
class OpeningTest : public ShellTest {
protected:
    void discoverOne(std::uint32_t privilege = 0) {
        producer.interfaces = {FakeInterface{"G\\lo", {device("V::A::MAC000000000001", privilege)}}};
        window().DiscoverDevices();
        // Boxes raised during discovery are dropped, so a later count of one covers the opening
        // alone.
        boxes.boxes.clear();
    }
    int calls(const char* name) const { return producer.callCount(name); }
};

struct StepFailure {
    const char* call;
    const char* text;
    std::size_t interfacesLeft; // an interface that refused to close stays open
};

class OpeningFailureTest : public OpeningTest, public ::testing::WithParamInterface<StepFailure> {};

TEST_P(OpeningFailureTest, ShowsTheStepsTextAfterHidingTheWaitWindowAndLeavesNothingOpen) {
    discoverOne();
    // Taken after discovery, so that calls made there do not enter the comparison below.
    const int opened = calls("TLOpenInterface");
    // Armed only now, or discovery itself could hit the failure. The code -8 is what the box
    // spells out as GC_ERR_TIMEOUT.
    producer.failCall(GetParam().call, -8);
    dlg->OpenSelectedDevice();

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QString::fromLatin1(GetParam().text) + QStringLiteral(": GC_ERR_TIMEOUT"));
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Error);
    EXPECT_FALSE(boxes.boxes[0].waitWindowVisible);
    EXPECT_TRUE(dlg->cameraWindows().empty());
    EXPECT_EQ(dlg->cameraWindows().lastOpened(), nullptr);
    // One more call holds for all three steps, even when this call is the failing one: a failed
    // step is not retried.
    EXPECT_EQ(calls("TLOpenInterface"), opened + 1);
    EXPECT_EQ(producer.openInterfaces(), GetParam().interfacesLeft);
    EXPECT_EQ(producer.openDevices(), 0u) << "a failed opening closes what it opened";
    EXPECT_TRUE(dlg->isEnabled());
    EXPECT_FALSE(dlg->busy());
}

INSTANTIATE_TEST_SUITE_P(Steps, OpeningFailureTest,
                         ::testing::Values(StepFailure{"TLOpenInterface", "Failed to open interface", 0},
                                           StepFailure{"TLOpenDevice", "Failed to open device", 0},
                                           StepFailure{"TLCloseInterface", "Failed to close interface", 1}),
                         [](const auto& tested) { return std::string(tested.param.call); });

TEST_F(OpeningTest, ADeviceWithoutARecordOnlyStopsThePoll) {
    discoverOne(1); // held exclusively elsewhere: no record
    // Asserted first, because the stopped timer below proves nothing unless it was running.
    ASSERT_TRUE(dlg->pollTimer().isActive());
    const int opened = calls("TLOpenInterface");
    dlg->OpenSelectedDevice();
    EXPECT_FALSE(dlg->pollTimer().isActive());
    EXPECT_EQ(calls("TLOpenInterface"), opened);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(OpeningTest, AWindowWhoseNodeMapsDoNotLoadIsDiscardedAndClosesTheDevice) {
    discoverOne();
    dlg->OpenSelectedDevice(); // the scripted device serves no description
    ASSERT_EQ(boxes.boxes.size(), 1u) << "the node maps' failure is shown";
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Error"));
    EXPECT_TRUE(dlg->cameraWindows().empty());
    EXPECT_EQ(dlg->cameraWindows().lastOpened(), nullptr);
    // The two counts are compared with each other, not with a fixed number, so an opening made by
    // discovery does not upset the check.
    EXPECT_EQ(calls("DevClose"), calls("TLOpenDevice"));
    EXPECT_EQ(producer.openDevices(), 0u);
    EXPECT_EQ(CVideoWindow::findByTitle(QStringLiteral("V::A::MAC000000000001 [Video stream 0]")), nullptr);
}

// A slow device: every register read takes 100 ms, so its 16 KiB description (32 pieces) would hold the
// opening for over 3 s. The wait window offers Cancel; pressed 200 ms into the description it ends the
// opening after the piece at work, closes the device, shows no box and leaves the main window usable.
TEST_F(OpeningTest, CancelOnTheWaitWindowEndsASlowDescriptionReadAtOnce) {
    discoverOne();
    FakeDevice& slow = producer.interfaces[0].devices[0];
    slow.url = "local:cam.xml;10000;4000";
    slow.registers.setText(0x10000, "<RegisterDescription/>", 0x4000);
    const auto piecesRead = [&] {
        std::size_t pieces = 0;
        for (const FakeProducer::DataCall& call : producer.dataCalls())
            pieces += call.call == "GCReadData" && call.address >= 0x10000 ? 1 : 0;
        return pieces;
    };
    bool offered = false;
    std::chrono::steady_clock::time_point cancelledAt;
    std::size_t piecesAtCancel = 0;
    producer.onCall = [&](const std::string& call) {
        if (call != "GCReadData")
            return;
        if (piecesAtCancel == 0 && piecesRead() == 2) { // 200 ms into the description
            piecesAtCancel = 2;
            runOnGuiThread([&] {
                CWaitDlg* wait = CWaitDlg::current();
                auto* cancel = wait != nullptr ? wait->findChild<QPushButton*>(QStringLiteral("2")) : nullptr;
                offered =
                    cancel != nullptr && cancel->isVisible() && cancel->text() == QStringLiteral("Cancel");
                cancelledAt = std::chrono::steady_clock::now();
                if (cancel != nullptr)
                    cancel->click();
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };

    dlg->OpenSelectedDevice();
    const auto ended = std::chrono::steady_clock::now();
    producer.onCall = nullptr;

    ASSERT_NE(piecesAtCancel, 0u) << "the description was not read";
    EXPECT_TRUE(offered) << "the wait window showed no Cancel button";
    EXPECT_LT(ended - cancelledAt, std::chrono::milliseconds(500)) << "the opening went on after Cancel";
    EXPECT_LE(piecesRead(), piecesAtCancel + 1) << "pieces were read after Cancel";
    EXPECT_TRUE(boxes.boxes.empty()) << "a cancelled opening says nothing";
    EXPECT_TRUE(dlg->cameraWindows().empty());
    EXPECT_EQ(producer.openDevices(), 0u) << "the device is closed again";
    EXPECT_EQ(CWaitDlg::current(), nullptr);
    EXPECT_TRUE(dlg->isEnabled());
    EXPECT_FALSE(dlg->busy());

    // The main window is usable and the Cancel is spent: asked again, the opening reads the description
    // whole (which this fake cannot load: that is said).
    const std::size_t before = piecesRead();
    dlg->OpenSelectedDevice();
    EXPECT_EQ(piecesRead() - before, 0x4000u / 512u);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(OpeningTest, TitleNamesVendorModelMacAndStreamOrElseIsUnnamed) {
    discoverOne();
    GcHandle interfaceHandle = 0;
    ASSERT_EQ(producer.TLOpenInterface(FakeProducer::kProducerHandle, "G\\lo", interfaceHandle), kGcSuccess);
    GcHandle device = 0;
    ASSERT_EQ(producer.TLOpenDevice(interfaceHandle, "V::A::MAC000000000001", 1, device), kGcSuccess);
    producer.TLCloseInterface(interfaceHandle);
    {
        const CVideoWindow camera(producer, boxes, dlg->cameraWindows(), FakeProducer::kProducerHandle,
                                  device, 3);
        EXPECT_EQ(camera.BuildWindowTitle(3),
                  QStringLiteral("Camsim::Test Camera::MAC0011223344AA [Video stream 3]"));
        producer.failCall("DevGetInfo", -8);
        EXPECT_EQ(camera.BuildWindowTitle(0), QStringLiteral("Unnamed Device"));
    }
    EXPECT_EQ(producer.openDevices(), 0u) << "the only window on the device closed it";
}

} // namespace
} // namespace varda::testing
