// The pixel formats a camera window shows, and how each of them reaches the screen.
#pragma once

#include <cstdint>

namespace varda {

// How the acquisition thread turns a delivered frame into what it draws.
enum class FrameConversion {
    None,        // Mono8 and every unsupported code: the delivered bytes are drawn as 8-bit grey
    Bayer,       // 8-, 10- and 12-bit Bayer: ConvertBayerToBgr
    BayerPacked, // 10- and 12-bit packed Bayer: ConvertBayerPackedToBgr
    Mono,        // Mono10, Mono12: ConvertMonoToBgr
    MonoPacked,  // Mono10Packed, Mono12Packed: ConvertMonoPackedToBgr
};

inline constexpr std::uint32_t kMono8 = 0x01080001;

// The conversion a code takes; None for Mono8 and for codes outside the supported 25.
FrameConversion frameConversion(std::uint32_t pixelFormat);
// One of the 25 codes the stream shows as they are meant (Mono8 and the 24 converted ones).
bool isSupportedPixelFormat(std::uint32_t pixelFormat);
// One of the 24 codes converted to BGR8.
inline bool isConvertedPixelFormat(std::uint32_t pixelFormat) {
    return frameConversion(pixelFormat) != FrameConversion::None;
}
// Bytes per displayed pixel: 3 for the converted codes (BGR8), 1 otherwise (grey).
inline std::uint32_t displayBytesPerPixel(std::uint32_t pixelFormat) {
    return isConvertedPixelFormat(pixelFormat) ? 3 : 1;
}
// Bits per pixel of a GigE Vision code: its bits 16 to 23.
inline std::uint32_t bitsPerPixel(std::uint32_t pixelFormat) {
    return (pixelFormat >> 16) & 0xFFu;
}
// Bytes of one frame: width x bits x height / 8, the product taken in unsigned 32-bit arithmetic as
// the device computes it.
inline std::uint32_t payloadSize(std::uint32_t width, std::uint32_t height, std::uint32_t pixelFormat) {
    return width * bitsPerPixel(pixelFormat) * height / 8;
}

} // namespace varda
