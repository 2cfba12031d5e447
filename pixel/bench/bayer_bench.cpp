// Demosaic cases: the eight phase workers at 8 and 12 bits and the packed dispatcher, against OpenCV's
// bilinear cvtColor and memcpy of the output.
#include "bench_frames.h"
#include "bench_registry.h"
#include "pixmill.h"

#include <cstring>
#include <string>

#if PIXMILL_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace pixmill::bench {
namespace {

using Worker = void (*)(uint32_t, const ImageDescriptor*, void*, const uint32_t*);

struct PhaseWorker {
    const char* name;
    Worker worker;
    uint32_t phase;
};

constexpr PhaseWorker kWorkers[] = {
    {"ConvertBayGrToRgb", ConvertBayGrToRgb, 0}, {"ConvertBayRgToRgb", ConvertBayRgToRgb, 1},
    {"ConvertBayGbToRgb", ConvertBayGbToRgb, 2}, {"ConvertBayBgToRgb", ConvertBayBgToRgb, 3},
    {"ConvertBayGrToBgr", ConvertBayGrToBgr, 0}, {"ConvertBayRgToBgr", ConvertBayRgToBgr, 1},
    {"ConvertBayGbToBgr", ConvertBayGbToBgr, 2}, {"ConvertBayBgToBgr", ConvertBayBgToBgr, 3},
};

std::vector<std::string> bayerPeers(const FrameSize& size, bool sixteenBit) {
    std::vector<std::string> peers;
#if PIXMILL_BENCH_OPENCV
    const std::string name = sixteenBit ? "cvtColor_BayerRG2BGR_16u" : "cvtColor_BayerRG2BGR_8u";
    addPeerCase(name, size, [size, sixteenBit](benchmark::State& state) {
        const int type = sixteenBit ? CV_16UC1 : CV_8UC1;
        cv::Mat src(size.height, size.width, type);
        cv::randu(src, 0, sixteenBit ? 4096 : 256);
        cv::Mat dst(size.height, size.width, sixteenBit ? CV_16UC3 : CV_8UC3);
        for (auto _ : state) {
            cv::cvtColor(src, dst, cv::COLOR_BayerRG2BGR);
            benchmark::DoNotOptimize(dst.data);
        }
    });
    peers.push_back(name);
#else
    (void)sixteenBit;
#endif
    peers.push_back(addMemcpyPeer(size, static_cast<std::size_t>(size.width) * size.height * 3));
    return peers;
}

} // namespace

void registerBayerCases() {
    for (const FrameSize& size : kFrameSizes) {
        const auto pixels = static_cast<std::size_t>(size.width) * size.height;
        for (bool sixteenBit : {false, true}) {
            const std::vector<std::string> peers = bayerPeers(size, sixteenBit);
            for (const PhaseWorker& w : kWorkers) {
                const uint32_t code = (sixteenBit ? kPixmillBayerGR12 : kPixmillBayerGR8) + w.phase;
                addPixmillCase(std::string(w.name) + (sixteenBit ? "12" : "8"), size, peers,
                               [size, pixels, code, w, sixteenBit](benchmark::State& state) {
                                   const auto frame8 = randomFrame(sixteenBit ? 0 : pixels);
                                   const auto frame16 = randomSamples(sixteenBit ? pixels : 0, 12);
                                   std::vector<std::uint8_t> dst(pixels * 3);
                                   const void* data = sixteenBit ? static_cast<const void*>(frame16.data())
                                                                 : static_cast<const void*>(frame8.data());
                                   const ImageDescriptor desc{code, static_cast<uint32_t>(size.width),
                                                              static_cast<uint32_t>(size.height), 0, data};
                                   const uint32_t count =
                                       static_cast<uint32_t>(pixels * (sixteenBit ? 6 : 3));
                                   for (auto _ : state) {
                                       w.worker(0, &desc, dst.data(), &count);
                                       benchmark::DoNotOptimize(dst.data());
                                   }
                               });
            }
        }
        // Half size for a picture shown at half size or less, beside the full-size demosaic it replaces
        // there and the memcpy of its own output.
        const std::string fullSize = "ConvertBayerToBgr8";
        addPeerCase(fullSize, size, [size, pixels](benchmark::State& state) {
            const auto frame = randomFrame(pixels);
            std::vector<std::uint8_t> dst(pixels * 3);
            const ImageDescriptor desc{kPixmillBayerRG8, static_cast<uint32_t>(size.width),
                                       static_cast<uint32_t>(size.height), 0, frame.data()};
            for (auto _ : state) {
                ConvertBayerToBgr(0, &desc, dst.data(), nullptr);
                benchmark::DoNotOptimize(dst.data());
            }
        });
        const std::size_t halfBytes = static_cast<std::size_t>(size.width / 2) * (size.height / 2) * 3;
        addPixmillCase("ConvertBayerToBgrHalf8", size, {fullSize, addMemcpyPeer(size, halfBytes)},
                       [size, pixels, halfBytes](benchmark::State& state) {
                           const auto frame = randomFrame(pixels);
                           std::vector<std::uint8_t> dst(halfBytes);
                           const ImageDescriptor desc{kPixmillBayerRG8, static_cast<uint32_t>(size.width),
                                                      static_cast<uint32_t>(size.height), 0, frame.data()};
                           for (auto _ : state) {
                               ConvertBayerToBgrHalf(0, &desc, dst.data(), nullptr);
                               benchmark::DoNotOptimize(dst.data());
                           }
                       });
        // The application's call for a packed Bayer stream: unpack, then demosaic.
        addPixmillCase(
            "ConvertBayerPackedToBgr12Packed", size, bayerPeers(size, true),
            [size, pixels](benchmark::State& state) {
                const auto packed = randomFrame(pixels * 3 / 2);
                std::vector<std::uint16_t> unpacked((pixels * 3 / 2 + 11) / 12 * 8);
                std::vector<std::uint8_t> dst(pixels * 3);
                const ImageDescriptor desc{kPixmillBayerRG12Packed, static_cast<uint32_t>(size.width),
                                           static_cast<uint32_t>(size.height), 0, packed.data()};
                const uint32_t count = static_cast<uint32_t>(pixels * 6);
                const uint32_t packedCount = static_cast<uint32_t>(pixels * 3 / 2);
                for (auto _ : state) {
                    ConvertBayerPackedToBgr(0, &desc, dst.data(), &count, unpacked.data(), &packedCount);
                    benchmark::DoNotOptimize(dst.data());
                }
            });
    }
}

} // namespace pixmill::bench
