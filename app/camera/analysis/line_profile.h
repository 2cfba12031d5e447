// Line profile: the delivered values along a line drawn on the picture, per channel.
#pragma once

#include "camera/analysis/frame_samples.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace varda {

// A line between two pixel positions of the frame (either order).
struct ProfileLine {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const ProfileLine&) const = default;
};

// One point of a profile: grey in [0] for mono; red, green, blue for colour, and for Bayer each from the
// point's 2x2 cell of the mosaic (green the mean of the cell's two green sites, rounded down).
struct ProfilePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::array<std::uint32_t, 3> values{};
};

// The number of points a line has: one per pixel step along its longer side, ends included.
std::size_t profileLength(const ProfileLine& line);

// Samples the line at up to out.size() evenly spaced points (every pixel step when it has room), clipped
// to the frame; returns how many it wrote. Writes nothing for a code without a depth. *channels is set
// to 1 (mono) or 3 (Bayer, colour).
std::size_t sampleProfile(const FrameSamples& samples, const ProfileLine& line, std::span<ProfilePoint> out,
                          int* channels);

} // namespace varda
