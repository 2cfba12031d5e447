// ShownFrameMaker: a delivered frame of random samples and its display conversion, as the acquisition
// thread leaves them for a snapshot.
#pragma once

#include "camera/snapshots/snapshot_source.h"
#include "camera/stream/working_buffers.h"

#include <cstdint>
#include <vector>

namespace varda::testing {

class ShownFrameMaker {
public:
    // Random samples of the code's depth (fixed seed) in a frame of width x height, converted through
    // Pixmill into the working buffers the way the camera window converts it.
    ShownFrameMaker(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                    std::uint32_t seed = 7);
    // The frame points into this object's buffers.
    ShownFrameMaker(const ShownFrameMaker&) = delete;
    ShownFrameMaker& operator=(const ShownFrameMaker&) = delete;

    const ShownFrame& frame() const { return frame_; }
    const std::vector<std::uint8_t>& raw() const { return raw_; }
    // The 16-bit values Pixmill's UnPackImage makes of the packed frame (for the packed codes).
    std::vector<std::uint16_t> unpacked() const;

private:
    std::vector<std::uint8_t> raw_;
    WorkingBuffers working_;
    ShownFrame frame_;
};

} // namespace varda::testing
