// YUV cases against libyuv's packed YUV to ARGB and memcpy of the output; each case checks its output
// against the equation.
#include "bench_frames.h"
#include "bench_registry.h"
#include "pixmill.h"

#include <cstring>
#include <string>

#if PIXMILL_BENCH_LIBYUV
#include <libyuv/convert_argb.h>
#endif

namespace pixmill::bench {
namespace {

std::uint8_t clampByte(int v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The header's equation for one pixel, written here again as the benchmark's own check: B, G, R.
void equationPixel(int y, int u, int v, std::uint8_t* bgr) {
    const int c = y - 16, d = u - 128, e = v - 128;
    bgr[0] = clampByte((298 * c + 516 * d + 128) >> 8);
    bgr[1] = clampByte((298 * c - 100 * d - 208 * e + 128) >> 8);
    bgr[2] = clampByte((298 * c + 409 * e + 128) >> 8);
}

} // namespace

void registerYuvCases() {
    using Worker = void (*)(const void*, void*, uint32_t);
    struct YuvCase {
        const char* name;
        Worker worker;
        std::size_t groupBytes;
        std::size_t groupPixels;
        // Where a group keeps its U and V and the Y of each of its pixels.
        std::size_t u, v;
        std::size_t y[4];
    };
    const YuvCase workers[] = {{"ConvertYUV422toBGR8", ConvertYUV422toBGR8, 4, 2, 0, 2, {1, 3}},
                               {"ConvertYUV422PackedtoBGR8", ConvertYUV422PackedtoBGR8, 6, 2, 0, 3, {2, 5}},
                               {"ConvertYUV411toBGR8", ConvertYUV411toBGR8, 6, 4, 0, 3, {1, 2, 4, 5}},
                               {"ConvertYUV444toBGR8", ConvertYUV444toBGR8, 3, 1, 0, 2, {1}}};
    for (const FrameSize& size : kFrameSizes) {
        const auto pixels = static_cast<std::size_t>(size.width) * size.height;
        std::vector<std::string> peers;
#if PIXMILL_BENCH_LIBYUV
        // U Y0 V Y1 is libyuv's UYVY. libyuv rounds with its own fixed-point constants (about one channel
        // value in seven differs from the equation, by up to 2) and writes 4-byte pixels: a comparison of
        // speed only.
        addPeerCase("libyuv_UYVYToARGB", size, [size, pixels](benchmark::State& state) {
            const auto src = randomFrame(pixels * 2);
            std::vector<std::uint8_t> dst(pixels * 4);
            for (auto _ : state) {
                libyuv::UYVYToARGB(src.data(), size.width * 2, dst.data(), size.width * 4, size.width,
                                   size.height);
                benchmark::DoNotOptimize(dst.data());
            }
        });
        peers.push_back("libyuv_UYVYToARGB");
#endif
        peers.push_back(addMemcpyPeer(size, pixels * 3));
        for (const YuvCase& y : workers) {
            addPixmillCase(y.name, size, peers, [pixels, y](benchmark::State& state) {
                const std::size_t count = pixels / y.groupPixels * y.groupBytes;
                const auto src = randomFrame(count);
                std::vector<std::uint8_t> dst(pixels * 3);
                for (auto _ : state) {
                    y.worker(src.data(), dst.data(), static_cast<uint32_t>(count));
                    benchmark::DoNotOptimize(dst.data());
                }
                // Every pixel of the last run against the equation.
                std::uint8_t want[3];
                for (std::size_t px = 0; px < pixels; ++px) {
                    const std::uint8_t* group = src.data() + px / y.groupPixels * y.groupBytes;
                    equationPixel(group[y.y[px % y.groupPixels]], group[y.u], group[y.v], want);
                    if (std::memcmp(want, dst.data() + 3 * px, 3) != 0) {
                        state.SkipWithError("a pixel differs from the equation");
                        return;
                    }
                }
                state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pixels));
            });
        }
    }
}

} // namespace pixmill::bench
