// Values along a line: evenly spaced points, each read at its pixel (mono, colour) or its mosaic cell
// (Bayer).
#include "camera/analysis/line_profile.h"

#include "camera/analysis/histogram_summary.h"

#include <algorithm>
#include <cstdlib>
#include <pixmill.h>

namespace varda {

// Turns a line on the frame into a row of channel values for plotting. The line's longer side
// fixes how many pixel steps there are; sampleProfile spreads the room in the output over those
// steps, rounds each position to a pixel and drops positions off the frame. Colour pixels are read
// directly, mono goes through the masked reader, and Bayer gathers a whole 2x2 cell so that each
// point has three channels.
std::size_t profileLength(const ProfileLine& line) {
    const auto dx = static_cast<std::size_t>(std::abs(static_cast<std::int64_t>(line.x1) - line.x0));
    const auto dy = static_cast<std::size_t>(std::abs(static_cast<std::int64_t>(line.y1) - line.y0));
    return std::max(dx, dy) + 1;
}

std::size_t sampleProfile(const FrameSamples& samples, const ProfileLine& line, std::span<ProfilePoint> out,
                          int* channels) {
    const std::uint32_t bits = HistogramBits(samples.pixelFormat);
    // An early return leaves *channels as it was; it is set only once there is something to read.
    if (bits == 0 || samples.data == nullptr || samples.width == 0 || samples.height == 0 || out.empty())
        return 0;
    HistogramChannel sites[4];
    const bool bayer = bayerSiteChannels(samples.pixelFormat, sites);
    int bytes[3];
    const bool colour = colourChannelBytes(samples.pixelFormat, bytes);
    *channels = bayer || colour ? 3 : 1;
    // Drops bits above the code's depth: 12 bits give the mask 4095.
    const std::uint32_t mask = (1u << bits) - 1;
    const auto value = [&](std::int64_t x, std::int64_t y) -> std::uint32_t {
        const auto i = static_cast<std::size_t>(y) * samples.width + static_cast<std::size_t>(x);
        const std::uint32_t v = bits == 8 ? static_cast<const std::uint8_t*>(samples.data)[i]
                                          : static_cast<const std::uint16_t*>(samples.data)[i];
        return v & mask;
    };
    const std::size_t length = profileLength(line);
    // With less room than pixel steps the points spread out but keep both ends: length 10 and room
    // for 4 read steps 0, 3, 6 and 9.
    const std::size_t points = std::min(length, out.size());
    std::size_t written = 0;
    for (std::size_t k = 0; k < points; ++k) {
        // Position k of `points` along the line, rounded to the nearest pixel.
        const std::int64_t step = points > 1 ? static_cast<std::int64_t>(k * (length - 1) / (points - 1)) : 0;
        const auto span = static_cast<std::int64_t>(length - 1);
        // Integer rounding, halves away from the start: from 0 to 4 in x and 0 to 2 in y, step 1
        // gives y = (4 + 4) / 8 = 1. The sign of span follows d because division truncates towards
        // zero.
        const auto along = [&](std::int32_t a, std::int32_t b) {
            // A one-pixel line has no span to divide by.
            if (span == 0)
                return static_cast<std::int64_t>(a);
            const std::int64_t d = static_cast<std::int64_t>(b) - a;
            const std::int64_t scaled = d * step * 2 + (d >= 0 ? span : -span);
            return a + scaled / (2 * span);
        };
        const std::int64_t x = along(line.x0, line.x1);
        const std::int64_t y = along(line.y0, line.y1);
        if (x < 0 || y < 0 || x >= samples.width || y >= samples.height)
            continue;
        // Only points on the frame take a slot, so the output has no gaps and written may end
        // below points.
        ProfilePoint& p = out[written++];
        p.x = static_cast<std::int32_t>(x);
        p.y = static_cast<std::int32_t>(y);
        p.values = {};
        if (colour) {
            const std::uint8_t* pixel =
                static_cast<const std::uint8_t*>(samples.data) +
                3 * (static_cast<std::size_t>(y) * samples.width + static_cast<std::size_t>(x));
            for (int c = 0; c < 3; ++c)
                p.values[c] = pixel[bytes[c]];
            continue;
        }
        if (!bayer) {
            p.values[0] = value(x, y);
            continue;
        }
        // The cell's four sites; a cell cut by the frame's last odd column or row reads what it has.
        const std::int64_t cx = x & ~std::int64_t{1}, cy = y & ~std::int64_t{1};
        // Sites beyond the edge are skipped, so a channel missing from a cut cell stays 0, and
        // greens may be 0, 1 or 2.
        std::uint32_t green = 0;
        int greens = 0;
        for (int site = 0; site < 4; ++site) {
            const std::int64_t sx = cx + (site & 1), sy = cy + (site >> 1);
            if (sx >= samples.width || sy >= samples.height)
                continue;
            const std::uint32_t v = value(sx, sy);
            if (sites[site] == HistogramChannel::Red)
                p.values[0] = v;
            else if (sites[site] == HistogramChannel::Blue)
                p.values[2] = v;
            else {
                green += v;
                ++greens;
            }
        }
        p.values[1] = greens > 0 ? green / static_cast<std::uint32_t>(greens) : 0;
    }
    return written;
}

} // namespace varda
