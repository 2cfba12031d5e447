// Companion windows (histogram, statistics): one command opens and closes them, the user's close goes
// the same way, and they open centred over the camera window, whole on a screen whose area does not
// start at (0, 0) (this program's offscreen screen stands at 200, 100 and is 800 x 600).
#include "camera/analysis/frame_analysis.h"
#include "camera/analysis/histogram_window.h"
#include "camera/statistics/statistics_window.h"
#include "camera/statistics/statistics_window_link.h"
#include "ui/companion_window.h"
#include "ui/screen_placement.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <deque>
#include <gtest/gtest.h>
#include <vector>

namespace varda {
namespace {

class CompanionWindowTest : public ::testing::Test {
protected:
    CompanionWindowTest() : analysis_([] {}) {
        parent_.setGeometry(300, 200, 660, 500);
        parent_.show();
    }
    static void deleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    CHistogramWindow* makeHistogram() { return new CHistogramWindow(analysis_, &parent_); }

    QWidget parent_;
    FrameAnalysis analysis_;
    std::vector<CHistogramWindow*> closed_; // what the closing step was given, in order
    CompanionWindow<CHistogramWindow> histogram_{[this](CHistogramWindow& window) {
        EXPECT_FALSE(histogram_.open()) << "forgotten first, so that a stale close finds nothing";
        closed_.push_back(&window);
    }};
};

TEST_F(CompanionWindowTest, TheCommandOpensAWindowOfItsOwnAndClosesIt) {
    histogram_.toggle([this] { return makeHistogram(); });
    const QPointer<CHistogramWindow> opened = histogram_.window();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    EXPECT_TRUE(opened->isWindow());
    EXPECT_EQ(opened->parentWidget(), &parent_);
    EXPECT_TRUE(analysis_.histogramOn());

    histogram_.toggle([this] { return makeHistogram(); });
    EXPECT_FALSE(histogram_.open());
    ASSERT_EQ(closed_, std::vector<CHistogramWindow*>{opened.data()});
    ASSERT_FALSE(opened.isNull()) << "deleted from inside its own handler";
    EXPECT_FALSE(opened->isVisible());
    deleteClosed();
    EXPECT_TRUE(opened.isNull()) << "deleted once control is back in the event loop";
    EXPECT_FALSE(analysis_.histogramOn());
}

// The user's close goes the command's way; a close that comes late from a window already closed by the
// command leaves the window opened since then alone.
TEST_F(CompanionWindowTest, TheUsersCloseClosesItAndAStaleOneClosesNothing) {
    histogram_.toggle([this] { return makeHistogram(); });
    CHistogramWindow* first = histogram_.window();
    ASSERT_NE(first, nullptr);
    first->reject();
    EXPECT_FALSE(histogram_.open());
    EXPECT_EQ(closed_.size(), 1u);

    histogram_.toggle([this] { return makeHistogram(); });
    CHistogramWindow* second = histogram_.window();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    Q_EMIT first->cancelled(); // still waiting for its deletion
    EXPECT_EQ(histogram_.window(), second) << "a stale close closed the window opened after it";
    EXPECT_EQ(closed_.size(), 1u);
    deleteClosed();
}

TEST_F(CompanionWindowTest, GoingAwayDeletesTheOpenWindowAndTheClosedOnes) {
    histogram_.toggle([this] { return makeHistogram(); });
    const QPointer<CHistogramWindow> closed = histogram_.window();
    histogram_.close();
    histogram_.toggle([this] { return makeHistogram(); });
    const QPointer<CHistogramWindow> open = histogram_.window();
    histogram_.deleteNow();
    EXPECT_TRUE(closed.isNull());
    EXPECT_TRUE(open.isNull());
    EXPECT_EQ(closed_.size(), 1u) << "only the command closes through the closing step";
}

// Where the camera window stands on the screen (whose area is 200, 100 to 999, 699), and where a
// companion of 560 x 480 must then stand.
struct PlacementCase {
    const char* name;
    QRect parent;
    QPoint expectedTopLeft;
};

class CompanionPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(CompanionPlacementTest, OpensCentredOverItsParentAndWholeOnTheScreen) {
    const PlacementCase& placement = GetParam();
    QWidget parent;
    parent.setGeometry(placement.parent);
    parent.show();
    FrameAnalysis analysis([] {});
    CompanionWindow<CHistogramWindow> histogram;
    histogram.toggle([&] { return new CHistogramWindow(analysis, &parent); });
    ASSERT_NE(histogram.window(), nullptr);
    QCoreApplication::processEvents();
    const QRect available = histogram.window()->screen()->availableGeometry();
    ASSERT_EQ(available, QRect(200, 100, 800, 600)) << "the program's screen is not the fake one";
    const QRect frame = histogram.window()->frameGeometry();
    EXPECT_TRUE(available.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_EQ(frame.topLeft(), placement.expectedTopLeft)
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
}

INSTANTIATE_TEST_SUITE_P(
    CameraWindows, CompanionPlacementTest,
    ::testing::Values(
        // Room around it: centred.
        PlacementCase{"InTheMiddle", QRect(300, 200, 660, 500), QPoint(350, 210)},
        // A short camera window at the top of the screen: centred, its top would be 140 above it.
        PlacementCase{"ShortAtTheTop", QRect(200, 100, 660, 200), QPoint(250, 100)},
        // At the bottom right, partly off the screen: moved back onto it (its frame is 564 x 484 with
        // the offscreen platform's borders of 2).
        PlacementCase{"OffTheBottomRight", QRect(800, 600, 660, 500), QPoint(436, 216)}),
    [](const auto& tested) { return std::string(tested.param.name); });

// The statistics window places itself the same way: whole on the screen from a camera window at its top.
TEST(StatisticsPlacementTest, OpensWholeOnTheScreenFromAShortCameraWindowAtItsTop) {
    QWidget parent;
    parent.setGeometry(200, 100, 660, 150);
    parent.show();
    std::deque<StatisticsRecord> records;
    for (int id = 0; id < 4; ++id)
        records.emplace_back("Statistic_" + std::to_string(id), id);
    StatisticsWindowLink link;
    CStatisticsWindow window(records, link, &parent);
    window.setWindowFlag(Qt::Window);
    window.show();
    QCoreApplication::processEvents();
    const QRect available = window.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window.frameGeometry()))
        << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " min "
        << window.minimumSize().height();
    EXPECT_GE(window.frameGeometry().top(), available.top()) << "its title bar is above the screen";
}

} // namespace
} // namespace varda
