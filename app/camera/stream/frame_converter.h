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

// Whether frames of pixelFormat can be demosaiced straight to half size: the 8-bit Bayer codes.
bool hasHalfSizeConversion(std::uint32_t pixelFormat);
// Demosaics a frame of such a code straight to floor(width / 2) x floor(height / 2) BGR8 pixels at bgr,
// top row first: each 2x2 cell gives one pixel. Allocates nothing; any thread.
void convertFrameToHalfSize(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                            const std::uint8_t* source, std::uint8_t* bgr);

} // namespace varda
