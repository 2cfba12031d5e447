// The analysis companions without a camera: histogram figures and channels, the line profile, the
// saturation marks, the picture mapping, the hand-over of results and the histogram window's picture.
#include "camera/analysis/frame_analysis.h"
#include "camera/analysis/histogram_summary.h"
#include "camera/analysis/histogram_window.h"
#include "camera/analysis/line_profile.h"
#include "camera/analysis/picture_mapping.h"
#include "camera/analysis/saturation_marks.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>
#include <pixmill.h>
#include <vector>

namespace varda {
namespace {

// A 12-bit ramp over every value once is flat: every figure follows from n = 4096 values.
TEST(HistogramSummary, AFlatRampGivesItsKnownFigures) {
    const std::vector<std::uint32_t> flat(4096, 1);
    const HistogramStatistics s = summarise(flat);
    EXPECT_EQ(s.pixels, 4096u);
    EXPECT_EQ(s.minimum, 0u);
    EXPECT_EQ(s.maximum, 4095u);
    EXPECT_DOUBLE_EQ(s.mean, 2047.5);
    EXPECT_NEAR(s.deviation, std::sqrt((4096.0 * 4096.0 - 1) / 12), 1e-6);
    EXPECT_DOUBLE_EQ(s.saturatedShare, 1.0 / 4096);
    EXPECT_DOUBLE_EQ(s.blackShare, 1.0 / 4096);
}

TEST(HistogramSummary, OneValueAndNoPixels) {
    std::vector<std::uint32_t> counts(256, 0);
    counts[200] = 10;
    const HistogramStatistics one = summarise(counts);
    EXPECT_EQ(one.minimum, 200u);
    EXPECT_EQ(one.maximum, 200u);
    EXPECT_DOUBLE_EQ(one.mean, 200);
    EXPECT_DOUBLE_EQ(one.deviation, 0);
    EXPECT_DOUBLE_EQ(one.saturatedShare, 0);
    const HistogramStatistics none = summarise(std::vector<std::uint32_t>(256, 0));
    EXPECT_EQ(none.pixels, 0u);
    EXPECT_DOUBLE_EQ(none.mean, 0);
}

struct PhaseCase {
    std::uint32_t code;
    int redSite;
    int blueSite;
};

class BayerChannels : public ::testing::TestWithParam<PhaseCase> {};

// Site s holds (s + 1) pixels of value 10 s: the red and blue channels show their one site, green the
// other two added.
TEST_P(BayerChannels, ComeFromTheirSites) {
    const PhaseCase& c = GetParam();
    const std::uint32_t bits = HistogramBits(c.code);
    const std::size_t values = std::size_t{1} << bits;
    std::vector<std::uint32_t> sites(4 * values, 0);
    for (int s = 0; s < 4; ++s)
        sites[s * values + 10 * s] = s + 1;
    std::vector<ChannelCounts> channels;
    channelsOf(c.code, sites, bits, channels);
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(channels[0].channel, HistogramChannel::Red);
    EXPECT_EQ(channels[2].channel, HistogramChannel::Blue);
    EXPECT_EQ(channels[0].counts[10 * c.redSite], static_cast<std::uint32_t>(c.redSite + 1));
    EXPECT_EQ(channels[2].counts[10 * c.blueSite], static_cast<std::uint32_t>(c.blueSite + 1));
    std::uint32_t green = 0;
    for (int s = 0; s < 4; ++s) {
        if (s != c.redSite && s != c.blueSite) {
            EXPECT_EQ(channels[1].counts[10 * s], static_cast<std::uint32_t>(s + 1)) << "site " << s;
            green += s + 1;
        }
    }
    EXPECT_EQ(std::accumulate(channels[1].counts.begin(), channels[1].counts.end(), 0u), green);
    EXPECT_EQ(std::accumulate(channels[0].counts.begin(), channels[0].counts.end(), 0u),
              static_cast<std::uint32_t>(c.redSite + 1));
}

INSTANTIATE_TEST_SUITE_P(Phases, BayerChannels,
                         ::testing::Values(PhaseCase{kPixmillBayerGR8, 1, 2},
                                           PhaseCase{kPixmillBayerRG12, 0, 3},
                                           PhaseCase{kPixmillBayerGB10Packed, 2, 1},
                                           PhaseCase{kPixmillBayerBG16, 3, 0}));

TEST(HistogramChannels, MonoIsOneGreyChannel) {
    std::vector<std::uint32_t> bins(1024, 2);
    std::vector<ChannelCounts> channels;
    channelsOf(kPixmillMono10, bins, 10, channels);
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels[0].channel, HistogramChannel::Grey);
    EXPECT_EQ(channels[0].counts, bins);
}

// A 12-bit mono frame whose value is x + 100 y: every profile point reads its own position.
class ProfileTest : public ::testing::Test {
protected:
    ProfileTest() : frame_(kWidth * kHeight) {
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::uint32_t x = 0; x < kWidth; ++x)
                frame_[y * kWidth + x] = static_cast<std::uint16_t>(x + 100 * y);
    }
    FrameSamples samples(std::uint32_t code) const { return {frame_.data(), code, kWidth, kHeight}; }

    static constexpr std::uint32_t kWidth = 40, kHeight = 30;
    std::vector<std::uint16_t> frame_;
};

TEST_F(ProfileTest, PointsFollowTheLineInEitherDirection) {
    std::vector<ProfilePoint> out(100);
    int channels = 0;
    const std::size_t n = sampleProfile(samples(kPixmillMono12), {2, 3, 12, 8}, out, &channels);
    ASSERT_EQ(n, 11u);
    EXPECT_EQ(channels, 1);
    for (std::size_t k = 0; k < n; ++k) {
        EXPECT_EQ(out[k].x, static_cast<std::int32_t>(2 + k));
        // y steps half a pixel per point, rounded half away from the start.
        EXPECT_EQ(out[k].y, static_cast<std::int32_t>(3 + (k + 1) / 2)) << k;
        EXPECT_EQ(out[k].values[0], static_cast<std::uint32_t>(out[k].x + 100 * out[k].y));
    }
    const std::size_t back = sampleProfile(samples(kPixmillMono12), {12, 8, 2, 3}, out, &channels);
    ASSERT_EQ(back, 11u);
    EXPECT_EQ(out[0].x, 12);
    EXPECT_EQ(out[10].x, 2);
    EXPECT_EQ(out[10].y, 3);
}

TEST_F(ProfileTest, ClipsToTheFrameAndSpreadsLongLinesOverTheRoom) {
    std::vector<ProfilePoint> out(100);
    int channels = 0;
    // Row 5 from x = -10 to 49: only x = 0..39 lie in the frame.
    EXPECT_EQ(sampleProfile(samples(kPixmillMono12), {-10, 5, 49, 5}, out, &channels), 40u);
    EXPECT_EQ(out[0].x, 0);
    EXPECT_EQ(out[39].x, 39);
    std::vector<ProfilePoint> few(5);
    ASSERT_EQ(sampleProfile(samples(kPixmillMono12), {0, 0, 39, 0}, few, &channels), 5u);
    EXPECT_EQ(few[0].x, 0);
    EXPECT_EQ(few[4].x, 39);
    EXPECT_EQ(
        sampleProfile({frame_.data(), 0x02200016 /* RGBa8 */, kWidth, kHeight}, {0, 0, 5, 5}, out, &channels),
        0u);
}

// BayerRG12: red at (even, even), blue at (odd, odd), green the mean of the other two of the cell.
TEST_F(ProfileTest, BayerPointsReadTheirCell) {
    std::vector<ProfilePoint> out(10);
    int channels = 0;
    ASSERT_EQ(sampleProfile(samples(kPixmillBayerRG12), {5, 7, 5, 7}, out, &channels), 1u);
    EXPECT_EQ(channels, 3);
    const std::uint32_t cx = 4, cy = 6;
    EXPECT_EQ(out[0].values[0], cx + 100 * cy);
    EXPECT_EQ(out[0].values[2], cx + 1 + 100 * (cy + 1));
    EXPECT_EQ(out[0].values[1], ((cx + 1 + 100 * cy) + (cx + 100 * (cy + 1))) / 2);
}

TEST(SaturationMarks, MarkTheTopAndOnRequestTheBottomOfTheDepth) {
    // 10-bit values: 1023 saturated, 0 black, and bits above the depth ignored.
    const std::vector<std::uint16_t> frame = {1023, 0, 1022, 0xFC00 | 1023, 0x0400, 512};
    std::vector<std::uint8_t> marks(frame.size(), 9);
    ASSERT_TRUE(markExtremes({frame.data(), kPixmillMono10, 3, 2}, false, marks.data()));
    EXPECT_EQ(marks,
              (std::vector<std::uint8_t>{kMarkTop, kMarkNone, kMarkNone, kMarkTop, kMarkNone, kMarkNone}));
    ASSERT_TRUE(markExtremes({frame.data(), kPixmillMono10, 3, 2}, true, marks.data()));
    EXPECT_EQ(marks, (std::vector<std::uint8_t>{kMarkTop, kMarkBottom, kMarkNone, kMarkTop, kMarkBottom,
                                                kMarkNone}));
    const std::vector<std::uint8_t> eight = {255, 254, 0};
    ASSERT_TRUE(markExtremes({eight.data(), kPixmillBayerGR8, 3, 1}, false, marks.data()));
    EXPECT_EQ(marks[0], kMarkTop);
    EXPECT_EQ(marks[1], kMarkNone);
    EXPECT_FALSE(markExtremes({eight.data(), 0x02200016 /* RGBa8 */, 3, 1}, false, marks.data()));

    // RGB32 pixels as the window shows them: bytes B, G, R, 255.
    std::vector<std::uint8_t> rgb32(12, 128);
    const std::uint8_t painted[] = {kMarkTop, kMarkNone, kMarkBottom};
    paintMarks(painted, 3, rgb32.data());
    EXPECT_EQ(rgb32, (std::vector<std::uint8_t>{0, 0, 255, 255, 128, 128, 128, 128, 255, 0, 0, 255}));
}

// A 4 x 2 colour frame given as red, green, blue per pixel, stored in the code's byte order.
constexpr std::uint8_t kColourPixels[8][3] = {
    {0, 0, 0},    {255, 10, 20}, {10, 255, 20}, {10, 20, 255}, // black, then one channel at the top each
    {10, 20, 30}, {10, 20, 30},  {0, 0, 1},     {255, 255, 255},
};

std::vector<std::uint8_t> colourFrame(std::uint32_t code) {
    std::vector<std::uint8_t> frame;
    for (const auto& rgb : kColourPixels) {
        if (code == kPixmillBGR8)
            frame.insert(frame.end(), {rgb[2], rgb[1], rgb[0]});
        else
            frame.insert(frame.end(), {rgb[0], rgb[1], rgb[2]});
    }
    return frame;
}

class ColourAnalysis : public ::testing::TestWithParam<std::uint32_t> {};

// The frame's histograms, figures, marks and profile through FrameAnalysis: each channel counted from its
// own byte whatever the order, a pixel marked at the top when any channel is, at the bottom when all are.
TEST_P(ColourAnalysis, CountsMarksAndProfilesEachChannel) {
    const std::uint32_t code = GetParam();
    const std::vector<std::uint8_t> frame = colourFrame(code);
    const FrameSamples samples{frame.data(), code, 4, 2};
    FrameAnalysis analysis({});
    analysis.setHistogramOn(true);
    analysis.setMarks(true, true);
    analysis.setLine(ProfileLine{0, 1, 3, 1});
    analysis.analyse(samples);
    const AnalysisResult* result = analysis.takeResult();
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->bits, 8u);

    std::vector<ChannelCounts> channels;
    channelsOf(code, result->bins, result->bits, channels);
    ASSERT_EQ(channels.size(), 3u);
    const HistogramChannel order[] = {HistogramChannel::Red, HistogramChannel::Green, HistogramChannel::Blue};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(channels[c].channel, order[c]);
        std::vector<std::uint32_t> want(256, 0);
        for (const auto& rgb : kColourPixels)
            ++want[rgb[c]];
        EXPECT_EQ(channels[c].counts, want) << "channel " << c;
    }
    const HistogramStatistics red = summarise(channels[0].counts);
    const HistogramStatistics blue = summarise(channels[2].counts);
    EXPECT_DOUBLE_EQ(red.saturatedShare, 2.0 / 8);
    EXPECT_DOUBLE_EQ(red.blackShare, 2.0 / 8);
    EXPECT_DOUBLE_EQ(blue.blackShare, 1.0 / 8);
    EXPECT_EQ(blue.minimum, 0u);
    EXPECT_EQ(blue.maximum, 255u);

    ASSERT_EQ(result->profilePoints, 4u);
    EXPECT_EQ(result->profileChannels, 3);
    for (int k = 0; k < 4; ++k) {
        const auto& rgb = kColourPixels[4 + k];
        EXPECT_EQ(result->profile[k].values, (std::array<std::uint32_t, 3>{rgb[0], rgb[1], rgb[2]})) << k;
    }

    std::vector<std::uint8_t> marks(8, 9);
    ASSERT_TRUE(markExtremes(samples, true, marks.data()));
    EXPECT_EQ(marks, (std::vector<std::uint8_t>{kMarkBottom, kMarkTop, kMarkTop, kMarkTop, kMarkNone,
                                                kMarkNone, kMarkNone, kMarkTop}));
    // The marks the window paints: rows bottom-up, so the black pixel starts the second stored row.
    const std::uint8_t* upright = analysis.rotatedMarks(0);
    ASSERT_NE(upright, nullptr);
    EXPECT_EQ(upright[4], kMarkBottom);
    EXPECT_EQ(upright[3], kMarkTop);
}

INSTANTIATE_TEST_SUITE_P(Orders, ColourAnalysis, ::testing::Values(kPixmillRGB8, kPixmillBGR8),
                         [](const auto& p) { return p.param == kPixmillRGB8 ? "RGB8" : "BGR8"; });

class PictureMappingTest : public ::testing::TestWithParam<int> {};

// Every frame pixel's centre maps back to that pixel at every turn, zoom and scroll.
TEST_P(PictureMappingTest, ClientPointsMapBackToTheirPixel) {
    const int angle = GetParam();
    for (const auto& [displayedW, displayedH] : {std::pair{10, 6}, std::pair{25, 15}}) {
        const bool quarter = angle % 180 != 0;
        PictureGeometry g{
            10, 6, quarter ? displayedH : displayedW, quarter ? displayedW : displayedH, angle, 3, 2, 35};
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 10; ++x) {
                const auto back = framePixelAt(g, clientPointOf(g, QPointF(x, y)));
                ASSERT_TRUE(back.has_value()) << x << "," << y;
                EXPECT_EQ(back->toPoint(), QPoint(x, y)) << "angle " << angle;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Turns, PictureMappingTest, ::testing::Values(0, 90, 180, 270, -90, -180, -270));

TEST(PictureMapping, AClockwiseTurnPutsTheTopLeftPixelTopRight) {
    const PictureGeometry g{10, 6, 6, 10, 90, 0, 0, 35};
    const QPointF at = clientPointOf(g, {0, 0});
    EXPECT_DOUBLE_EQ(at.x(), 5.5);
    EXPECT_DOUBLE_EQ(at.y(), 35.5);
    EXPECT_FALSE(framePixelAt(g, {6.5, 36}).has_value()) << "right of the picture";
    EXPECT_FALSE(framePixelAt(g, {2, 34}).has_value()) << "above it";
}

// A 64 x 64 Mono8 frame whose value is (x + y) & 63, scaled to 0..252.
std::vector<std::uint8_t> rampFrame() {
    std::vector<std::uint8_t> frame(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            frame[y * 64 + x] = static_cast<std::uint8_t>(((x + y) & 63) * 4);
    return frame;
}

TEST(FrameAnalysis, PublishesOnceUntilTakenAndCountsTheRegion) {
    int calls = 0;
    FrameAnalysis analysis([&calls] { ++calls; });
    const std::vector<std::uint8_t> frame = rampFrame();
    const FrameSamples samples{frame.data(), kPixmillMono8, 64, 64};
    analysis.analyse(samples);
    EXPECT_EQ(calls, 0) << "off until a histogram window shows it";
    EXPECT_EQ(analysis.takeResult(), nullptr);

    analysis.setHistogramOn(true);
    analysis.analyse(samples);
    analysis.analyse(samples);
    EXPECT_EQ(calls, 1) << "one call until the result is taken";
    const AnalysisResult* result = analysis.takeResult();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->frame, 2u) << "the newest frame";
    EXPECT_EQ(result->bits, 8u);
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(result->bins[v], v % 4 == 0 ? 64u : 0u) << "a diagonal ramp fills its values evenly; " << v;
    EXPECT_EQ(analysis.takeResult(), nullptr);

    analysis.setRegion(PixmillRegion{0, 0, 1, 64}); // column 0: values 0, 4, ..., 252 once each
    analysis.setLine(ProfileLine{0, 0, 63, 0});
    analysis.analyse(samples);
    EXPECT_EQ(calls, 2);
    result = analysis.takeResult();
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->region.has_value());
    EXPECT_EQ(std::accumulate(result->bins.begin(), result->bins.begin() + 256, 0u), 64u);
    ASSERT_EQ(result->profilePoints, 64u);
    EXPECT_EQ(result->profile[10].values[0], 40u);
}

TEST(FrameAnalysis, MarksAreRotatedLikeThePicture) {
    FrameAnalysis analysis({});
    std::vector<std::uint8_t> frame(6 * 4, 100);
    frame[0] = 255; // top-left
    const FrameSamples samples{frame.data(), kPixmillMono8, 6, 4};
    analysis.analyse(samples);
    EXPECT_EQ(analysis.rotatedMarks(0), nullptr) << "marks are off";
    analysis.setMarks(true, false);
    analysis.analyse(samples);
    // Drawn upright the stored rows are bottom-up: the top-left pixel is the first of the last row.
    const std::uint8_t* upright = analysis.rotatedMarks(0);
    ASSERT_NE(upright, nullptr);
    EXPECT_EQ(upright[3 * 6], kMarkTop);
    EXPECT_EQ(std::accumulate(upright, upright + 24, 0), kMarkTop);
    // A clockwise quarter turn puts it top right: last stored row (4 pixels wide), last pixel.
    const std::uint8_t* turned = analysis.rotatedMarks(90);
    EXPECT_EQ(turned[5 * 4 + 3], kMarkTop);
}

// The window's figures for a flat 12-bit result, and its picture: the flat histogram fills the view's
// width at full height, linear or logarithmic.
TEST(HistogramWindow, ShowsTheFiguresAndDrawsAFlatHistogramFlat) {
    FrameAnalysis analysis({});
    CHistogramWindow window(analysis, nullptr);
    EXPECT_TRUE(analysis.histogramOn());
    AnalysisResult result;
    result.pixelFormat = kPixmillMono12;
    result.bits = 12;
    result.bins.assign(4096, 3);
    result.profile.resize(1);
    window.showResult(result);
    ASSERT_EQ(window.statistics().size(), 1u);
    EXPECT_DOUBLE_EQ(window.statistics()[0].mean, 2047.5);
    const auto* figures = window.findChild<QLabel*>(QStringLiteral("figures"));
    ASSERT_NE(figures, nullptr);
    EXPECT_EQ(
        figures->text(),
        QStringLiteral(
            "Grey: min 0  max 4095  mean 2047.5  std. dev. 1182.4  saturated 0.0244 %  black 0.0244 %"));
    window.resize(600, 500);
    window.show();
    QApplication::processEvents();
    auto* view = window.findChild<QWidget*>(QStringLiteral("histogram"));
    ASSERT_NE(view, nullptr);
    for (const bool logarithmic : {false, true}) {
        window.findChild<QCheckBox*>(QStringLiteral("logarithmic"))->setChecked(logarithmic);
        const QImage picture = view->grab().toImage();
        const int row = picture.height() / 2;
        int filled = 0;
        for (int x = 0; x < picture.width(); ++x)
            filled += picture.pixelColor(x, row) != QColor(Qt::white) ? 1 : 0;
        EXPECT_GE(filled, picture.width() - 2) << "logarithmic " << logarithmic;
    }
    window.close();
}

// The profile of a mono ramp along a line: drawn as a rising curve, low at the left, high at the right.
TEST(HistogramWindow, DrawsTheProfileAlongTheLine) {
    FrameAnalysis analysis({});
    CHistogramWindow window(analysis, nullptr);
    const std::vector<std::uint8_t> frame = rampFrame();
    analysis.setLine(ProfileLine{0, 0, 63, 0});
    analysis.analyse({frame.data(), kPixmillMono8, 64, 64});
    const AnalysisResult* result = analysis.takeResult();
    ASSERT_NE(result, nullptr);
    window.showResult(*result);
    window.resize(600, 500);
    window.show();
    QApplication::processEvents();
    auto* view = window.findChild<QWidget*>(QStringLiteral("profile"));
    ASSERT_NE(view, nullptr);
    const QImage picture = view->grab().toImage();
    const auto curveRow = [&](int x) {
        for (int y = 0; y < picture.height(); ++y)
            if (picture.pixelColor(x, y) != QColor(Qt::white))
                return y;
        return -1;
    };
    const int left = curveRow(2), right = curveRow(picture.width() - 3);
    ASSERT_GE(left, 0);
    ASSERT_GE(right, 0);
    EXPECT_GT(left, picture.height() * 3 / 4) << "value 0..8 of 255 sits near the bottom";
    EXPECT_LT(right, picture.height() / 4) << "value 252 near the top";
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("line"))->text(),
              QStringLiteral("Profile from 0, 0 to 63, 0: 64 points"));
}

// Half the frame saturated: the scale follows the values between black and saturated, so the rest of
// the histogram still fills the view instead of shrinking to a line.
TEST(HistogramWindow, ASaturatedSpikeDoesNotFlattenTheRest) {
    FrameAnalysis analysis({});
    CHistogramWindow window(analysis, nullptr);
    AnalysisResult result;
    result.pixelFormat = kPixmillMono12;
    result.bits = 12;
    result.bins.assign(4096, 1);
    result.bins[4095] = 4096;
    window.showResult(result);
    EXPECT_NEAR(window.statistics()[0].saturatedShare, 0.5, 1e-3);
    window.resize(600, 500);
    window.show();
    QApplication::processEvents();
    const QImage picture = window.findChild<QWidget*>(QStringLiteral("histogram"))->grab().toImage();
    int filled = 0;
    for (int x = 0; x < picture.width(); ++x)
        filled += picture.pixelColor(x, picture.height() / 2) != QColor(Qt::white) ? 1 : 0;
    EXPECT_GE(filled, picture.width() - 2);
}

// An RGB8 frame whose red, green and blue sit at 64, 128 and 192: three figure lines and three curves,
// each at its own value in its own colour.
TEST(HistogramWindow, DrawsThreeCurvesForAColourFrame) {
    FrameAnalysis analysis({});
    CHistogramWindow window(analysis, nullptr);
    std::vector<std::uint8_t> frame;
    for (int i = 0; i < 16 * 16; ++i)
        frame.insert(frame.end(), {64, 128, 192});
    analysis.analyse({frame.data(), kPixmillRGB8, 16, 16});
    const AnalysisResult* result = analysis.takeResult();
    ASSERT_NE(result, nullptr);
    window.showResult(*result);
    ASSERT_EQ(window.statistics().size(), 3u);
    EXPECT_DOUBLE_EQ(window.statistics()[1].mean, 128);
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("figures"))
                    ->text()
                    .startsWith(QStringLiteral("Red: min 64 ")));
    window.resize(600, 500);
    window.show();
    QApplication::processEvents();
    const QImage picture = window.findChild<QWidget*>(QStringLiteral("histogram"))->grab().toImage();
    // The leftmost column where each channel's colour stands out, on the full-height curves' top row.
    const auto columnOf = [&](auto dominant) {
        for (int x = 0; x < picture.width(); ++x)
            if (dominant(picture.pixelColor(x, 0)))
                return x;
        return -1;
    };
    const int red = columnOf([](QColor c) { return c.red() > c.green() + 100 && c.red() > c.blue() + 100; });
    const int green =
        columnOf([](QColor c) { return c.green() > c.red() + 100 && c.green() > c.blue() + 100; });
    const int blue =
        columnOf([](QColor c) { return c.blue() > c.red() + 100 && c.blue() > c.green() + 100; });
    const int w = picture.width();
    EXPECT_NEAR(red, 64 * w / 256, 3);
    EXPECT_NEAR(green, 128 * w / 256, 3);
    EXPECT_NEAR(blue, 192 * w / 256, 3);
    window.close();
}

TEST(HistogramWindow, ClosingTurnsTheHistogramOff) {
    FrameAnalysis analysis({});
    {
        CHistogramWindow window(analysis, nullptr);
        EXPECT_TRUE(analysis.histogramOn());
    }
    EXPECT_FALSE(analysis.histogramOn());
}

} // namespace
} // namespace varda
