// What a histogram says: per-channel counts of a frame's values and their statistics.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace varda {

enum class HistogramChannel { Grey, Red, Green, Blue };

struct ChannelCounts {
    HistogramChannel channel = HistogramChannel::Grey;
    std::vector<std::uint32_t> counts; // one per value, 2^bits of them
};

struct HistogramStatistics {
    std::uint64_t pixels = 0;
    std::uint32_t minimum = 0; // 0 when there are no pixels
    std::uint32_t maximum = 0;
    double mean = 0;
    double deviation = 0;      // standard deviation of the population
    double saturatedShare = 0; // of pixels at the top value, 0 to 1
    double blackShare = 0;     // of pixels at 0
};

// The statistics of one channel's counts (the top value is counts.size() - 1).
HistogramStatistics summarise(std::span<const std::uint32_t> counts);

// The channels of Pixmill's histograms of a code (HistogramSites histograms of 2^bits counts each): grey
// for mono, red, green and blue for Bayer (the two green sites added) and for colour. Reuses the vectors
// of out.
void channelsOf(std::uint32_t pixelFormat, std::span<const std::uint32_t> sites, std::uint32_t bits,
                std::vector<ChannelCounts>& out);

// The colour of each of the four Bayer sites of a code, in Pixmill's site order; false for a mono code.
bool bayerSiteChannels(std::uint32_t pixelFormat, HistogramChannel (&sites)[4]);

// The byte of a pixel (0 to 2) that holds red, green and blue in an interleaved colour code (RGB8, BGR8);
// false for the other codes.
bool colourChannelBytes(std::uint32_t pixelFormat, int (&bytes)[3]);

} // namespace varda
