// FrameSamples: the values a camera delivered for one frame, before any conversion for display.
#pragma once

#include <cstdint>

namespace varda {

// Rows of width samples without padding: one byte each for the 8-bit codes, two (little-endian) for the
// wider ones; the packed codes' samples are already unpacked to two bytes. Valid only during the call
// that receives them.
struct FrameSamples {
    const void* data = nullptr;
    std::uint32_t pixelFormat = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

} // namespace varda
