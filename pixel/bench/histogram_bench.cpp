// Histogram cases: 8- and 12-bit Bayer and mono frames and RGB8, noise and a smooth ramp, against OpenCV's
// calcHist.
// Each case checks afterwards that the counters hold every pixel of the frame, and reports pixels per second.
#include "bench_frames.h"
#include "bench_registry.h"
#include "pixmill.h"

#include <numeric>
#include <string>
#include <vector>

#if PIXMILL_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace pixmill::bench {
namespace {

struct HistogramCase {
    const char* name;
    uint32_t code;
    int bits;
    int channels = 1; // interleaved samples per pixel
};

constexpr HistogramCase kCases[] = {
    {"HistogramImage_BayerRG8", kPixmillBayerRG8, 8}, {"HistogramImage_BayerRG12", kPixmillBayerRG12, 12},
    {"HistogramImage_Mono8", kPixmillMono8, 8},       {"HistogramImage_Mono12", kPixmillMono12, 12},
    {"HistogramImage_RGB8", kPixmillRGB8, 8, 3},
};

// Samples of `bits` bits, 1 or 2 bytes each: noise (every counter far from the last) or a diagonal ramp
// (neighbours repeat counters, as in a real picture).
std::vector<std::uint8_t> frameBytes(const FrameSize& size, int bits, bool ramp) {
    const auto pixels = static_cast<std::size_t>(size.width) * size.height;
    const std::size_t bytes = bits == 8 ? 1 : 2;
    std::vector<std::uint8_t> out = randomFrame(pixels * bytes);
    const unsigned mask = (1u << bits) - 1;
    for (std::size_t i = 0; i < pixels; ++i) {
        unsigned v = bytes == 1 ? out[i] : out[2 * i] | (out[2 * i + 1] << 8);
        if (ramp) {
            v = static_cast<unsigned>((i % size.width) / 4 + i / size.width);
        }
        v &= mask;
        if (bytes == 1) {
            out[i] = static_cast<std::uint8_t>(v);
        } else {
            out[2 * i] = static_cast<std::uint8_t>(v);
            out[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
    }
    return out;
}

std::vector<std::string> histogramPeers(const FrameSize& size, int bits) {
    std::vector<std::string> peers;
#if PIXMILL_BENCH_OPENCV
    const std::string name = "calcHist_" + std::to_string(bits) + "bit";
    addPeerCase(name, size, [size, bits](benchmark::State& state) {
        cv::Mat src(size.height, size.width, bits == 8 ? CV_8UC1 : CV_16UC1);
        cv::randu(src, 0, 1 << bits);
        const int channels[] = {0};
        const int histSize[] = {1 << bits};
        const float range[] = {0, static_cast<float>(1 << bits)};
        const float* ranges[] = {range};
        cv::Mat hist;
        for (auto _ : state) {
            cv::calcHist(&src, 1, channels, cv::Mat(), hist, 1, histSize, ranges);
            benchmark::DoNotOptimize(hist.data);
        }
    });
    peers.push_back(name);
#else
    (void)size;
    (void)bits;
#endif
    return peers;
}

} // namespace

void registerHistogramCases() {
    for (const FrameSize& size : kFrameSizes) {
        const auto pixels = static_cast<std::size_t>(size.width) * size.height;
        for (const HistogramCase& c : kCases) {
            const std::vector<std::string> peers = histogramPeers(size, c.bits);
            for (bool ramp : {false, true}) {
                const std::string name = std::string(c.name) + (ramp ? "_ramp" : "_noise");
                addPixmillCase(name, size, peers, [size, pixels, c, ramp](benchmark::State& state) {
                    // A colour frame's samples are made as one channel of channels x width.
                    const FrameSize samples{size.width * c.channels, size.height};
                    const std::vector<std::uint8_t> frame = frameBytes(samples, c.bits, ramp);
                    const ImageDescriptor desc{c.code, static_cast<uint32_t>(size.width),
                                               static_cast<uint32_t>(size.height), 0, frame.data()};
                    std::vector<uint32_t> bins(HistogramSites(c.code) << HistogramBits(c.code));
                    std::vector<uint32_t> work(PIXMILL_HISTOGRAM_WORK_BYTES / sizeof(uint32_t));
                    for (auto _ : state) {
                        HistogramImage(&desc, nullptr, bins.data(), work.data());
                        benchmark::DoNotOptimize(bins.data());
                        benchmark::ClobberMemory();
                    }
                    const std::uint64_t counted = std::accumulate(bins.begin(), bins.end(), std::uint64_t{0});
                    if (counted != pixels * static_cast<std::size_t>(c.channels)) {
                        state.SkipWithError("the counters do not hold every pixel of the frame");
                        return;
                    }
                    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pixels));
                });
            }
        }
    }
}

} // namespace pixmill::bench
