// The wait window and its scope: the parent disabled while it lives, the bar stepped by the animation.
#include "ui/wait_dlg.h"
#include "ui/wait_scope.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace varda {
namespace {

TEST(WaitScopeTest, ShowsTheWindowOverADisabledParentAndUndoesItAll) {
    QWidget parent;
    parent.show();
    {
        const WaitScope scope(QStringLiteral("Searching for connected devices..."), &parent);
        CWaitDlg* window = scope.window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(CWaitDlg::current(), window);
        EXPECT_FALSE(parent.isEnabled());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Please wait..."));
        const auto* text = window->findChild<QLabel*>(QStringLiteral("1082"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), QStringLiteral("Searching for connected devices..."));
        const auto* bar = window->findChild<QProgressBar*>(QStringLiteral("1065"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), 10);
        EXPECT_EQ(bar->value(), 1);
    }
    EXPECT_TRUE(parent.isEnabled());
    EXPECT_EQ(CWaitDlg::current(), nullptr);
}

// Cancel only where offered; there the window takes the input alone, and Cancel, Escape or the close box
// stop the scope's token.
struct CancelCase {
    const char* name;
    WaitScope::Cancel offered;
    void (*press)(CWaitDlg&);
    bool stops;
};

class WaitScopeCancel : public ::testing::TestWithParam<CancelCase> {};

TEST_P(WaitScopeCancel, StopsTheTokenOnlyWhereOffered) {
    QWidget parent;
    parent.show();
    const WaitScope scope(QStringLiteral("Opening device..."), &parent, GetParam().offered);
    CWaitDlg& window = *scope.window();
    const auto* cancel = window.findChild<QPushButton*>(QStringLiteral("2"));
    ASSERT_NE(cancel, nullptr);
    const bool offered = GetParam().offered == WaitScope::Cancel::Offered;
    EXPECT_EQ(cancel->isVisible(), offered);
    EXPECT_EQ(window.windowModality(), offered ? Qt::ApplicationModal : Qt::NonModal);
    GetParam().press(window);
    EXPECT_EQ(scope.cancelled(), GetParam().stops);
    EXPECT_EQ(scope.cancelToken().stop_requested(), GetParam().stops);
    EXPECT_TRUE(window.isVisible()) << "the work, not the user, ends the window";
}

INSTANTIATE_TEST_SUITE_P(
    Presses, WaitScopeCancel,
    ::testing::Values(
        CancelCase{"CancelButton", WaitScope::Cancel::Offered,
                   [](CWaitDlg& w) { w.findChild<QPushButton*>(QStringLiteral("2"))->click(); }, true},
        CancelCase{"Escape", WaitScope::Cancel::Offered,
                   [](CWaitDlg& w) { QTest::keyClick(&w, Qt::Key_Escape); }, true},
        CancelCase{"CloseBox", WaitScope::Cancel::Offered, [](CWaitDlg& w) { w.reject(); }, true},
        CancelCase{"EscapeWithoutCancel", WaitScope::Cancel::NotOffered,
                   [](CWaitDlg& w) { QTest::keyClick(&w, Qt::Key_Escape); }, false}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(WaitScopeTest, StepsThroughTwoToTenThenWrapsEveryHundredMilliseconds) {
    QWidget parent;
    const WaitScope scope(QStringLiteral("Opening device..."), &parent);
    std::vector<int> positions;
    QObject::connect(scope.window(), &CWaitDlg::positionReceived,
                     [&positions](int p) { positions.push_back(p); });
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(QTest::qWaitFor([&positions] { return positions.size() >= 13; }, 10000));
    // Thirteen pauses of 100 ms each cannot be over sooner.
    EXPECT_GE(clock.elapsed(), 1200);
    const std::vector<int> expected{2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1, 2, 3};
    EXPECT_EQ(std::vector<int>(positions.begin(), positions.begin() + 13), expected);
    EXPECT_EQ(scope.window()->position(), positions.back());
}

TEST(WaitScopeTest, HideCurrentHidesTheLatestWaitWindow) {
    QWidget parent;
    const WaitScope scope(QStringLiteral("Opening device..."), &parent);
    ASSERT_TRUE(scope.window()->isVisible());
    CWaitDlg::hideCurrent();
    EXPECT_FALSE(scope.window()->isVisible());
}

} // namespace
} // namespace varda
