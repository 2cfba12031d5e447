// The program's small dialogs (options, progress, message boxes such as "Attention"): a title bar with a
// close box and nothing to minimise or maximise, wide enough for its title.
#include "camera/options/buffer_size_dlg.h"
#include "camera/options/image_timeout_dlg.h"
#include "camera/options/maximum_fps_dlg.h"
#include "camera/options/multicast_dlg.h"
#include "camera/options/open_video_stream_dlg.h"
#include "camera/parameters/parameter_change.h"
#include "config/dev_cfg_export_import_dlg.h"
#include "support/modal_answer.h"
#include "support/recording_message_boxes.h"
#include "ui/dialog_frame.h"
#include "ui/qt_message_boxes.h"
#include "ui/wait_dlg.h"

#include <QApplication>
#include <QMessageBox>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace varda::testing {
namespace {

// Shared by the parameterized test and both message box tests. Call it on a dialog already shown,
// since it compares the actual width with the title's. Its checks are all non-fatal, so a failed
// one still lets a modal callback go on to close its box.
void expectSmallDialogFrame(const QDialog& dialog) {
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << "the window manager adds its default boxes";
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    // windowType() leaves out the hint bits, so this equality holds whichever title bar hints are
    // set.
    EXPECT_EQ(dialog.windowType(), Qt::Dialog);
    EXPECT_GE(dialog.width(), titleBarWidth(dialog.windowTitle()))
        << dialog.windowTitle().toStdString() << " is cut at " << dialog.width() << " pixels";
}

// Holds a factory instead of a finished dialog, so each test builds its own widget while it runs.
// The name becomes the test's suffix, so it must be unique and fit for a test name.
struct DialogCase {
    const char* name;
    // Each lambda returns a unique_ptr to its own dialog class, which converts to the QDialog
    // pointer here.
    std::function<std::unique_ptr<QDialog>(MessageBoxes&)> make;
};

class SmallDialogTest : public ::testing::TestWithParam<DialogCase> {};

TEST_P(SmallDialogTest, HasACloseBoxOnlyAndItsWholeTitle) {
    // Declared before the dialog and so destroyed after it, because some factories hand the dialog
    // a reference to it.
    RecordingMessageBoxes boxes;
    const std::unique_ptr<QDialog> dialog = GetParam().make(boxes);
    dialog->show();
    QApplication::processEvents();
    expectSmallDialogFrame(*dialog);
}

// The last lambda names the tests, for example
// Dialogs/SmallDialogTest.HasACloseBoxOnlyAndItsWholeTitle/BufferSize.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, SmallDialogTest,
    ::testing::Values(
        DialogCase{"BufferSize",
                   [](MessageBoxes& b) { return std::make_unique<CBufferSizeDlg>(b, nullptr, 50); }},
        DialogCase{"MaximumDisplayRate",
                   [](MessageBoxes& b) { return std::make_unique<CMaximumFPSDlg>(b, nullptr, 30); }},
        DialogCase{
            "ImageTimeout",
            [](MessageBoxes& b) { return std::make_unique<CImageTimeoutDlg>(b, nullptr, 5000, false); }},
        DialogCase{"Multicast", [](MessageBoxes&) { return std::make_unique<CMulticastDlg>(nullptr, 0); }},
        DialogCase{"OpenVideoStream",
                   [](MessageBoxes&) { return std::make_unique<COpenVideoStreamDlg>(nullptr, 4); }},
        DialogCase{"ConfigurationProgress",
                   [](MessageBoxes&) {
                       return std::make_unique<CDevCfgExportImportDlg>(
                           nullptr, QStringLiteral("Importing device configuration..."));
                   }},
        DialogCase{"PleaseWait", [](MessageBoxes&) { return std::make_unique<CWaitDlg>(nullptr); }}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(MessageBoxFrame, TheAttentionQuestionHasACloseBoxOnlyAndItsWholeTitle) {
    QtMessageBoxes boxes;
    // Shows that the callback ran; otherwise its frame checks could be skipped unnoticed.
    bool seen = false;
    // Set up before show(), which returns only with the answer; the callback has to inspect and
    // answer the box in the meantime.
    const auto watch = whenDialogOpens([&](QDialog& box) {
        seen = true;
        EXPECT_NE(qobject_cast<QMessageBox*>(&box), nullptr);
        expectSmallDialogFrame(box);
        // The ampersand is part of the button's text, marking its shortcut key.
        press(box, "&No");
    });
    const BoxAnswer answer =
        boxes.show(nullptr, QString::fromLatin1(kStopForParameterText),
                   QString::fromLatin1(kStopForParameterCaption), BoxIcon::Warning, BoxButtons::YesNo);
    EXPECT_TRUE(seen);
    EXPECT_EQ(answer, BoxAnswer::No);
}

// The three-character text needs far less room than the caption, so here the title has to
// determine the width. The callback dismisses the box with reject(), and the answer is not
// checked.
TEST(MessageBoxFrame, AShortTextKeepsALongTitleWhole) {
    QtMessageBoxes boxes;
    const auto watch = whenDialogOpens([](QDialog& box) {
        expectSmallDialogFrame(box);
        box.reject();
    });
    boxes.show(nullptr, QStringLiteral("OK?"), QStringLiteral("A caption much longer than its text is wide"),
               BoxIcon::Information, BoxButtons::Ok);
}

} // namespace
} // namespace varda::testing
