// Channel counts from site histograms, and their statistics.
#include "camera/analysis/histogram_summary.h"

#include <algorithm>
#include <cmath>
#include <pixmill.h>

namespace varda {

// Turns raw histograms into counts per channel and their figures. channelsOf() tells three layouts
// apart: interleaved colour, whose histograms are put in the order red, green, blue; Bayer, whose
// four site histograms are added up by colour; and the rest, read as a single grey one.
// summarise() then takes one channel's counts in a single pass, with the index of a count as the
// pixel value.
HistogramStatistics summarise(std::span<const std::uint32_t> counts) {
    HistogramStatistics s;
    double sum = 0;
    double squares = 0;
    bool seen = false;
    for (std::size_t v = 0; v < counts.size(); ++v) {
        const std::uint32_t n = counts[v];
        // Skipping empty values makes the first one that passes the minimum and the last one the
        // maximum.
        if (n == 0)
            continue;
        if (!seen) {
            s.minimum = static_cast<std::uint32_t>(v);
            seen = true;
        }
        s.maximum = static_cast<std::uint32_t>(v);
        s.pixels += n;
        sum += static_cast<double>(n) * static_cast<double>(v);
        squares += static_cast<double>(n) * static_cast<double>(v) * static_cast<double>(v);
    }
    // Avoids a division by zero and, for an empty span, the calls to back() and front(), which
    // would be undefined.
    if (s.pixels == 0)
        return s;
    const auto pixels = static_cast<double>(s.pixels);
    s.mean = sum / pixels;
    // Mean of the squares less the square of the mean: one pixel at 2 and one at 4 give 20 / 2 - 9
    // = 1. Rounding can take the difference just below zero when all values are equal, and
    // std::sqrt would then return NaN.
    s.deviation = std::sqrt(std::max(0.0, squares / pixels - s.mean * s.mean));
    s.saturatedShare = counts.back() / pixels;
    s.blackShare = counts.front() / pixels;
    return s;
}

bool bayerSiteChannels(std::uint32_t pixelFormat, HistogramChannel (&sites)[4]) {
    if (HistogramSites(pixelFormat) != 4)
        return false;
    // Each depth's four codes come in the order GR, RG, GB, BG.
    static constexpr std::uint32_t kFirstCodes[] = {kPixmillBayerGR8,        kPixmillBayerGR10,
                                                    kPixmillBayerGR12,       kPixmillBayerGR10Packed,
                                                    kPixmillBayerGR12Packed, kPixmillBayerGR16};
    using C = HistogramChannel;
    // Each row lists a 2 x 2 tile from left to right, upper line first.
    static constexpr HistogramChannel kPhases[4][4] = {
        {C::Green, C::Red, C::Blue, C::Green},
        {C::Red, C::Green, C::Green, C::Blue},
        {C::Green, C::Blue, C::Red, C::Green},
        {C::Blue, C::Green, C::Green, C::Red},
    };
    for (const std::uint32_t first : kFirstCodes) {
        // The distance from a depth's first code picks the row: kPixmillBayerGR8 + 1 takes row 1,
        // red, green, green, blue.
        if (pixelFormat >= first && pixelFormat < first + 4) {
            for (int i = 0; i < 4; ++i)
                sites[i] = kPhases[pixelFormat - first][i];
            return true;
        }
    }
    return false;
}

bool colourChannelBytes(std::uint32_t pixelFormat, int (&bytes)[3]) {
    if (pixelFormat == kPixmillRGB8) {
        bytes[0] = 0;
        bytes[1] = 1;
        bytes[2] = 2;
        return true;
    }
    if (pixelFormat == kPixmillBGR8) {
        bytes[0] = 2;
        bytes[1] = 1;
        bytes[2] = 0;
        return true;
    }
    return false;
}

void channelsOf(std::uint32_t pixelFormat, std::span<const std::uint32_t> sites, std::uint32_t bits,
                std::vector<ChannelCounts>& out) {
    // sites must hold this many counts for every histogram of the code; 12 bits make 4096.
    const std::size_t values = std::size_t{1} << bits;
    const HistogramChannel order[3] = {HistogramChannel::Red, HistogramChannel::Green,
                                       HistogramChannel::Blue};
    if (int bytes[3]; colourChannelBytes(pixelFormat, bytes)) {
        out.resize(3);
        for (int c = 0; c < 3; ++c) {
            out[c].channel = order[c];
            // In BGR8 red is byte 2, so with 8 bits its counts start at 2 * 256 = 512.
            const auto from = sites.begin() + static_cast<std::ptrdiff_t>(bytes[c] * values);
            out[c].counts.assign(from, from + static_cast<std::ptrdiff_t>(values));
        }
        return;
    }
    HistogramChannel siteChannels[4];
    const bool bayer = bayerSiteChannels(pixelFormat, siteChannels);
    out.resize(bayer ? 3 : 1);
    if (!bayer) {
        out[0].channel = HistogramChannel::Grey;
        out[0].counts.assign(sites.begin(), sites.begin() + static_cast<std::ptrdiff_t>(values));
        return;
    }
    for (int c = 0; c < 3; ++c) {
        out[c].channel = order[c];
        // Zeroed because out still holds the counts of an earlier call and the sites are added on
        // top.
        out[c].counts.assign(values, 0);
        for (int site = 0; site < 4; ++site) {
            if (siteChannels[site] != order[c])
                continue;
            const std::uint32_t* from = sites.data() + site * values;
            for (std::size_t v = 0; v < values; ++v)
                out[c].counts[v] += from[v];
        }
    }
}

} // namespace varda
