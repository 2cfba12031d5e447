// Row loop of the histogram: site counters per row parity; 8-bit pairs counted per row parity, then folded.
#include "planes/histogram_plane.h"

#include "kernels/scalar/scalar_kernels.h"

#include <cstring>

namespace pixmill::planes {

namespace {

// Interleaved 8-bit channels: three histograms of 256, one per byte of a pixel.
void colourHistogram(const kernels::KernelTable& kernels, const HistogramFrame& frame, std::uint32_t* bins) {
    constexpr std::size_t kBins = 256;
    std::memset(bins, 0, 3 * kBins * sizeof *bins);
    for (std::size_t r = 0; r < frame.regionHeight; ++r) {
        const auto* row =
            static_cast<const std::uint8_t*>(frame.data) + 3 * ((frame.y + r) * frame.width + frame.x);
        const std::size_t done =
            kernels.histogramTriplets(row, frame.regionWidth, bins, bins + kBins, bins + 2 * kBins);
        kernels::scalar::histogramTriplets(row + 3 * done, frame.regionWidth - done, bins, bins + kBins,
                                           bins + 2 * kBins);
    }
}

// One-channel 8-bit samples: pairs of neighbours counted in a pair table, one row parity at a time, so
// that a single table (256 KB, in L2) serves the frame; the table is folded into the parity's two sites.
void pairHistogram(const kernels::KernelTable& kernels, const HistogramFrame& frame, std::uint32_t* bins,
                   std::uint32_t* pairs) {
    constexpr std::size_t kBins = 256;
    const std::size_t rowParities = frame.bayer ? 2 : 1;
    std::memset(bins, 0, (frame.bayer ? 4 : 1) * kBins * sizeof *bins);
    for (std::size_t parity = 0; parity < rowParities && parity < frame.regionHeight; ++parity) {
        // Sites of the region's even and odd columns on rows of this parity (frame coordinates).
        const std::size_t rowSite = frame.bayer ? 2 * ((frame.y + parity) & 1) : 0;
        std::uint32_t* even = bins + (frame.bayer ? (rowSite + (frame.x & 1)) * kBins : 0);
        std::uint32_t* odd = bins + (frame.bayer ? (rowSite + ((frame.x + 1) & 1)) * kBins : 0);
        std::memset(pairs, 0, kHistogramPairCounters * sizeof *pairs);
        for (std::size_t r = parity; r < frame.regionHeight; r += rowParities) {
            const auto* row =
                static_cast<const std::uint8_t*>(frame.data) + (frame.y + r) * frame.width + frame.x;
            std::size_t done = kernels.histogramPairs(row, frame.regionWidth, pairs);
            for (; done < frame.regionWidth; ++done) {
                ++((done & 1) != 0 ? odd : even)[row[done]];
            }
        }
        kernels.histogramFold(pairs, even, odd);
    }
}

} // namespace

void histogram(const kernels::KernelTable& kernels, const HistogramFrame& frame, std::uint32_t* bins,
               std::uint32_t* pairs) {
    if (frame.channels == 3) {
        colourHistogram(kernels, frame, bins);
        return;
    }
    if (frame.sampleBytes == 1) {
        pairHistogram(kernels, frame, bins, pairs);
        return;
    }
    const std::size_t binCount = std::size_t{1} << frame.bits;
    const std::size_t sites = frame.bayer ? 4 : 1;
    std::memset(bins, 0, sites * binCount * sizeof *bins);
    // Counters of the region's even and odd columns on a row of the given parity.
    const auto siteBins = [&](std::size_t rowParity, std::size_t column) {
        if (!frame.bayer) {
            return bins;
        }
        return bins + (2 * rowParity + ((frame.x + column) & 1)) * binCount;
    };
    const auto mask = static_cast<std::uint32_t>(binCount - 1);
    for (std::size_t r = 0; r < frame.regionHeight; ++r) {
        const std::size_t y = frame.y + r;
        const std::size_t parity = frame.bayer ? (y & 1) : 0;
        std::uint32_t* even = siteBins(parity, 0);
        std::uint32_t* odd = siteBins(parity, 1);
        const auto* row = static_cast<const std::uint16_t*>(frame.data) + y * frame.width + frame.x;
        const std::size_t done = kernels.histogramRow(row, frame.regionWidth, even, odd, mask);
        // Whatever the kernel left starts on an even or odd column; the scalar kernel goes on from there.
        if ((done & 1) == 0) {
            kernels::scalar::histogramRow(row + done, frame.regionWidth - done, even, odd, mask);
        } else {
            kernels::scalar::histogramRow(row + done, frame.regionWidth - done, odd, even, mask);
        }
    }
}

} // namespace pixmill::planes
