// Histograms of a frame's samples over a region, one per Bayer site or one for mono.
#pragma once

#include "kernels/kernel_table.h"

#include <cstddef>
#include <cstdint>

namespace pixmill::planes {

// 32-bit counters of the pair table that one-channel 8-bit frames need: one counter per pair of samples.
inline constexpr std::size_t kHistogramPairCounters = 65536;

struct HistogramFrame {
    const void* data = nullptr; // top row; rows of width samples without padding
    std::size_t width = 0;
    std::size_t height = 0;
    int sampleBytes = 1; // 1 or 2
    int bits = 8;        // 8 to 16; higher bits of a sample are ignored
    bool bayer = false;  // four sites: (x & 1) + 2 (y & 1); otherwise one histogram
    int channels = 1;    // 3: interleaved 8-bit channels, one histogram each in byte order
    // The region counted, inside the frame.
    std::size_t x = 0, y = 0, regionWidth = 0, regionHeight = 0;
};

// Sets bins (sites x 2^bits counters) to the region's counts. pairs: kHistogramPairCounters of scratch,
// used for one-channel 8-bit frames only (may be null for colour frames).
void histogram(const kernels::KernelTable& kernels, const HistogramFrame& frame, std::uint32_t* bins,
               std::uint32_t* pairs);

} // namespace pixmill::planes
