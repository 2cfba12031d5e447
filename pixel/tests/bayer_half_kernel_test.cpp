// Half-size demosaic: every kernel table against a literal per-cell rule on random frames of many layouts.
#include "guarded_buffer.h"
#include "planes/bayer_half_plane.h"
#include "test_frames.h"

#include <cstring>
#include <gtest/gtest.h>
#include <tuple>

namespace pixmill::test {
namespace {

using kernels::Isa;
using planes::BayerPhase;

// The colours of a 2x2 cell, row by row, for the phases in BayerPhase order.
constexpr const char* kCellColours[] = {"GRBG", "RGGB", "GBRG", "BGGR"};
constexpr const char* kPhaseNames[] = {"GR", "RG", "GB", "BG"};

struct Layout {
    int width;
    int height;
    std::size_t srcPad = 0;
    std::size_t dstPad = 0;
    std::size_t srcMisalign = 0;
    std::size_t dstMisalign = 0;
    bool bottomUp = false;
};

// The rule stated per cell: the red and blue samples as they are, green the rounded mean of the two.
std::vector<std::uint8_t> bruteForceHalf(const char* colours, const std::vector<std::uint8_t>& samples,
                                         int width, int height) {
    const int w = width / 2, h = height / 2;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 3);
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            unsigned r = 0, b = 0, greens = 0;
            for (int k = 0; k < 4; ++k) {
                const unsigned v = samples[static_cast<std::size_t>(2 * j + k / 2) * width + 2 * i + k % 2];
                if (colours[k] == 'R') {
                    r = v;
                } else if (colours[k] == 'B') {
                    b = v;
                } else {
                    greens += v;
                }
            }
            std::uint8_t* px = &out[(static_cast<std::size_t>(j) * w + i) * 3];
            px[0] = static_cast<std::uint8_t>(b);
            px[1] = static_cast<std::uint8_t>((greens + 1) / 2);
            px[2] = static_cast<std::uint8_t>(r);
        }
    }
    return out;
}

// Converts `samples` laid out as `layout` with `table` and checks every output row against the rule, the row
// pads and the fences.
void expectHalfRule(const kernels::KernelTable& table, int phase, const Layout& layout,
                    const std::vector<std::uint8_t>& samples) {
    const auto w = static_cast<std::size_t>(layout.width), h = static_cast<std::size_t>(layout.height);
    const std::size_t srcStride = w + layout.srcPad;
    auto src = GuardedBuffer::source(srcStride * h, layout.srcMisalign);
    for (std::size_t y = 0; y < h; ++y) {
        std::memcpy(src.data() + y * srcStride, samples.data() + y * w, w);
    }
    const std::size_t outRow = w / 2 * 3, outRows = h / 2;
    const std::size_t dstStride = outRow + layout.dstPad;
    GuardedBuffer dst(dstStride * outRows, layout.dstMisalign);
    std::uint8_t* top = layout.bottomUp ? dst.data() + (outRows - 1) * dstStride : dst.data();
    const auto step = static_cast<std::ptrdiff_t>(dstStride) * (layout.bottomUp ? -1 : 1);
    planes::demosaicHalf(table, planes::bayerHalfFrame(static_cast<BayerPhase>(phase), src.data(),
                                                       static_cast<std::ptrdiff_t>(srcStride), top, step,
                                                       layout.width, layout.height));

    const std::vector<std::uint8_t> want =
        bruteForceHalf(kCellColours[phase], samples, layout.width, layout.height);
    for (std::size_t j = 0; j < outRows; ++j) {
        const std::size_t stored = layout.bottomUp ? outRows - 1 - j : j;
        const std::uint8_t* got = dst.data() + stored * dstStride;
        ASSERT_EQ(0, std::memcmp(got, want.data() + j * outRow, outRow))
            << layout.width << "x" << layout.height << ", output row " << j << ", seed " << kSeed;
        for (std::size_t i = outRow; i < dstStride; ++i) {
            ASSERT_EQ(got[i], 0xCD) << "row pad written in row " << j;
        }
    }
    EXPECT_TRUE(dst.fencesIntact()) << layout.width << "x" << layout.height;
}

std::vector<std::uint8_t> randomFrame(const Layout& layout, int phase) {
    std::mt19937 rng(kSeed + static_cast<std::uint32_t>(layout.width * 131 + layout.height + phase));
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(layout.width) * layout.height);
    fillRandom(samples.data(), samples.size(), rng);
    return samples;
}

using HalfParam = std::tuple<Isa, int, Layout>;

class BayerHalfTest : public ::testing::TestWithParam<HalfParam> {};

TEST_P(BayerHalfTest, EveryCellFollowsTheRule) {
    const auto& [isa, phase, layout] = GetParam();
    if (!dispatch::isaAvailable(isa)) {
        GTEST_SKIP() << isaName(isa) << " is not available on this processor or build";
    }
    expectHalfRule(kernels::table(isa), phase, layout, randomFrame(layout, phase));
}

// Every width from one cell to past three AVX2 steps (32 cells each), so that every split between the vector
// prefix and the scalar tail is met.
using WidthParam = std::tuple<Isa, int>;

class BayerHalfWidthTest : public ::testing::TestWithParam<WidthParam> {};

TEST_P(BayerHalfWidthTest, EveryWidthFollowsTheRule) {
    const auto& [isa, phase] = GetParam();
    if (!dispatch::isaAvailable(isa)) {
        GTEST_SKIP() << isaName(isa) << " is not available on this processor or build";
    }
    for (int width = 2; width <= 2 * (3 * 32 + 1) + 1; ++width) {
        const Layout layout{width, 4, 0, 0, static_cast<std::size_t>(width % 5), 0, false};
        expectHalfRule(kernels::table(isa), phase, layout, randomFrame(layout, phase));
        if (HasFatalFailure()) {
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllTables, BayerHalfWidthTest,
                         ::testing::Combine(::testing::Values(Isa::Scalar, Isa::Sse2, Isa::Avx2),
                                            ::testing::Range(0, 4)),
                         [](const ::testing::TestParamInfo<WidthParam>& p) {
                             return isaName(std::get<0>(p.param)) + "_" + kPhaseNames[std::get<1>(p.param)];
                         });

const Layout kLayouts[] = {
    {2, 2},
    {3, 3},
    {5, 7},
    {16, 16},
    {33, 9},
    {66, 5, 3, 5, 1, 7},
    {131, 12, 0, 0, 3, 0, true},
    {258, 8, 13, 2, 0, 1, true},
    {612, 6},
};

std::string layoutName(const Layout& l) {
    std::string n = std::to_string(l.width) + "x" + std::to_string(l.height);
    if (l.srcPad || l.dstPad) {
        n += "_pad" + std::to_string(l.srcPad) + "_" + std::to_string(l.dstPad);
    }
    if (l.srcMisalign || l.dstMisalign) {
        n += "_off" + std::to_string(l.srcMisalign) + "_" + std::to_string(l.dstMisalign);
    }
    return l.bottomUp ? n + "_bottomUp" : n;
}

INSTANTIATE_TEST_SUITE_P(AllTables, BayerHalfTest,
                         ::testing::Combine(::testing::Values(Isa::Scalar, Isa::Sse2, Isa::Avx2),
                                            ::testing::Range(0, 4), ::testing::ValuesIn(kLayouts)),
                         [](const ::testing::TestParamInfo<HalfParam>& p) {
                             return isaName(std::get<0>(p.param)) + "_" + kPhaseNames[std::get<1>(p.param)] +
                                    "_" + layoutName(std::get<2>(p.param));
                         });

} // namespace
} // namespace pixmill::test
