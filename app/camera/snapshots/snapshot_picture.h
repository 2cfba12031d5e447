// SnapshotPicture: the rows of one frame as a snapshot writer takes them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace varda {

// A borrowed view of width x height pixels of bytesPerPixel bytes each, rows top-down and tightly packed.
// For the image writers bytesPerPixel is 1 (grey) or 3 (BGR8); for the TIFF writer it is the bytes per
// grey sample, 1 or 2 (16-bit samples in host order).
struct SnapshotPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bytesPerPixel = 0;
    const std::uint8_t* pixels = nullptr;

    std::size_t rowBytes() const { return static_cast<std::size_t>(width) * bytesPerPixel; }
    std::size_t bytes() const { return rowBytes() * height; }
    const std::uint8_t* row(std::uint32_t y) const { return pixels + rowBytes() * y; }
};

} // namespace varda
