// Row loop of the histogram: site counters per row parity, 8-bit pairs folded into their sites at the end.
#include "planes/histogram_plane.h"

#include "kernels/scalar/scalar_kernels.h"

#include <cstring>

namespace pixmill::planes {

namespace {

constexpr std::size_t kPairTable = 65536;

// Adds a pair table to the counters of its two samples' sites.
void foldPairs(const std::uint32_t* pairs, std::uint32_t* first, std::uint32_t* second) {
    for (std::size_t b = 0; b < 256; ++b) {
        const std::uint32_t* line = pairs + 256 * b; // pairs whose second sample is b
        std::uint32_t sum = 0;
        for (std::size_t a = 0; a < 256; ++a) {
            first[a] += line[a];
            sum += line[a];
        }
        second[b] += sum;
    }
}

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

} // namespace

void histogram(const kernels::KernelTable& kernels, const HistogramFrame& frame, std::uint32_t* bins,
               std::uint32_t* pairs) {
    if (frame.channels == 3) {
        colourHistogram(kernels, frame, bins);
        return;
    }
    const std::size_t binCount = std::size_t{1} << frame.bits;
    const std::size_t sites = frame.bayer ? 4 : 1;
    std::memset(bins, 0, sites * binCount * sizeof *bins);
    const std::size_t rowParities = frame.bayer ? 2 : 1;
    if (frame.sampleBytes == 1) {
        std::memset(pairs, 0, rowParities * kPairTable * sizeof *pairs);
    }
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
        const std::size_t first = y * frame.width + frame.x;
        if (frame.sampleBytes == 1) {
            const auto* row = static_cast<const std::uint8_t*>(frame.data) + first;
            std::size_t done = kernels.histogramPairs(row, frame.regionWidth, pairs + parity * kPairTable);
            for (; done < frame.regionWidth; ++done) {
                ++((done & 1) != 0 ? odd : even)[row[done]];
            }
        } else {
            const auto* row = static_cast<const std::uint16_t*>(frame.data) + first;
            const std::size_t done = kernels.histogramRow(row, frame.regionWidth, even, odd, mask);
            // Whatever the kernel left starts on an even or odd column; the scalar kernel goes on from there.
            if ((done & 1) == 0) {
                kernels::scalar::histogramRow(row + done, frame.regionWidth - done, even, odd, mask);
            } else {
                kernels::scalar::histogramRow(row + done, frame.regionWidth - done, odd, even, mask);
            }
        }
    }
    if (frame.sampleBytes == 1) {
        for (std::size_t parity = 0; parity < rowParities; ++parity) {
            foldPairs(pairs + parity * kPairTable, siteBins(parity, 0), siteBins(parity, 1));
        }
    }
}

} // namespace pixmill::planes
