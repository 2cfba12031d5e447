// The conversion of one delivered frame into a camera window's BGR8 buffer, through Pixmill.
#pragma once

#include "camera/stream/pixel_format_table.h"

#include <cstdint>

namespace varda {

// Converts a frame of width x height pixels in pixelFormat at source into bgr (3 bytes per pixel),
// using unpack for the packed formats. Does nothing for FrameConversion::None. Allocates nothing; any
// thread. The caller makes sure the buffers hold the frame (WorkingBuffers::fits).
void convertFrame(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                  const std::uint8_t* source, std::uint8_t* bgr, std::uint8_t* unpack);

} // namespace varda
