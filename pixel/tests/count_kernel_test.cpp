// Count-based kernels (unpackers, mono, YUV) and rotations: vector tables against the scalar table.
#include "guarded_buffer.h"
#include "planes/count_planes.h"
#include "planes/rotate_plane.h"
#include "test_frames.h"

#include <cstring>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace pixmill::test {
namespace {

using kernels::Isa;
using kernels::KernelTable;

// One count-based worker: bytes per unit in and out, and how to run it over n units with a table.
struct CountWorker {
    const char* name;
    std::size_t srcUnit;
    std::size_t dstUnit;
    void (*run)(const KernelTable&, const std::uint8_t*, std::uint8_t*, std::size_t);
};

const CountWorker kCountWorkers[] = {
    {"Unpack10", 12, 16,
     [](const KernelTable& t, const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
         planes::unpack10(t, s, d, n);
     }},
    {"Unpack12", 12, 16,
     [](const KernelTable& t, const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
         planes::unpack12(t, s, d, n);
     }},
    {"Mono16Low", 2, 3,
     [](const KernelTable& t, const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
         planes::monoShift(t, s, d, n, 0);
     }},
    {"Mono10", 2, 3,
     [](const KernelTable& t, const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
         planes::monoShift(t, s, d, n, 2);
     }},
    {"Mono12", 2, 3,
     [](const KernelTable& t, const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
         planes::monoShift(t, s, d, n, 4);
     }},
    {"MonoPacked", 3, 6, planes::monoPacked},
    {"Yuv411", 6, 12, planes::yuv411},
    {"Yuv422", 4, 6, planes::yuv422},
    {"Yuv422Packed", 6, 6, planes::yuv422Packed},
    {"Yuv444", 3, 3, planes::yuv444},
};

class CountKernelTest : public ::testing::TestWithParam<std::tuple<Isa, CountWorker>> {};

// Unit counts from 0 to past three AVX2 blocks, then frame-sized ones; misaligned starts on both sides.
TEST_P(CountKernelTest, MatchesScalarTable) {
    const auto [isa, worker] = GetParam();
    if (!dispatch::isaAvailable(isa)) {
        GTEST_SKIP() << isaName(isa) << " is not available on this processor or build";
    }
    SCOPED_TRACE(testing::Message() << "seed " << kSeed);
    std::mt19937 rng(kSeed);
    std::vector<std::size_t> counts;
    for (std::size_t n = 0; n <= 3 * 32 + 1; ++n) {
        counts.push_back(n);
    }
    counts.insert(counts.end(), {640 * 3 + 5, 2448 * 4 + 3});
    for (std::size_t n : counts) {
        auto src = GuardedBuffer::source(n * worker.srcUnit, n % 16);
        fillRandom(src.data(), src.size(), rng);
        GuardedBuffer want(n * worker.dstUnit, (n * 3) % 16);
        GuardedBuffer got(n * worker.dstUnit, (n * 3) % 16);
        worker.run(kernels::table(Isa::Scalar), src.data(), want.data(), n);
        worker.run(kernels::table(isa), src.data(), got.data(), n);
        ASSERT_TRUE(got.fencesIntact()) << n << " units";
        ASSERT_TRUE(std::memcmp(got.data(), want.data(), want.size()) == 0) << n << " units";
    }
}

INSTANTIATE_TEST_SUITE_P(VectorTables, CountKernelTest,
                         ::testing::Combine(::testing::Values(Isa::Sse2, Isa::Avx2),
                                            ::testing::ValuesIn(kCountWorkers)),
                         [](const auto& p) {
                             return isaName(std::get<0>(p.param)) + "_" + std::get<1>(p.param).name;
                         });

class YuvRangeTest : public ::testing::TestWithParam<Isa> {};

// The vector 4:2:2 kernels keep their sums within 16 bits by the ranges of Y, U and V: every triple, each Y
// once as the first and once as the second pixel of a group, plain and packed, against the scalar table.
TEST_P(YuvRangeTest, EveryYuvTripleMatchesScalarTable) {
    const Isa isa = GetParam();
    if (!dispatch::isaAvailable(isa)) {
        GTEST_SKIP() << isaName(isa) << " is not available on this processor or build";
    }
    constexpr std::size_t kGroups = 256 * 256; // every U, V for one pair of Y values
    std::vector<std::uint8_t> plain(4 * kGroups), packed(6 * kGroups);
    std::vector<std::uint8_t> want(6 * kGroups), got(6 * kGroups);
    for (unsigned y = 0; y < 256; ++y) {
        for (std::size_t g = 0; g < kGroups; ++g) {
            const auto u = static_cast<std::uint8_t>(g & 0xFF), v = static_cast<std::uint8_t>(g >> 8);
            const auto y0 = static_cast<std::uint8_t>(y), y1 = static_cast<std::uint8_t>(255 - y);
            const std::uint8_t plainGroup[4] = {u, y0, v, y1};
            // Low nibbles hold noise the kernels must ignore.
            const std::uint8_t packedGroup[6] = {u, static_cast<std::uint8_t>(g * 7),  y0,
                                                 v, static_cast<std::uint8_t>(g * 13), y1};
            std::memcpy(&plain[4 * g], plainGroup, 4);
            std::memcpy(&packed[6 * g], packedGroup, 6);
        }
        planes::yuv422(kernels::table(Isa::Scalar), plain.data(), want.data(), kGroups);
        planes::yuv422(kernels::table(isa), plain.data(), got.data(), kGroups);
        ASSERT_TRUE(want == got) << "plain, Y " << y << " and " << 255 - y;
        planes::yuv422Packed(kernels::table(isa), packed.data(), got.data(), kGroups);
        ASSERT_TRUE(want == got) << "packed, Y " << y << " and " << 255 - y;
    }
}

INSTANTIATE_TEST_SUITE_P(VectorTables, YuvRangeTest, ::testing::Values(Isa::Sse2, Isa::Avx2),
                         [](const auto& p) { return isaName(p.param); });

class InterlacedKernelTest : public ::testing::TestWithParam<Isa> {};

// The field worker walks rows through the vector 4:2:2 kernel: rows and the rows between must match.
TEST_P(InterlacedKernelTest, MatchesScalarTableForBothFields) {
    const Isa isa = GetParam();
    if (!dispatch::isaAvailable(isa)) {
        GTEST_SKIP() << isaName(isa) << " is not available on this processor or build";
    }
    std::mt19937 rng(kSeed);
    for (std::size_t width : {2u, 6u, 34u, 70u, 640u}) {
        for (std::size_t groups : {width / 2 * 3, width / 2 * 3 + 1}) {
            for (bool upper : {true, false}) {
                auto src = GuardedBuffer::source(groups * 4, 3);
                fillRandom(src.data(), src.size(), rng);
                const std::size_t rows = 2 * ((groups + width / 2 - 1) / (width / 2));
                GuardedBuffer want(rows * width * 3, 5), got(rows * width * 3, 5);
                planes::yuv422Interlaced(kernels::table(Isa::Scalar), src.data(), want.data(), groups, upper,
                                         width);
                planes::yuv422Interlaced(kernels::table(isa), src.data(), got.data(), groups, upper, width);
                ASSERT_TRUE(got.fencesIntact());
                ASSERT_TRUE(std::memcmp(got.data(), want.data(), want.size()) == 0) << "width " << width;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(VectorTables, InterlacedKernelTest, ::testing::Values(Isa::Sse2, Isa::Avx2),
                         [](const auto& p) { return isaName(p.param); });

class StreamedFlipTest : public ::testing::TestWithParam<Isa> {};

// Frames above the streaming size take the vector tables' cache-bypassing row copies at 0 degrees.
TEST_P(StreamedFlipTest, MatchesScalarTable) {
    const Isa isa = GetParam();
    if (!dispatch::isaAvailable(isa)) {
        GTEST_SKIP() << isaName(isa) << " is not available on this processor or build";
    }
    std::mt19937 rng(kSeed);
    const std::size_t w = 1601, h = 1400, bpp = 4; // 8.97 MB, rows not a multiple of the store width
    auto src = GuardedBuffer::source(w * h * bpp, 3);
    fillRandom(src.data(), src.size(), rng);
    GuardedBuffer want(w * h * bpp, 7), got(w * h * bpp, 7);
    planes::rotate(kernels::table(Isa::Scalar), planes::Turn::None, src.data(), want.data(), w, h, bpp);
    planes::rotate(kernels::table(isa), planes::Turn::None, src.data(), got.data(), w, h, bpp);
    ASSERT_TRUE(got.fencesIntact());
    ASSERT_TRUE(std::memcmp(got.data(), want.data(), want.size()) == 0);
}

INSTANTIATE_TEST_SUITE_P(VectorTables, StreamedFlipTest, ::testing::Values(Isa::Sse2, Isa::Avx2),
                         [](const auto& p) { return isaName(p.param); });

std::string rotateCaseName(const ::testing::TestParamInfo<std::tuple<Isa, planes::Turn, std::size_t>>& p) {
    static const char* const kTurns[] = {"0", "90", "180", "270"};
    return isaName(std::get<0>(p.param)) + "_" + kTurns[static_cast<int>(std::get<1>(p.param))] + "_bpp" +
           std::to_string(std::get<2>(p.param));
}

class RotateKernelTest : public ::testing::TestWithParam<std::tuple<Isa, planes::Turn, std::size_t>> {};

TEST_P(RotateKernelTest, MatchesScalarTable) {
    const auto [isa, turn, bpp] = GetParam();
    if (!dispatch::isaAvailable(isa)) {
        GTEST_SKIP() << isaName(isa) << " is not available on this processor or build";
    }
    SCOPED_TRACE(testing::Message() << "seed " << kSeed);
    std::mt19937 rng(kSeed);
    const std::pair<std::size_t, std::size_t> sizes[] = {
        {1, 1},   {1, 7},   {7, 1},    {2, 3},    {31, 17},    {33, 65},
        {64, 64}, {97, 45}, {640, 12}, {13, 480}, {1201, 1100}}; // the last one streams at 4 bytes per pixel
    for (auto [w, h] : sizes) {
        auto src = GuardedBuffer::source(w * h * bpp, w % 16);
        fillRandom(src.data(), src.size(), rng);
        GuardedBuffer want(w * h * bpp, h % 16), got(w * h * bpp, h % 16);
        planes::rotate(kernels::table(Isa::Scalar), turn, src.data(), want.data(), w, h, bpp);
        planes::rotate(kernels::table(isa), turn, src.data(), got.data(), w, h, bpp);
        ASSERT_TRUE(got.fencesIntact()) << w << "x" << h;
        ASSERT_TRUE(std::memcmp(got.data(), want.data(), want.size()) == 0) << w << "x" << h;
    }
}

INSTANTIATE_TEST_SUITE_P(VectorTables, RotateKernelTest,
                         ::testing::Combine(::testing::Values(Isa::Sse2, Isa::Avx2),
                                            ::testing::Values(planes::Turn::None, planes::Turn::Quarter,
                                                              planes::Turn::Half,
                                                              planes::Turn::ThreeQuarters),
                                            ::testing::Values(1u, 2u, 3u, 4u, 6u)),
                         rotateCaseName);

} // namespace
} // namespace pixmill::test
