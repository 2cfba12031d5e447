// Histogram cases: 8- and 12-bit Bayer and mono frames and RGB8, noise and a smooth ramp, against OpenCV's
// calcHist.
// Each case checks afterwards that the counters hold every pixel of the frame, and reports pixels per second.
#include "bench_frames.h"
#include "bench_registry.h"
#include "pixmill.h"

#include <cstring>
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

// The floors a histogram of the frame cannot go below on this machine, each over the same frame:
// - frameSum: the frame read once (a plain sum of its 64-bit words), the memory-bandwidth floor;
// - storeFloor: one store per sample at the sample's counter without the read-modify-write, the rate at
//   which the core commits stores to scattered cache lines, which bounds any one-counter-per-sample method.
void addFloorPeers(std::vector<std::string>& peers, const FrameSize& size, int bits) {
    const auto pixels = static_cast<std::size_t>(size.width) * size.height;
    const std::size_t bytes = pixels * (bits == 8 ? 1 : 2);
    const std::string sum = "frameSum" + std::to_string(bytes);
    addPeerCase(sum, size, [bytes](benchmark::State& state) {
        const std::vector<std::uint8_t> frame = randomFrame(bytes);
        const std::size_t words = bytes / sizeof(std::uint64_t);
        std::uint64_t expected = 0;
        for (std::size_t i = 0; i < words * sizeof(std::uint64_t); ++i) {
            expected += static_cast<std::uint64_t>(frame[i]) << (8 * (i % 8));
        }
        std::uint64_t total = 0;
        for (auto _ : state) {
            // Four independent sums keep several loads in flight.
            std::uint64_t s[4] = {0, 0, 0, 0};
            std::size_t i = 0;
            for (; i + 4 <= words; i += 4) {
                for (std::size_t k = 0; k < 4; ++k) {
                    std::uint64_t w;
                    std::memcpy(&w, frame.data() + 8 * (i + k), sizeof w);
                    s[k] += w;
                }
            }
            for (; i < words; ++i) {
                std::uint64_t w;
                std::memcpy(&w, frame.data() + 8 * i, sizeof w);
                s[0] += w;
            }
            total = s[0] + s[1] + s[2] + s[3];
            benchmark::DoNotOptimize(total);
        }
        if (total != expected) {
            state.SkipWithError("the sum does not match the frame");
            return;
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    });
    peers.push_back(sum);
    const std::string stores = "storeFloor_" + std::to_string(bits) + "bit";
    addPeerCase(stores, size, [size, pixels, bits](benchmark::State& state) {
        const std::vector<std::uint8_t> frame = frameBytes(size, bits, false);
        const std::size_t bins = std::size_t{1} << bits;
        std::vector<std::uint32_t> counters(2 * bins);
        // As the counting kernels read: four 16-bit or eight 8-bit samples per 64-bit load, taken from
        // local pointers (a store through the counters could otherwise alias the frame's bytes).
        const std::uint8_t* const samples = frame.data();
        std::uint32_t* const even = counters.data();
        std::uint32_t* const odd = even + bins;
        const std::uint64_t mask = bins - 1;
        const auto index = [](std::size_t i) { return static_cast<std::uint32_t>(i); };
        for (auto _ : state) {
            if (bits == 8) {
                for (std::size_t i = 0; i + 8 <= pixels; i += 8) {
                    std::uint64_t w;
                    std::memcpy(&w, samples + i, sizeof w);
                    even[w & 0xFF] = index(i);
                    odd[(w >> 8) & 0xFF] = index(i + 1);
                    even[(w >> 16) & 0xFF] = index(i + 2);
                    odd[(w >> 24) & 0xFF] = index(i + 3);
                    even[(w >> 32) & 0xFF] = index(i + 4);
                    odd[(w >> 40) & 0xFF] = index(i + 5);
                    even[(w >> 48) & 0xFF] = index(i + 6);
                    odd[w >> 56] = index(i + 7);
                }
            } else {
                for (std::size_t i = 0; i + 4 <= pixels; i += 4) {
                    std::uint64_t w;
                    std::memcpy(&w, samples + 2 * i, sizeof w);
                    even[w & mask] = index(i);
                    odd[(w >> 16) & mask] = index(i + 1);
                    even[(w >> 32) & mask] = index(i + 2);
                    odd[(w >> 48) & mask] = index(i + 3);
                }
            }
            benchmark::DoNotOptimize(counters.data());
            benchmark::ClobberMemory();
        }
        // Every sample was stored: the last sample's counter holds its index (the frame is whole words).
        const std::size_t last = pixels - 1;
        const std::size_t v =
            bits == 8 ? frame[last] : (frame[2 * last] | static_cast<std::size_t>(frame[2 * last + 1]) << 8);
        if (counters[(last & 1) * bins + v] != last) {
            state.SkipWithError("the stores did not run");
            return;
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pixels));
    });
    peers.push_back(stores);
}

std::vector<std::string> histogramPeers(const FrameSize& size, int bits) {
    std::vector<std::string> peers;
    addFloorPeers(peers, size, bits);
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
