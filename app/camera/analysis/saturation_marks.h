// Saturation marks: which pixels of a frame sit at the top (or the bottom) of the camera's range.
#pragma once

#include "camera/analysis/frame_samples.h"

#include <cstddef>
#include <cstdint>

namespace varda {

inline constexpr std::uint8_t kMarkNone = 0;
inline constexpr std::uint8_t kMarkTop = 1;    // the largest value of the code's depth
inline constexpr std::uint8_t kMarkBottom = 2; // 0, when asked for

// Writes one mark per pixel (width x height) from the delivered values; bits above the code's depth
// are ignored as the histograms ignore them. A colour pixel is at the top when any of its channels is,
// at the bottom when all are. False, writing nothing, for a code without a depth (HistogramBits 0).
bool markExtremes(const FrameSamples& samples, bool bottomToo, std::uint8_t* marks);

// Paints the marked pixels of an RGB32 picture (as the camera window shows BGR8 frames): top red, bottom
// blue, colours no picture value is mistaken for in a grey or natural scene at a glance.
void paintMarks(const std::uint8_t* marks, std::size_t pixels, std::uint8_t* rgb32);

} // namespace varda
