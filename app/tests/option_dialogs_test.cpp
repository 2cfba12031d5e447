// The option dialogs offscreen: their numbered controls, ranges and range messages, the up-down
// controls, digits-only fields, and the values each returns on "OK" and "Cancel".
#include "camera/options/buffer_size_dlg.h"
#include "camera/options/image_timeout_dlg.h"
#include "camera/options/maximum_fps_dlg.h"
#include "camera/options/multicast_dlg.h"
#include "camera/options/number_field.h"
#include "camera/options/open_video_stream_dlg.h"
#include "support/recording_message_boxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace varda::testing {
namespace {

// A missing control throws and does not return null, so callers can use the reference at once and
// the test fails with the id in its message.
template <typename T>
T& control(QWidget& dialog, const char* id) {
    // Both the type and the object name have to match, so a number that belongs to another kind of
    // control is not found either.
    T* found = dialog.findChild<T*>(QString::fromLatin1(id));
    if (!found)
        throw std::runtime_error(std::string("no control ") + id);
    return *found;
}

// The comparison uses the button's whole text, including any "&" that marks a shortcut key, and
// the first match wins.
QPushButton& button(QDialog& dialog, const char* text) {
    for (QPushButton* candidate : dialog.findChildren<QPushButton*>())
        if (candidate->text() == QString::fromLatin1(text))
            return *candidate;
    throw std::runtime_error(std::string("no button ") + text);
}

// The text is sent as key presses and not set directly, so it passes through the field's own
// filtering just as a user's typing does. Characters the field refuses simply do not arrive.
void typeInto(QLineEdit& edit, const QString& text) {
    edit.clear();
    QTest::keyClicks(&edit, text);
}

// The three dialogs that ask for one number in a range, made the way the camera window makes them.
struct RangeCase {
    // One row describes one dialog: its control numbers, its texts and its range. The two
    // functions at the end hide the dialog's class, which lets dialogs of different classes share
    // a table and the same tests.
    const char* name;
    const char* id;
    const char* caption;
    const char* editId;
    const char* updownId;
    const char* unit;
    std::uint32_t initial;
    std::uint32_t minimum;
    std::uint32_t maximum;
    std::function<std::unique_ptr<QDialog>(MessageBoxes&, std::uint32_t)> make;
    // This reads the value the dialog holds after it was closed. It must be given a dialog that
    // came from the same row's make, because it casts to that row's class without a check.
    std::function<std::uint32_t(const QDialog&)> confirmed;
};

// Result is the member function that returns the dialog's value. As a template argument it needs
// no capture in the lambda below. The range ends are read from the dialog's own constants, so
// these tests follow a changed range and check that the dialog keeps to it, not what its numbers
// are.
template <typename Dialog, auto Result>
RangeCase numberCase(const char* name, const char* id, const char* caption, const char* editId,
                     const char* updownId, const char* unit, std::uint32_t initial) {
    return {name,
            id,
            caption,
            editId,
            updownId,
            unit,
            initial,
            Dialog::kMinimum,
            Dialog::kMaximum,
            [](MessageBoxes& boxes, std::uint32_t value) -> std::unique_ptr<QDialog> {
                // The timeout dialog takes one more argument, its ON switch. It is passed as true
                // because the number field is disabled while the switch is off, and the shared
                // tests type into that field. The branch has to be decided at compile time, since
                // neither constructor call would fit the other classes.
                if constexpr (std::is_same_v<Dialog, CImageTimeoutDlg>)
                    return std::make_unique<Dialog>(boxes, nullptr, value, true);
                else
                    return std::make_unique<Dialog>(boxes, nullptr, value);
            },
            [](const QDialog& dialog) { return (static_cast<const Dialog&>(dialog).*Result)(); }};
}

// The shared checks for a dialog that asks for one number. Each test gets a fresh dialog that is
// already shown with the row's initial value.
class RangeDialogTest : public ::testing::TestWithParam<RangeCase> {
protected:
    void SetUp() override {
        dialog_ = GetParam().make(boxes_, GetParam().initial);
        dialog_->show();
    }
    // The controls are looked up again on each call, so a test works on what the dialog holds at
    // that moment.
    QLineEdit& edit() { return control<QLineEdit>(*dialog_, GetParam().editId); }
    UpDownControl& upDown() { return control<UpDownControl>(*dialog_, GetParam().updownId); }
    // Types text, presses "OK" and tells whether the dialog closed accepted.
    bool okWith(const QString& text) {
        // The old text is replaced before OK is pressed, so calls can follow one another on a
        // dialog that has stayed open.
        typeInto(edit(), text);
        button(*dialog_, "OK").click();
        // Both conditions are needed: the result tells that the value was accepted, and the hidden
        // window tells that the dialog really closed. A refused number has to fail this and leave
        // the dialog on the screen.
        return dialog_->result() == QDialog::Accepted && !dialog_->isVisible();
    }

    // boxes_ is declared before dialog_, so the dialog, which reports through it, is destroyed
    // first.
    RecordingMessageBoxes boxes_;
    std::unique_ptr<QDialog> dialog_;
};

TEST_P(RangeDialogTest, ShowsItsNumberedControlsAndTheValueItWasGiven) {
    EXPECT_EQ(dialog_->objectName(), GetParam().id);
    EXPECT_EQ(dialog_->windowTitle(), GetParam().caption);
    EXPECT_EQ(edit().text(), QString::number(GetParam().initial));
    EXPECT_EQ(upDown().minimum(), GetParam().minimum);
    EXPECT_EQ(upDown().maximum(), GetParam().maximum);
    // The unit's label is searched by its text alone, so it may stand anywhere in the dialog.
    bool unitShown = false;
    for (QLabel* label : dialog_->findChildren<QLabel*>())
        unitShown = unitShown || label->text() == GetParam().unit;
    EXPECT_TRUE(unitShown) << GetParam().unit;
    // button() throws when it finds nothing, so this line checks that a Cancel button exists
    // without pressing it.
    EXPECT_NO_THROW(button(*dialog_, "Cancel"));
}

// Both ends belong to the range. The dialog is shown again in between because the first OK closed
// it, and the second value has to replace the first.
TEST_P(RangeDialogTest, AcceptsTheEndsOfTheRange) {
    ASSERT_TRUE(okWith(QString::number(GetParam().maximum)));
    EXPECT_EQ(GetParam().confirmed(*dialog_), GetParam().maximum);
    dialog_->show();
    ASSERT_TRUE(okWith(QString::number(GetParam().minimum)));
    EXPECT_EQ(GetParam().confirmed(*dialog_), GetParam().minimum);
    EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_P(RangeDialogTest, RefusesNumbersOutsideTheRangeAndStaysOpen) {
    const QString expected = QStringLiteral("Please enter an integer between %1 and %2.")
                                 .arg(GetParam().minimum)
                                 .arg(GetParam().maximum);
    // The neighbours of the range are worked out in 64 bits, so adding 1 to the maximum cannot
    // wrap around to 0. 4294967295 is the largest 32-bit number: it is still read as a number and
    // so gets the range message.
    for (const std::uint64_t refused : {std::uint64_t{0}, std::uint64_t{GetParam().minimum} - 1,
                                        std::uint64_t{GetParam().maximum} + 1, std::uint64_t{4294967295}}) {
        // A fixed candidate such as 0 may be allowed by a dialog whose range reaches that far, and
        // it is left out for that dialog.
        if (refused >= GetParam().minimum && refused <= GetParam().maximum)
            continue;
        // The record is emptied before each attempt, so the count of 1 below belongs to this
        // number alone.
        boxes_.boxes.clear();
        EXPECT_FALSE(okWith(QString::number(refused))) << refused;
        ASSERT_EQ(boxes_.boxes.size(), 1u) << refused;
        EXPECT_EQ(boxes_.boxes[0].text, expected);
        EXPECT_EQ(boxes_.boxes[0].icon, BoxIcon::Warning);
        EXPECT_EQ(boxes_.boxes[0].caption, "Varda-Software");
    }
    // Nothing, or more than 32 bits, is no number at all.
    for (const char* none : {"", "9999999999"}) {
        // 9999999999 is made of digits but does not fit into 32 bits, so it gets the same message
        // as an empty field and not the range message.
        boxes_.boxes.clear();
        EXPECT_FALSE(okWith(QString::fromLatin1(none))) << none;
        ASSERT_EQ(boxes_.boxes.size(), 1u) << none;
        EXPECT_EQ(boxes_.boxes[0].text, "Please enter a positive integer.");
    }
    // None of the refused texts may have reached the stored value, which is still the one the
    // dialog was made with.
    EXPECT_EQ(GetParam().confirmed(*dialog_), GetParam().initial);
}

// The typed maximum is a valid number, so only Cancel can be the reason that the stored value does
// not change.
TEST_P(RangeDialogTest, CancelKeepsTheValueItWasGiven) {
    typeInto(edit(), QString::number(GetParam().maximum));
    button(*dialog_, "Cancel").click();
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
    EXPECT_EQ(GetParam().confirmed(*dialog_), GetParam().initial);
}

// The letter, the signs and the space are dropped one by one as they are typed, and the digits
// around them close up to 123456.
TEST_P(RangeDialogTest, TakesDigitsOnly) {
    typeInto(edit(), "1a2-3 4.5,6");
    EXPECT_EQ(edit().text(), "123456");
}

// The arrows and the Up and Down keys in the field have to step alike. At each end one step too
// many leaves the number as it is and does not wrap to the other end.
TEST_P(RangeDialogTest, UpDownStepsWithinTheRangeAndWritesPlainDigits) {
    typeInto(edit(), QString::number(GetParam().maximum - 1));
    upDown().upArrow().click();
    EXPECT_EQ(edit().text(), QString::number(GetParam().maximum));
    upDown().upArrow().click();
    EXPECT_EQ(edit().text(), QString::number(GetParam().maximum)) << "stepped past the end";
    QTest::keyClick(&edit(), Qt::Key_Down);
    EXPECT_EQ(edit().text(), QString::number(GetParam().maximum - 1));

    typeInto(edit(), QString::number(GetParam().minimum));
    upDown().downArrow().click();
    EXPECT_EQ(edit().text(), QString::number(GetParam().minimum));
    QTest::keyClick(&edit(), Qt::Key_Up);
    EXPECT_EQ(edit().text(), QString::number(GetParam().minimum + 1));

    // A number beyond the range steps from the nearest end.
    typeInto(edit(), "4000000000");
    // 4000000000 still fits into 32 bits but is above the range. It counts as the maximum before
    // the step is taken, so one step down gives the maximum less 1.
    upDown().downArrow().click();
    EXPECT_EQ(edit().text(), QString::number(GetParam().maximum - 1));
}

// Each row pairs a dialog class with the function that returns its value. The class given twice
// has to be the same, because the value is read after a cast to it.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, RangeDialogTest,
    ::testing::Values(
        numberCase<CImageTimeoutDlg, &CImageTimeoutDlg::timeoutMs>("ImageTimeout", "139", "Image Timeout",
                                                                   "1015", "1016", "ms", 5000),
        numberCase<CBufferSizeDlg, &CBufferSizeDlg::megabytes>("BufferSize", "140", "Image Buffer Size",
                                                               "1017", "1018", "MB", 50),
        numberCase<CMaximumFPSDlg, &CMaximumFPSDlg::framesPerSecond>("MaximumFps", "169", "Max. Frame Rate",
                                                                     "1077", "1078", "FPS", 30)),
    [](const ::testing::TestParamInfo<RangeCase>& range) { return std::string(range.param.name); });

// The dialog is made with the switch off, so the number and its arrows start disabled. Ticking the
// box enables both at once, yet Cancel drops that change and the dialog still reports off and
// 7000.
TEST(ImageTimeoutDlgTest, OnEnablesTheNumberAndCancelKeepsItAsItWas) {
    RecordingMessageBoxes boxes;
    CImageTimeoutDlg dialog(boxes, nullptr, 7000, false);
    dialog.show();
    QCheckBox& on = control<QCheckBox>(dialog, "1043");
    EXPECT_EQ(on.text(), "ON");
    EXPECT_FALSE(on.isChecked());
    EXPECT_FALSE(control<QLineEdit>(dialog, "1015").isEnabled());
    EXPECT_FALSE(control<UpDownControl>(dialog, "1016").isEnabled());

    QTest::mouseClick(&on, Qt::LeftButton);
    EXPECT_TRUE(control<QLineEdit>(dialog, "1015").isEnabled());
    EXPECT_TRUE(control<UpDownControl>(dialog, "1016").isEnabled());
    button(dialog, "Cancel").click();
    EXPECT_FALSE(dialog.timeoutOn());
    EXPECT_EQ(dialog.timeoutMs(), 7000u);
}

// The number is typed before ON is cleared, because a disabled field takes no typing. OK then has
// to store 800 although the field is disabled, so the number is there when the timeout is switched
// on again.
TEST(ImageTimeoutDlgTest, OkWithOnClearedStillStoresTheNumber) {
    RecordingMessageBoxes boxes;
    CImageTimeoutDlg dialog(boxes, nullptr, 5000, true);
    dialog.show();
    typeInto(control<QLineEdit>(dialog, "1015"), "800");
    QTest::mouseClick(&control<QCheckBox>(dialog, "1043"), Qt::LeftButton);
    EXPECT_FALSE(control<QLineEdit>(dialog, "1015").isEnabled());
    button(dialog, "OK").click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.timeoutOn());
    EXPECT_EQ(dialog.timeoutMs(), 800u);
}

// destination is the address the dialog is opened with, as a number with the first part in the
// highest byte. selected is the list entry expected to be current, and it applies even when the
// list is disabled.
struct DestinationCase {
    const char* name;
    std::uint32_t destination;
    bool multicast;
    const char* selected;
};

class MulticastDlgTest : public ::testing::TestWithParam<DestinationCase> {};

// An address from the list opens the dialog on that group, and OK returns it unchanged. Anything
// else opens on unicast with the list disabled at its first entry, and OK then returns 0 and not
// the address that was given.
TEST_P(MulticastDlgTest, OpensOnTheDevicesDestinationAndOkReturnsIt) {
    CMulticastDlg dialog(nullptr, GetParam().destination);
    dialog.show();
    EXPECT_EQ(dialog.objectName(), "155");
    EXPECT_EQ(dialog.windowTitle(), "Multicasting Configuration");
    QRadioButton& unicast = control<QRadioButton>(dialog, "1050");
    QRadioButton& multicast = control<QRadioButton>(dialog, "1051");
    QComboBox& groups = control<QComboBox>(dialog, "1052");
    EXPECT_EQ(unicast.text(), "&Unicast address");
    EXPECT_EQ(multicast.text(), "&Multicast group");
    ASSERT_EQ(groups.count(), 15);
    EXPECT_EQ(groups.itemText(0), "224.0.5.1");
    EXPECT_EQ(groups.itemText(14), "224.0.5.15");

    EXPECT_EQ(multicast.isChecked(), GetParam().multicast);
    EXPECT_EQ(unicast.isChecked(), !GetParam().multicast);
    EXPECT_EQ(groups.isEnabled(), GetParam().multicast);
    EXPECT_EQ(groups.currentText(), GetParam().selected);
    button(dialog, "OK").click();
    EXPECT_EQ(dialog.destination(), GetParam().multicast ? GetParam().destination : 0u);
}

INSTANTIATE_TEST_SUITE_P(Destinations, MulticastDlgTest,
                         ::testing::Values(DestinationCase{"Group7", 0xE0000507, true, "224.0.5.7"},
                                           DestinationCase{"Group15", 0xE000050F, true, "224.0.5.15"},
                                           DestinationCase{"Unicast", 0, false, "224.0.5.1"},
                                           DestinationCase{"HostAddress", 0xC0A80A05, false, "224.0.5.1"},
                                           DestinationCase{"OtherGroup", 0xE0000510, false, "224.0.5.1"},
                                           DestinationCase{"ByteOrderSwapped", 0x070500E0, false,
                                                           "224.0.5.1"}),
                         [](const ::testing::TestParamInfo<DestinationCase>& destination) {
                             return std::string(destination.param.name);
                         });

// A click on the button's round indicator, at its left end: the rest of a wide button is not the button.
void clickIndicator(QRadioButton& radio) {
    QTest::mouseClick(&radio, Qt::LeftButton, {}, QPoint(6, radio.height() / 2));
}

// Three dialogs follow one another: one goes from unicast to a group, one goes from a group back
// to unicast, and one makes the second change but is cancelled.
TEST(MulticastDlgRadioTest, TheRadioButtonsEnableTheListAndChooseTheResult) {
    CMulticastDlg dialog(nullptr, 0);
    dialog.show();
    QComboBox& groups = control<QComboBox>(dialog, "1052");
    clickIndicator(control<QRadioButton>(dialog, "1051"));
    EXPECT_TRUE(groups.isEnabled());
    groups.setCurrentIndex(2);
    button(dialog, "OK").click();
    EXPECT_EQ(dialog.destination(), 0xE0000503u);

    CMulticastDlg back(nullptr, 0xE0000503);
    back.show();
    clickIndicator(control<QRadioButton>(back, "1050"));
    EXPECT_FALSE(control<QComboBox>(back, "1052").isEnabled());
    button(back, "OK").click();
    EXPECT_EQ(back.destination(), 0u);

    // The radio button was changed to unicast before Cancel, so a result of 0 would mean that the
    // change had been kept. The address given at the start has to come back.
    CMulticastDlg cancelled(nullptr, 0xE0000503);
    cancelled.show();
    clickIndicator(control<QRadioButton>(cancelled, "1050"));
    button(cancelled, "Cancel").click();
    EXPECT_EQ(cancelled.destination(), 0xE0000503u);
}

// Channels count from 0, so the highest one is the number of streams less 1. The field is
// read-only, which leaves the arrows as the way to change it and keeps a channel the device does
// not have from being entered.
TEST(OpenVideoStreamDlgTest, OffersTheDevicesChannelsThroughTheUpDownOnly) {
    COpenVideoStreamDlg dialog(nullptr, 4);
    dialog.show();
    EXPECT_EQ(dialog.objectName(), "170");
    EXPECT_EQ(dialog.windowTitle(), "Open Video Stream");
    QLineEdit& edit = control<QLineEdit>(dialog, "1079");
    UpDownControl& upDown = control<UpDownControl>(dialog, "1080");
    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_EQ(edit.text(), "0");
    // The typed 7 has to be ignored, as the field still shows 0 afterwards.
    QTest::keyClicks(&edit, "7");
    EXPECT_EQ(edit.text(), "0");
    // Five steps up from 0 go 1, 2, 3 and then stay at 3. The single step down after that gives
    // the 2 that OK returns.
    for (int i = 0; i < 5; ++i)
        upDown.upArrow().click();
    EXPECT_EQ(edit.text(), "3") << "a device with 4 streams offers channels 0 to 3 only";
    upDown.downArrow().click();
    button(dialog, "OK").click();
    EXPECT_EQ(dialog.channel(), 2u);

    // The step up to 1 is dropped by Cancel, and the channel is the 0 the dialog started with.
    COpenVideoStreamDlg cancelled(nullptr, 4);
    cancelled.show();
    control<UpDownControl>(cancelled, "1080").upArrow().click();
    button(cancelled, "Cancel").click();
    EXPECT_EQ(cancelled.channel(), 0u);

    // With one stream the range is 0 to 0, so the up arrow has nowhere to go.
    COpenVideoStreamDlg single(nullptr, 1);
    single.show();
    control<UpDownControl>(single, "1080").upArrow().click();
    EXPECT_EQ(control<QLineEdit>(single, "1079").text(), "0");
}

} // namespace
} // namespace varda::testing
