// The view arithmetic of a camera window: zoom steps and their truncation, fit, actual pixels,
// quarter turns and the pixel readout, on a 640 x 480 image.
#include "camera/window/view_state.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace varda {
namespace {

ViewState view640x480() {
    ViewState view;
    view.initialise(640, 480);
    return view;
}

enum class Step { ZoomIn, ZoomOut, RotateLeft, RotateRight, ActualPixels };

struct StepsCase {
    const char* name;
    std::vector<Step> steps;
    QSize displayed;
    int angle;
    int percent;
};

class ViewStepsTest : public ::testing::TestWithParam<StepsCase> {};

TEST_P(ViewStepsTest, GivesTheDisplayedSizeAngleAndPercentage) {
    ViewState view = view640x480();
    for (const Step step : GetParam().steps) {
        switch (step) {
        case Step::ZoomIn:
            view.zoomIn();
            break;
        case Step::ZoomOut:
            view.zoomOut();
            break;
        case Step::RotateLeft:
            view.rotateLeft();
            break;
        case Step::RotateRight:
            view.rotateRight();
            break;
        case Step::ActualPixels:
            view.actualPixels();
            break;
        }
    }
    EXPECT_EQ(QSize(view.displayedWidth(), view.displayedHeight()), GetParam().displayed);
    EXPECT_EQ(view.angle(), GetParam().angle);
    EXPECT_EQ(view.zoomPercent(), GetParam().percent);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ViewStepsTest,
    ::testing::Values(
        StepsCase{"Initial", {}, QSize(640, 480), 0, 100},
        StepsCase{"ZoomInOnce", {Step::ZoomIn}, QSize(704, 528), 0, 110},
        // 581.81 and 436.36, truncated; 581 x 100 / 640 = 90.78, truncated
        StepsCase{"ZoomOutOnce", {Step::ZoomOut}, QSize(581, 436), 0, 90},
        // each step truncates: 704 / 1.1 = 640, but 581 x 1.1 = 639.1
        StepsCase{"ZoomOutThenIn", {Step::ZoomOut, Step::ZoomIn}, QSize(639, 479), 0, 99},
        StepsCase{"RightTurnExchangesTheSize", {Step::RotateRight}, QSize(480, 640), 90, 75},
        StepsCase{"LeftTurnIsNegative", {Step::RotateLeft}, QSize(480, 640), -90, 75},
        StepsCase{"ThreeLeftTurns",
                  {Step::RotateLeft, Step::RotateLeft, Step::RotateLeft},
                  QSize(480, 640),
                  -270,
                  75},
        StepsCase{"FourLeftTurnsReturnToZero",
                  {Step::RotateLeft, Step::RotateLeft, Step::RotateLeft, Step::RotateLeft},
                  QSize(640, 480),
                  0,
                  100},
        StepsCase{"FourRightTurnsReturnToZero",
                  {Step::RotateRight, Step::RotateRight, Step::RotateRight, Step::RotateRight},
                  QSize(640, 480),
                  0,
                  100},
        StepsCase{"ActualPixelsAtAQuarterTurn",
                  {Step::ZoomIn, Step::RotateRight, Step::ActualPixels},
                  QSize(480, 640),
                  90,
                  75},
        StepsCase{"ActualPixelsUndoesZoom", {Step::ZoomOut, Step::ActualPixels}, QSize(640, 480), 0, 100}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(ViewStateTest, ZoomedOutToNothingStaysThereUntilActualPixels) {
    ViewState view = view640x480();
    for (int i = 0; i < 80; ++i)
        view.zoomOut();
    EXPECT_EQ(view.displayedWidth(), 0);
    view.zoomIn();
    EXPECT_EQ(view.displayedWidth(), 0) << "no lower limit, and zero times 1.1 stays zero";
    EXPECT_EQ(view.readout(QPoint(10, 50)), std::nullopt) << "nothing drawn, nothing to read";
    view.actualPixels();
    EXPECT_EQ(view.displayedWidth(), 640);
}

struct FitCase {
    const char* name;
    int rightTurns;
    QSize client;
    QSize displayed;
};

class FitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTest, FillsTheClientAreaLessItsMarginsWithThePictureAsShown) {
    ViewState view = view640x480();
    view.setOffsetX(30);
    view.setOffsetY(40);
    for (int turn = 0; turn < GetParam().rightTurns; ++turn)
        view.rotateRight();
    view.fitTo(GetParam().client);
    const QSize displayed(view.displayedWidth(), view.displayedHeight());
    EXPECT_EQ(displayed, GetParam().displayed);
    // The whole picture fits the area, and keeps the shape it is shown in.
    EXPECT_LE(displayed.width(), GetParam().client.width() - 20);
    EXPECT_LE(displayed.height(), GetParam().client.height() - 80);
    const double shown = view.quarterTurn() ? 480.0 / 640.0 : 640.0 / 480.0;
    EXPECT_NEAR(static_cast<double>(displayed.width()) / displayed.height(), shown, 0.01);
    EXPECT_EQ(view.offsetX(), 0);
    EXPECT_EQ(view.offsetY(), 0);
}

INSTANTIATE_TEST_SUITE_P(Clients, FitTest,
                         ::testing::Values(
                             // W = 1000, H = 720: 1000 x 750 is too high, so 960 x 720
                             FitCase{"TooHighForTheWidth", 0, QSize(1020, 800), QSize(960, 720)},
                             // W = 600, H = 720: 600 x 450 fits
                             FitCase{"LimitedByTheWidth", 0, QSize(620, 800), QSize(600, 450)},
                             // turned, the picture is 480 x 640: 1000 x 1333 is too high, so 540 x 720
                             FitCase{"NinetyTooHigh", 1, QSize(1020, 800), QSize(540, 720)},
                             FitCase{"TwoHundredSeventyTooHigh", 3, QSize(1020, 800), QSize(540, 720)},
                             // W = 400, H = 720: 400 x 533 fits
                             FitCase{"NinetyLimitedByTheWidth", 1, QSize(420, 800), QSize(400, 533)},
                             FitCase{"TwoHundredSeventyLimitedByTheWidth", 3, QSize(420, 800),
                                     QSize(400, 533)},
                             FitCase{"HalfTurnAsUpright", 2, QSize(1020, 800), QSize(960, 720)}),
                         [](const auto& tested) { return std::string(tested.param.name); });

struct ReadoutCase {
    const char* name;
    int zoomIns;
    bool quarterTurn;
    QPoint offset;
    QPoint client;
    std::optional<QPoint> pixel;
};

class ReadoutTest : public ::testing::TestWithParam<ReadoutCase> {};

TEST_P(ReadoutTest, ReadsThePixelUnderTheClick) {
    ViewState view = view640x480();
    for (int i = 0; i < GetParam().zoomIns; ++i)
        view.zoomIn();
    if (GetParam().quarterTurn)
        view.rotateRight();
    view.setOffsetX(GetParam().offset.x());
    view.setOffsetY(GetParam().offset.y());
    EXPECT_EQ(view.readout(GetParam().client), GetParam().pixel);
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, ReadoutTest,
    ::testing::Values(
        // the top-left pixel at 100 %: x' = 0 becomes 1, y' = 35 - 33 = 2
        ReadoutCase{"TopLeftAtFullSize", 0, false, QPoint(0, 0), QPoint(0, 35), QPoint(1, 2)},
        ReadoutCase{"MiddleAtFullSize", 0, false, QPoint(0, 0), QPoint(320, 273), QPoint(320, 240)},
        ReadoutCase{"ScrolledAdds", 0, false, QPoint(100, 50), QPoint(10, 43), QPoint(110, 60)},
        // 640 / 704 x 353 = 320.9; 480 / 528 x 243 = 220.9
        ReadoutCase{"ZoomedIn", 1, false, QPoint(0, 0), QPoint(353, 276), QPoint(320, 220)},
        // a quarter turn reads against 480 x 640
        ReadoutCase{"QuarterTurn", 0, true, QPoint(0, 0), QPoint(480, 673), QPoint(480, 640)},
        ReadoutCase{"RightOfTheImage", 0, false, QPoint(0, 0), QPoint(641, 100), std::nullopt},
        ReadoutCase{"BelowTheImage", 0, false, QPoint(0, 0), QPoint(100, 514), std::nullopt},
        ReadoutCase{"AboveTheImageClampsToOne", 0, false, QPoint(0, 0), QPoint(5, 10), QPoint(5, 1)}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(ViewStateTest, AQuarterTurnIsNinetyOrTwoHundredSeventyEitherWay) {
    for (const int angle : {90, 270, -90, -270})
        EXPECT_TRUE(ViewState::isQuarterTurn(angle)) << angle;
    for (const int angle : {0, 180, -180})
        EXPECT_FALSE(ViewState::isQuarterTurn(angle)) << angle;
}

TEST(ViewStateTest, ANewImageSizeKeepsTheDisplayedSize) {
    ViewState view = view640x480();
    view.zoomIn();
    view.setImageSize(320, 240);
    EXPECT_EQ(view.displayedWidth(), 704);
    EXPECT_EQ(view.zoomPercent(), 220);
    EXPECT_EQ(view.pageStepX(), 70);
}

} // namespace
} // namespace varda
