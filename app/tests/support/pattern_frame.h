// The simulator's checkable frames, as the recording and playback tests compare against them.
#pragma once

#include <camsim/test_pattern.h>
#include <cstdint>
#include <vector>

namespace varda::testing {

// Frame `block` of the simulator's test pattern, as a camera sending format at width x height sends it.
inline std::vector<std::uint8_t> patternFrame(std::uint32_t format, std::uint32_t width, std::uint32_t height,
                                              std::uint64_t block) {
    camsim::FrameGeometry g;
    g.pixelFormat = format;
    g.width = width;
    g.height = height;
    std::vector<std::uint8_t> frame(camsim::payloadSize(g));
    camsim::fillTestPattern(g, block, frame);
    return frame;
}

} // namespace varda::testing
