// YUV cases against libyuv's packed YUV to ARGB and memcpy of the output.
#include "bench_frames.h"
#include "bench_registry.h"
#include "pixmill.h"

#include <string>

#if PIXMILL_BENCH_LIBYUV
#include <libyuv/convert_argb.h>
#endif

namespace pixmill::bench {

void registerYuvCases() {
    using Worker = void (*)(const void*, void*, uint32_t);
    struct YuvCase {
        const char* name;
        Worker worker;
        std::size_t groupBytes;
        std::size_t groupPixels;
    };
    const YuvCase workers[] = {{"ConvertYUV422toBGR8", ConvertYUV422toBGR8, 4, 2},
                               {"ConvertYUV422PackedtoBGR8", ConvertYUV422PackedtoBGR8, 6, 2},
                               {"ConvertYUV411toBGR8", ConvertYUV411toBGR8, 6, 4},
                               {"ConvertYUV444toBGR8", ConvertYUV444toBGR8, 3, 1}};
    for (const FrameSize& size : kFrameSizes) {
        const auto pixels = static_cast<std::size_t>(size.width) * size.height;
        std::vector<std::string> peers;
#if PIXMILL_BENCH_LIBYUV
        // U Y0 V Y1 is libyuv's UYVY.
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
            });
        }
    }
}

} // namespace pixmill::bench
