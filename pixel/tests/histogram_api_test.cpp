// The histogram exports: depth and sites per code, site order, regions clipped, untouched bins on bad input.
#include "pixmill.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace pixmill::test {
namespace {

struct CodeCase {
    uint32_t code;
    uint32_t bits;
    uint32_t sites;
};

class HistogramCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(HistogramCodeTest, DepthAndSites) {
    const CodeCase& c = GetParam();
    EXPECT_EQ(HistogramBits(c.code), c.bits) << std::hex << c.code;
    EXPECT_EQ(HistogramSites(c.code), c.sites) << std::hex << c.code;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, HistogramCodeTest,
    ::testing::Values(CodeCase{kPixmillMono8, 8, 1}, CodeCase{kPixmillMono10, 10, 1},
                      CodeCase{kPixmillMono10Packed, 10, 1}, CodeCase{kPixmillMono12Packed, 12, 1},
                      CodeCase{kPixmillMono16, 16, 1}, CodeCase{kPixmillBayerGR8, 8, 4},
                      CodeCase{kPixmillBayerBG10, 10, 4}, CodeCase{kPixmillBayerRG12, 12, 4},
                      CodeCase{kPixmillBayerGB12Packed, 12, 4}, CodeCase{kPixmillBayerBG16, 16, 4},
                      CodeCase{kPixmillRGB8, 8, 3}, CodeCase{kPixmillBGR8, 8, 3},
                      CodeCase{0x02200016 /* RGBa8 */, 0, 0}, CodeCase{0, 0, 0}));

// A 12-bit BayerRG frame whose red sites hold a ramp over every value: the red histogram is flat, and the
// other sites see only their own constant.
TEST(HistogramImage, RampOnRedSitesGivesAFlatRedHistogram) {
    const uint32_t w = 128, h = 128; // 64 x 64 = 4096 red sites
    std::vector<uint16_t> frame(w * h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t site = (x & 1) + 2 * (y & 1);
            frame[y * w + x] = static_cast<uint16_t>(site == 0 ? (y / 2) * 64 + x / 2 : 100 * site);
        }
    }
    const ImageDescriptor desc{kPixmillBayerRG12, w, h, 0, frame.data()};
    std::vector<uint32_t> bins(4 * 4096, 7);
    HistogramImage(&desc, nullptr, bins.data(), nullptr);
    for (uint32_t v = 0; v < 4096; ++v) {
        ASSERT_EQ(bins[v], 1u) << "red value " << v;
    }
    for (uint32_t site = 1; site < 4; ++site) {
        EXPECT_EQ(bins[site * 4096 + 100 * site], 64u * 64u) << "site " << site;
        EXPECT_EQ(std::accumulate(bins.begin() + site * 4096, bins.begin() + (site + 1) * 4096, 0u),
                  64u * 64u);
    }
}

// Regions are clipped to the frame, including ones whose end overflows 32 bits; an odd start keeps the
// sites of frame coordinates.
TEST(HistogramImage, RegionsAreClippedAndKeepFrameSites) {
    const uint32_t w = 10, h = 6;
    std::vector<uint8_t> frame(w * h);
    for (uint32_t i = 0; i < w * h; ++i) {
        frame[i] = static_cast<uint8_t>(((i % w) & 1) + 2 * ((i / w) & 1)); // each pixel holds its site
    }
    const ImageDescriptor desc{kPixmillBayerGR8, w, h, 0, frame.data()};
    std::vector<uint32_t> work(PIXMILL_HISTOGRAM_WORK_BYTES / 4);
    std::vector<uint32_t> bins(4 * 256);
    const PixmillRegion overflowing{7, 3, 0xFFFFFFFFu, 0xFFFFFFFEu}; // columns 7..9, rows 3..5
    HistogramImage(&desc, &overflowing, bins.data(), work.data());
    // Columns 7, 9 odd (2 of 3), 8 even; rows 3, 5 odd, 4 even.
    EXPECT_EQ(bins[0 * 256 + 0], 1u * 1u);
    EXPECT_EQ(bins[1 * 256 + 1], 2u * 1u);
    EXPECT_EQ(bins[2 * 256 + 2], 1u * 2u);
    EXPECT_EQ(bins[3 * 256 + 3], 2u * 2u);
    EXPECT_EQ(std::accumulate(bins.begin(), bins.end(), 0u), 9u);

    const PixmillRegion outside{20, 0, 5, 5};
    HistogramImage(&desc, &outside, bins.data(), work.data());
    EXPECT_EQ(std::accumulate(bins.begin(), bins.end(), 0u), 0u) << "a region off the frame counts nothing";
}

// Colour frames: one histogram per byte of a pixel, in byte order, so BGR8's first is blue. A region
// counts its pixels' three bytes, and no scratch is needed.
TEST(HistogramImage, ColourFramesCountEachChannelInByteOrder) {
    const uint32_t w = 5, h = 3;
    std::vector<uint8_t> frame(3 * w * h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &frame[3 * (y * w + x)];
            p[0] = static_cast<uint8_t>(x);       // 0..4
            p[1] = static_cast<uint8_t>(100 + y); // 100..102
            p[2] = 255;
        }
    }
    for (const uint32_t code : {kPixmillRGB8, kPixmillBGR8}) {
        const ImageDescriptor desc{code, w, h, 0, frame.data()};
        std::vector<uint32_t> bins(3 * 256, 7);
        HistogramImage(&desc, nullptr, bins.data(), nullptr);
        for (uint32_t x = 0; x < w; ++x) {
            EXPECT_EQ(bins[x], h) << "byte 0 value " << x;
        }
        for (uint32_t y = 0; y < h; ++y) {
            EXPECT_EQ(bins[256 + 100 + y], w) << "byte 1 value " << 100 + y;
        }
        EXPECT_EQ(bins[512 + 255], w * h);
        for (uint32_t c = 0; c < 3; ++c) {
            EXPECT_EQ(std::accumulate(bins.begin() + c * 256, bins.begin() + (c + 1) * 256, 0u), w * h);
        }
        const PixmillRegion region{3, 1, 10, 1}; // columns 3, 4 of row 1
        HistogramImage(&desc, &region, bins.data(), nullptr);
        EXPECT_EQ(bins[3], 1u);
        EXPECT_EQ(bins[4], 1u);
        EXPECT_EQ(bins[256 + 101], 2u);
        EXPECT_EQ(bins[512 + 255], 2u);
        EXPECT_EQ(std::accumulate(bins.begin(), bins.end(), 0u), 6u);
    }
}

TEST(HistogramImage, HighBitsAboveTheDepthAreIgnored) {
    const std::vector<uint16_t> frame = {0x0400 | 5, 0xF000 | 5, 3, 0x3FF};
    const ImageDescriptor desc{kPixmillMono10, 4, 1, 0, frame.data()};
    std::vector<uint32_t> bins(1024);
    HistogramImage(&desc, nullptr, bins.data(), nullptr);
    EXPECT_EQ(bins[5], 2u);
    EXPECT_EQ(bins[3], 1u);
    EXPECT_EQ(bins[1023], 1u);
}

TEST(HistogramImage, BadInputLeavesBinsUntouched) {
    const std::vector<uint8_t> frame(16, 9);
    std::vector<uint32_t> work(PIXMILL_HISTOGRAM_WORK_BYTES / 4);
    const ImageDescriptor good{kPixmillMono8, 4, 4, 0, frame.data()};
    const ImageDescriptor cases[] = {
        {0x02200016, 4, 4, 0, frame.data()}, // RGBa8
        {kPixmillMono8, 0, 4, 0, frame.data()},
        {kPixmillMono8, 4, 0, 0, frame.data()},
        {kPixmillMono8, 4, 4, 0, nullptr},
    };
    std::vector<uint32_t> bins(256, 7);
    for (const ImageDescriptor& d : cases) {
        HistogramImage(&d, nullptr, bins.data(), work.data());
        EXPECT_EQ(bins, std::vector<uint32_t>(256, 7)) << std::hex << d.pixelFormat;
    }
    HistogramImage(&good, nullptr, bins.data(), nullptr); // 8-bit codes need the scratch
    EXPECT_EQ(bins, std::vector<uint32_t>(256, 7));
    HistogramImage(nullptr, nullptr, bins.data(), work.data());
    EXPECT_EQ(bins, std::vector<uint32_t>(256, 7));
    HistogramImage(&good, nullptr, nullptr, work.data()); // must not crash
    HistogramImage(&good, nullptr, bins.data(), work.data());
    EXPECT_EQ(bins[9], 16u);
}

} // namespace
} // namespace pixmill::test
