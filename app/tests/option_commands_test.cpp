// The Options commands over a camera stream of the scripted producer: what each hands to the stream
// and the device when the user confirms, refuses or cancels its dialog.
#include "camera/options/number_field.h"
#include "camera/options/option_commands.h"
#include "support/modal_answer.h"
#include "support/stream_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <functional>
#include <memory>

namespace varda::testing {
namespace {

using R = StreamRegisters;

// Fills a field found by its object name and presses a button. The text is set directly, not
// typed, so the field's key handling plays no part. A missing field ends this helper before the
// press, but not the caller's lambda, which carries on with its next line.
void typeAndPress(QDialog& dialog, const char* edit, const char* text, const char* button) {
    QLineEdit* field = dialog.findChild<QLineEdit*>(QString::fromLatin1(edit));
    ASSERT_NE(field, nullptr) << edit;
    field->setText(QString::fromLatin1(text));
    press(dialog, button);
}

using OptionCommandsTest = StreamTest;

TEST_F(OptionCommandsTest, BufferSizeRecreatesTheStreamWithTheNewBudget) {
    CameraStream& s = prepare();
    // The budget must not be 10 already, or the check after the command would pass without any
    // change.
    ASSERT_NE(s.bufferBudgetMb(), 10u);
    // The answer is arranged before the command runs, because the command returns only once its
    // modal dialog has closed.
    auto watch = whenDialogOpens([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "140");
        typeAndPress(dialog, "1017", "10", "OK");
    });
    runBufferSizeCommand(s, boxes, nullptr);
    EXPECT_EQ(s.bufferBudgetMb(), 10u);
    EXPECT_TRUE(s.hasDataStream());
    // The fixture's 64 x 48 Mono8 frames: budget over payload.
    EXPECT_EQ(s.frameBufferCount(), std::size_t{10} * 1048576 / (64 * 48));
    EXPECT_TRUE(boxTexts().empty()) << boxTexts().front();

    // A different number is typed before "Cancel", so a budget still at 10 shows that the edit was
    // thrown away.
    watch = whenDialogOpens([](QDialog& dialog) { typeAndPress(dialog, "1017", "300", "Cancel"); });
    runBufferSizeCommand(s, boxes, nullptr);
    EXPECT_EQ(s.bufferBudgetMb(), 10u);
}

TEST_F(OptionCommandsTest, MaximumDisplayRateRefusesZeroAndSetsTheInterval) {
    CameraStream& s = prepare();
    // All three attempts go to one dialog: 0 and 10001 are refused and leave it open, and only 60
    // closes it, which lets the command return.
    auto watch = whenDialogOpens([this](QDialog& dialog) {
        typeAndPress(dialog, "1077", "0", "OK");
        EXPECT_TRUE(dialog.isVisible()) << "a rate of 0 closed the dialog";
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "Please enter an integer between 1 and 10000.");
        typeAndPress(dialog, "1077", "10001", "OK");
        EXPECT_TRUE(dialog.isVisible());
        typeAndPress(dialog, "1077", "60", "OK");
    });
    runMaxDisplayRateCommand(s, boxes, nullptr);
    EXPECT_EQ(s.maximumDisplayRate(), 60u);
    // The stream holds the rate as ticks between two displayed frames, by integer division, so a
    // higher rate means a shorter interval.
    EXPECT_EQ(s.displayInterval(), CameraStream::kTicksPerSecond / 60);
}

TEST_F(OptionCommandsTest, ImageTimeoutHandsBothValuesToTheStream) {
    CameraStream& s = prepare();
    auto watch = whenDialogOpens([](QDialog& dialog) {
        // The click toggles the box, so the test relies on a timeout that is off in a fresh
        // stream.
        dialog.findChild<QCheckBox*>("1043")->click();
        typeAndPress(dialog, "1015", "1500", "OK");
    });
    runImageTimeoutCommand(s, boxes, nullptr);
    EXPECT_TRUE(s.timeoutOn());
    EXPECT_EQ(s.imageTimeoutMs(), 1500u);
}

TEST_F(OptionCommandsTest, MulticastOpensOnTheDevicesGroupAndWritesTheChoice) {
    setDeviceRegister(R::kDestination, 0xE0000507);
    CameraStream& s = prepare();
    auto watch = whenDialogOpens([](QDialog& dialog) {
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("1051")->isChecked());
        EXPECT_EQ(dialog.findChild<QComboBox*>("1052")->currentText(), "224.0.5.7");
        dialog.findChild<QComboBox*>("1052")->setCurrentIndex(11);
        press(dialog, "OK");
    });
    runMulticastCommand(s, boxes, nullptr);
    EXPECT_EQ(deviceRegister(R::kDestination), 0xE000050Cu);
    EXPECT_TRUE(s.hasDataStream());

    watch = whenDialogOpens([](QDialog& dialog) {
        dialog.findChild<QRadioButton*>("1050")->click();
        press(dialog, "OK");
    });
    runMulticastCommand(s, boxes, nullptr);
    // Unicast is written as a destination of 0, which replaces the group stored by the first run.
    EXPECT_EQ(deviceRegister(R::kDestination), 0u);
    EXPECT_TRUE(boxTexts().empty()) << boxTexts().front();
}

TEST_F(OptionCommandsTest, MulticastWithoutTheFeatureShowsTheErrorAndNoDialog) {
    serveDeviceDescription("stream_device_minimal.xml");
    CameraStream& s = makeStream();
    bool opened = false;
    auto watch = whenDialogOpens([&opened](QDialog& dialog) {
        // Should a dialog open after all, it is rejected at once, so the test fails on the flag
        // instead of waiting in a modal loop.
        opened = true;
        dialog.reject();
    });
    runMulticastCommand(s, boxes, nullptr);
    EXPECT_FALSE(opened);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Error");
    EXPECT_EQ(boxes.boxes[0].text, "GenICam feature 'GevSCDA' is missing. Please update the XML file.");
}

TEST_F(OptionCommandsTest, StreamChannelComesFromTheUpDown) {
    auto watch = whenDialogOpens([](QDialog& dialog) {
        auto* upDown = dialog.findChild<UpDownControl*>("1080");
        ASSERT_NE(upDown, nullptr);
        // Two streams give channels 0 and 1, so the second and third clicks have no effect and the
        // answer is 1.
        for (int i = 0; i < 3; ++i)
            upDown->upArrow().click();
        press(dialog, "OK");
    });
    EXPECT_EQ(askStreamChannel(nullptr, 2), std::optional<std::uint32_t>(1));
    watch = whenDialogOpens([](QDialog& dialog) { press(dialog, "Cancel"); });
    // A cancelled dialog gives no value, which keeps it apart from a confirmed channel 0.
    EXPECT_EQ(askStreamChannel(nullptr, 2), std::nullopt);
}

} // namespace
} // namespace varda::testing
