// The multi-snapshot dialog: its controls, the state it shows when opened, and what "start", "stop" and
// Cancel hand to the camera window.
#include "camera/snapshots/multi_snap_dlg.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace varda {
namespace {

class RecordingMultiSnapHost final : public MultiSnapHost {
public:
    void applyMultiSnapState(const MultiSnapState& state) override { applied.push_back(state); }
    void toggleMultiSnapshot() override { ++toggles; }

    std::vector<MultiSnapState> applied;
    int toggles = 0;
};

class MultiSnapDlgTest : public ::testing::Test {
protected:
    template <typename Control>
    static Control* control(CMultiSnapDlg& dialog, const char* id) {
        auto* found = dialog.findChild<Control*>(QString::fromLatin1(id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    }

    RecordingMultiSnapHost host_;
};

struct OpeningCase {
    const char* name;
    MultiSnapState window;
    bool startEnabled;
    int progress;
    int progressMaximum;
};

class MultiSnapOpeningTest : public MultiSnapDlgTest, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(MultiSnapOpeningTest, ShowsTheWindowsState) {
    const OpeningCase& param = GetParam();
    CMultiSnapDlg dialog(param.window, host_, nullptr);
    EXPECT_EQ(dialog.objectName(), "199");
    EXPECT_EQ(dialog.windowTitle(), "Multi snapshot");
    EXPECT_FALSE(dialog.isModal());
    EXPECT_EQ(control<QPushButton>(dialog, "1421")->isEnabled(), param.startEnabled);
    EXPECT_EQ(control<QPushButton>(dialog, "1422")->isEnabled(), !param.startEnabled);
    EXPECT_EQ(control<QPushButton>(dialog, "1424")->text(), "...");
    EXPECT_EQ(control<QLineEdit>(dialog, "1420")->text(), QString::number(param.window.frameCount));
    EXPECT_EQ(control<QLineEdit>(dialog, "1423")->text(), QString::fromStdString(param.window.targetPath));
    QProgressBar* progress = control<QProgressBar>(dialog, "1425");
    EXPECT_EQ(progress->minimum(), 1);
    EXPECT_EQ(progress->maximum(), param.progressMaximum);
    EXPECT_EQ(progress->value(), param.progress);
}

INSTANTIATE_TEST_SUITE_P(
    States, MultiSnapOpeningTest,
    ::testing::Values(OpeningCase{"Idle", MultiSnapState{false, "/img/run.bmp", 300, 3}, true, 0, 300},
                      OpeningCase{"Running", MultiSnapState{true, "/img/run.bmp", 20, 7}, false, 7, 20},
                      // The bar's range ends at the count as a 16-bit number.
                      OpeningCase{"HugeCount", MultiSnapState{true, "/img/big.tif", 70000, 2}, false, 2,
                                  4464}),
    [](const ::testing::TestParamInfo<OpeningCase>& opening) { return std::string(opening.param.name); });

TEST_F(MultiSnapDlgTest, StartHandsTheRunToTheWindowAndClosesTheDialog) {
    CMultiSnapDlg dialog(MultiSnapState{}, host_, nullptr);
    control<QLineEdit>(dialog, "1420")->setText(QStringLiteral("3"));
    control<QLineEdit>(dialog, "1423")->setText(QStringLiteral("/img/run.bmp"));
    QTest::mouseClick(control<QPushButton>(dialog, "1421"), Qt::LeftButton);
    ASSERT_EQ(host_.applied.size(), 1u);
    const MultiSnapState& applied = host_.applied[0];
    EXPECT_TRUE(applied.active);
    EXPECT_EQ(applied.targetPath, "/img/run.bmp");
    EXPECT_EQ(applied.frameCount, 3);
    EXPECT_EQ(applied.index, 0);
    EXPECT_EQ(host_.toggles, 1);
    EXPECT_EQ(control<QProgressBar>(dialog, "1425")->maximum(), 3);
}

TEST_F(MultiSnapDlgTest, StopEndsTheRunAndTheDialogStays) {
    CMultiSnapDlg dialog(MultiSnapState{true, "/img/run.bmp", 10, 4}, host_, nullptr);
    QTest::mouseClick(control<QPushButton>(dialog, "1422"), Qt::LeftButton);
    ASSERT_EQ(host_.applied.size(), 1u);
    EXPECT_FALSE(host_.applied[0].active);
    EXPECT_EQ(host_.applied[0].index, 0);
    EXPECT_EQ(host_.applied[0].frameCount, 10);
    EXPECT_EQ(host_.toggles, 0);
    EXPECT_TRUE(control<QPushButton>(dialog, "1421")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(dialog, "1422")->isEnabled());
}

TEST_F(MultiSnapDlgTest, ProgressAndTheEndOfARunReachTheControls) {
    CMultiSnapDlg dialog(MultiSnapState{true, "/img/run.bmp", 3, 0}, host_, nullptr);
    dialog.setProgress(2);
    EXPECT_EQ(control<QProgressBar>(dialog, "1425")->value(), 2);
    dialog.setState(MultiSnapState{false, "/img/run.bmp", 3, 3});
    EXPECT_EQ(control<QProgressBar>(dialog, "1425")->value(), 3);
    EXPECT_TRUE(control<QPushButton>(dialog, "1421")->isEnabled());
    EXPECT_FALSE(control<QPushButton>(dialog, "1422")->isEnabled());
}

TEST_F(MultiSnapDlgTest, EscapeClosesTheDialogThroughTheWindowAndTheRunGoesOn) {
    CMultiSnapDlg dialog(MultiSnapState{true, "/img/run.bmp", 10, 4}, host_, nullptr);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(host_.toggles, 1);
    EXPECT_TRUE(host_.applied.empty());
}

} // namespace
} // namespace varda
