// The pixel formats a camera window shows, and how each of them reaches the screen.
#include "camera/stream/pixel_format_table.h"

namespace varda {

namespace {

struct FormatRange {
    std::uint32_t first;
    std::uint32_t last;
    FrameConversion conversion;
};

// The 24 converted codes, by group of the GigE Vision code table.
constexpr FormatRange kConverted[] = {
    {0x01080008, 0x0108000B, FrameConversion::Bayer},       // BayerGR8, RG8, GB8, BG8
    {0x010C0004, 0x010C0004, FrameConversion::MonoPacked},  // Mono10Packed
    {0x010C0006, 0x010C0006, FrameConversion::MonoPacked},  // Mono12Packed
    {0x010C0026, 0x010C002D, FrameConversion::BayerPacked}, // Bayer 10- and 12-bit packed
    {0x01100003, 0x01100003, FrameConversion::Mono},        // Mono10
    {0x01100005, 0x01100005, FrameConversion::Mono},        // Mono12
    {0x0110000C, 0x01100013, FrameConversion::Bayer},       // Bayer 10- and 12-bit
};

} // namespace

FrameConversion frameConversion(std::uint32_t pixelFormat) {
    for (const FormatRange& range : kConverted) {
        if (pixelFormat >= range.first && pixelFormat <= range.last)
            return range.conversion;
    }
    return FrameConversion::None;
}

bool isSupportedPixelFormat(std::uint32_t pixelFormat) {
    return pixelFormat == kMono8 || isConvertedPixelFormat(pixelFormat);
}

} // namespace varda
