// WorkingBuffers: a camera window's conversion and unpack buffers for one image geometry.
#include "camera/stream/working_buffers.h"

namespace varda {

namespace {

constexpr std::size_t kConversionBytesPerPixel = 6;
constexpr std::size_t kUnpackBytesPerPixel = 6;

} // namespace

void WorkingBuffers::allocate(std::uint32_t width, std::uint32_t height, bool withConversion) {
    release();
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    if (withConversion) {
        conversion_ = std::make_unique_for_overwrite<std::uint8_t[]>(pixels * kConversionBytesPerPixel);
        // floor(w / 2) x floor(h / 2) <= w x h / 4 for every frame that fits.
        halfSize_ = std::make_unique_for_overwrite<std::uint8_t[]>(pixels / 4 * 3);
    }
    unpack_ = std::make_unique_for_overwrite<std::uint8_t[]>(pixels * kUnpackBytesPerPixel);
    pixels_ = pixels;
}

void WorkingBuffers::release() {
    conversion_.reset();
    halfSize_.reset();
    unpack_.reset();
    pixels_ = 0;
}

} // namespace varda
