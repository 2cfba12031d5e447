// Opening a device from the tree over the scripted producer: the failures of each step, a device
// without a record, a window whose node maps do not load, and the window's title.
#include "camera/window/video_window.h"
#include "support/shell_fixture.h"

#include <QTreeWidgetItem>

namespace varda::testing {
namespace {

class OpeningTest : public ShellTest {
protected:
    void discoverOne(std::uint32_t privilege = 0) {
        producer.interfaces = {FakeInterface{"G\\lo", {device("V::A::MAC000000000001", privilege)}}};
        window().DiscoverDevices();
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
    const int opened = calls("TLOpenInterface");
    producer.failCall(GetParam().call, -8);
    dlg->OpenSelectedDevice();

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QString::fromLatin1(GetParam().text) + QStringLiteral(": GC_ERR_TIMEOUT"));
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Error);
    EXPECT_FALSE(boxes.boxes[0].waitWindowVisible);
    EXPECT_TRUE(dlg->cameraWindows().empty());
    EXPECT_EQ(dlg->cameraWindows().lastOpened(), nullptr);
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
    EXPECT_EQ(calls("DevClose"), calls("TLOpenDevice"));
    EXPECT_EQ(producer.openDevices(), 0u);
    EXPECT_EQ(CVideoWindow::findByTitle(QStringLiteral("V::A::MAC000000000001 [Video stream 0]")), nullptr);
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
