// The half-size Bayer export through the shared library: the codes it takes, the size it writes, and what it
// leaves untouched.
#include "guarded_buffer.h"
#include "pixmill.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace pixmill::test {
namespace {

ImageDescriptor descriptor(uint32_t code, uint32_t w, uint32_t h, const void* data) {
    ImageDescriptor d{};
    d.pixelFormat = code;
    d.width = w;
    d.height = h;
    d.reserved = 0xDEADBEEF; // never read
    d.data = data;
    return d;
}

// A 4x2 BayerRG8 frame: two cells R G / G B, worked out by hand.
TEST(BayerHalfExport, RgCellsByHand) {
    const uint8_t frame[8] = {200, 10, 7,   100, //
                              11,  50, 102, 9};
    GuardedBuffer dst(6);
    const ImageDescriptor d = descriptor(kPixmillBayerRG8, 4, 2, frame);
    ConvertBayerToBgrHalf(0, &d, dst.data(), nullptr);
    // Cell 0: R 200, greens 10 and 11 (mean 10.5 rounds up), B 50. Cell 1: R 7, greens 100 and 102, B 9.
    const uint8_t want[6] = {50, 11, 200, 9, 101, 7};
    EXPECT_EQ(0, std::memcmp(dst.data(), want, 6));
    EXPECT_TRUE(dst.fencesIntact());
}

// Each phase puts red and blue where its name says: a frame of one value per colour.
TEST(BayerHalfExport, EveryEightBitPhasePlacesItsColours) {
    struct Case {
        uint32_t code;
        const char* colours; // the cell, row by row
    };
    const Case cases[] = {{kPixmillBayerGR8, "GRBG"},
                          {kPixmillBayerRG8, "RGGB"},
                          {kPixmillBayerGB8, "GBRG"},
                          {kPixmillBayerBG8, "BGGR"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colours);
        // 5x3: the odd last column and row must be ignored, so they hold values no cell may show.
        std::vector<uint8_t> frame(15, 255);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                const char colour = c.colours[(y % 2) * 2 + x % 2];
                frame[static_cast<std::size_t>(y) * 5 + x] = colour == 'R' ? 30 : colour == 'B' ? 60 : 90;
            }
        }
        GuardedBuffer dst(6); // floor(5 / 2) x floor(3 / 2) pixels
        const ImageDescriptor d = descriptor(c.code, 5, 3, frame.data());
        ConvertBayerToBgrHalf(0, &d, dst.data(), nullptr);
        const uint8_t want[6] = {60, 90, 30, 60, 90, 30};
        EXPECT_EQ(0, std::memcmp(dst.data(), want, 6));
        EXPECT_TRUE(dst.fencesIntact());
    }
}

TEST(BayerHalfExport, BadInputLeavesDestinationUntouched) {
    std::vector<uint8_t> frame(64 * 64, 77);
    const uint32_t refused[] = {kPixmillBayerGR10, kPixmillBayerRG12, kPixmillBayerBG10Packed,
                                kPixmillBayerGB16, kPixmillMono8,     0};
    for (const uint32_t code : refused) {
        GuardedBuffer dst(32 * 32 * 3);
        const ImageDescriptor d = descriptor(code, 64, 64, frame.data());
        ConvertBayerToBgrHalf(0, &d, dst.data(), nullptr);
        EXPECT_TRUE(dst.untouched()) << "code 0x" << std::hex << code;
    }
    struct Size {
        uint32_t w, h;
    };
    for (const Size s : {Size{1, 64}, Size{64, 1}, Size{0, 0}, Size{(1u << 27) + 2, 2}}) {
        GuardedBuffer dst(32 * 32 * 3);
        const ImageDescriptor d = descriptor(kPixmillBayerRG8, s.w, s.h, frame.data());
        ConvertBayerToBgrHalf(0, &d, dst.data(), nullptr);
        EXPECT_TRUE(dst.untouched()) << s.w << "x" << s.h;
    }
    GuardedBuffer dst(32 * 32 * 3);
    const ImageDescriptor noData = descriptor(kPixmillBayerRG8, 64, 64, nullptr);
    ConvertBayerToBgrHalf(0, &noData, dst.data(), nullptr);
    ConvertBayerToBgrHalf(0, nullptr, dst.data(), nullptr);
    EXPECT_TRUE(dst.untouched());
    const ImageDescriptor good = descriptor(kPixmillBayerRG8, 64, 64, frame.data());
    ConvertBayerToBgrHalf(0, &good, nullptr, nullptr); // must not crash
}

// A camera-sized frame writes exactly its half-size image, whatever the dispatcher chose.
TEST(BayerHalfExport, CameraFrameFillsExactlyTheHalfImage) {
    const uint32_t w = 2448, h = 2048;
    std::vector<uint8_t> frame(static_cast<std::size_t>(w) * h);
    std::mt19937 rng(7);
    for (auto& b : frame) {
        b = static_cast<uint8_t>(rng());
    }
    GuardedBuffer dst(static_cast<std::size_t>(w / 2) * (h / 2) * 3);
    const ImageDescriptor d = descriptor(kPixmillBayerBG8, w, h, frame.data());
    ConvertBayerToBgrHalf(0, &d, dst.data(), nullptr);
    EXPECT_TRUE(dst.fencesIntact());
    // The last cell (BG: B at its top-left, R at its bottom-right).
    const std::size_t lastTop = static_cast<std::size_t>(h - 2) * w + w - 2;
    const uint8_t* px = dst.data() + dst.size() - 3;
    EXPECT_EQ(px[0], frame[lastTop]);
    EXPECT_EQ(px[1], (frame[lastTop + 1] + frame[lastTop + w] + 1) >> 1);
    EXPECT_EQ(px[2], frame[lastTop + w + 1]);
}

} // namespace
} // namespace pixmill::test
