// Histogram plane with every kernel table: against a per-pixel count and against the scalar table.
#include "guarded_buffer.h"
#include "planes/histogram_plane.h"
#include "test_frames.h"

#include <cstring>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace pixmill::test {
namespace {

using kernels::Isa;

struct SampleCase {
    const char* name;
    int sampleBytes;
    int bits;
    bool bayer;
    int channels = 1;
};

const SampleCase kSampleCases[] = {
    {"Mono8", 1, 8, false},   {"Bayer8", 1, 8, true},   {"Mono10", 2, 10, false},    {"Bayer12", 2, 12, true},
    {"Mono16", 2, 16, false}, {"Bayer16", 2, 16, true}, {"Colour8", 1, 8, false, 3},
};

// The rule stated pixel by pixel: site (x & 1) + 2 (y & 1) of frame coordinates, low `bits` bits;
// colour: byte c of each pixel in histogram c.
std::vector<std::uint32_t> bruteForce(const planes::HistogramFrame& f) {
    const std::size_t bins = std::size_t{1} << f.bits;
    std::vector<std::uint32_t> out((f.bayer ? 4 : static_cast<std::size_t>(f.channels)) * bins, 0);
    for (std::size_t y = f.y; y < f.y + f.regionHeight; ++y) {
        for (std::size_t x = f.x; x < f.x + f.regionWidth; ++x) {
            if (f.channels == 3) {
                for (std::size_t c = 0; c < 3; ++c) {
                    ++out[c * bins + static_cast<const std::uint8_t*>(f.data)[3 * (y * f.width + x) + c]];
                }
                continue;
            }
            const std::size_t i = y * f.width + x;
            // The frames start unaligned on purpose: 16-bit samples are read byte-wise.
            const auto* bytes = static_cast<const std::uint8_t*>(f.data);
            std::uint16_t wide = 0;
            if (f.sampleBytes != 1)
                std::memcpy(&wide, bytes + 2 * i, sizeof wide);
            const unsigned v = f.sampleBytes == 1 ? bytes[i] : wide;
            const std::size_t site = f.bayer ? (x & 1) + 2 * (y & 1) : 0;
            ++out[site * bins + (v & (bins - 1))];
        }
    }
    return out;
}

struct Region {
    std::size_t x, y, width, height;
};

class HistogramKernelTest : public ::testing::TestWithParam<std::tuple<Isa, SampleCase>> {};

// Widths 1 to past three AVX2 blocks and a real sensor row, odd heights, regions starting on odd columns
// and rows, unaligned frame starts; random samples with every bit set somewhere, so masking is exercised.
TEST_P(HistogramKernelTest, MatchesPerPixelCountAndScalarTable) {
    const auto [isa, sample] = GetParam();
    if (!dispatch::isaAvailable(isa)) {
        GTEST_SKIP() << isaName(isa) << " is not available on this processor or build";
    }
    SCOPED_TRACE(testing::Message() << "seed " << kSeed);
    std::mt19937 rng(kSeed);
    std::vector<std::pair<std::size_t, std::size_t>> sizes;
    for (std::size_t w = 1; w <= 3 * 32 + 1; ++w) {
        sizes.emplace_back(w, 1 + w % 5);
    }
    sizes.emplace_back(2448, 3);
    std::vector<std::uint32_t> pairs(planes::kHistogramPairCounters);
    for (auto [w, h] : sizes) {
        auto src = GuardedBuffer::source(w * h * sample.sampleBytes * sample.channels, w % 16);
        fillRandom(src.data(), src.size(), rng);
        const Region regions[] = {{0, 0, w, h}, {w / 3, h / 2, w - w / 3, h - h / 2}, {1 % w, 0, w / 2, h}};
        for (const Region& r : regions) {
            planes::HistogramFrame f;
            f.data = src.data();
            f.width = w;
            f.height = h;
            f.sampleBytes = sample.sampleBytes;
            f.bits = sample.bits;
            f.bayer = sample.bayer;
            f.channels = sample.channels;
            f.x = r.x;
            f.y = r.y;
            f.regionWidth = r.width;
            f.regionHeight = r.height;
            const std::vector<std::uint32_t> want = bruteForce(f);
            std::vector<std::uint32_t> got(want.size(), 0xDEADBEEF), scalar(want.size(), 0xDEADBEEF);
            planes::histogram(kernels::table(isa), f, got.data(), pairs.data());
            planes::histogram(kernels::table(Isa::Scalar), f, scalar.data(), pairs.data());
            ASSERT_EQ(got, want) << w << "x" << h << " region at " << r.x << "," << r.y;
            ASSERT_TRUE(std::memcmp(got.data(), scalar.data(), got.size() * sizeof got[0]) == 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllTables, HistogramKernelTest,
                         ::testing::Combine(::testing::Values(Isa::Scalar, Isa::Sse2, Isa::Avx2),
                                            ::testing::ValuesIn(kSampleCases)),
                         [](const auto& p) {
                             return isaName(std::get<0>(p.param)) + "_" + std::get<1>(p.param).name;
                         });

// A frame of one value stresses the repeated-counter path: every sample lands in one bin per site.
TEST(HistogramPlane, ConstantFrameFillsOneBinPerSite) {
    const std::size_t w = 37, h = 5;
    std::vector<std::uint8_t> frame(w * h, 200);
    std::vector<std::uint32_t> pairs(planes::kHistogramPairCounters), bins(4 * 256);
    planes::HistogramFrame f;
    f.data = frame.data();
    f.width = f.regionWidth = w;
    f.height = f.regionHeight = h;
    f.bayer = true;
    planes::histogram(kernels::table(Isa::Scalar), f, bins.data(), pairs.data());
    // Sites of a 37x5 frame: 19 even and 18 odd columns, 3 even and 2 odd rows.
    EXPECT_EQ(bins[0 * 256 + 200], 19u * 3);
    EXPECT_EQ(bins[1 * 256 + 200], 18u * 3);
    EXPECT_EQ(bins[2 * 256 + 200], 19u * 2);
    EXPECT_EQ(bins[3 * 256 + 200], 18u * 2);
    std::uint64_t total = 0;
    for (std::uint32_t b : bins) {
        total += b;
    }
    EXPECT_EQ(total, w * h);
}

} // namespace
} // namespace pixmill::test
