// The conversion of one delivered frame into a camera window's BGR8 buffer, through Pixmill.
#include "camera/stream/frame_converter.h"

#include <pixmill.h>

namespace varda {

// Picks the Pixmill call for a frame from the conversion group of its pixel format, and has a
// separate path that demosaics 8-bit Bayer frames straight to half size. Nothing is reported back:
// an unconverted format such as Mono8 leaves bgr untouched, so the caller must tell these apart
// beforehand.
void convertFrame(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                  const std::uint8_t* source, std::uint8_t* bgr, std::uint8_t* unpack) {
    const ImageDescriptor image{pixelFormat, width, height, 0, source};
    const std::uint32_t pixels = width * height;
    switch (frameConversion(pixelFormat)) {
    case FrameConversion::None:
        return;
    // The count is 3 bytes per pixel for 8-bit codes and 6 for deeper ones, although bgr holds 3
    // in both cases, so don't take it for the buffer's size.
    case FrameConversion::Bayer: {
        // Not read by the demosaicing; passed as the library's callers agree.
        const std::uint32_t count = pixels * (bitsPerPixel(pixelFormat) == 8 ? 3 : 6);
        ConvertBayerToBgr(0, &image, bgr, &count);
        return;
    }
    case FrameConversion::BayerPacked: {
        const std::uint32_t count = pixels * 6;
        // Two 12-bit pixels share three bytes; multiplying first keeps the half, so 9 pixels give
        // 13, not 9.
        const std::uint32_t packed = pixels * 3 / 2;
        ConvertBayerPackedToBgr(0, &image, bgr, &count, unpack, &packed);
        return;
    }
    case FrameConversion::Mono: {
        const std::uint32_t count = pixels * 2;
        ConvertMonoToBgr(0, &image, bgr, &count);
        return;
    }
    case FrameConversion::MonoPacked: {
        const std::uint32_t packed = pixels * 3 / 2;
        ConvertMonoPackedToBgr(0, &image, bgr, &packed, unpack, &packed);
        return;
    }
    }
}

bool hasHalfSizeConversion(std::uint32_t pixelFormat) {
    // The Bayer group also holds unpacked 10- and 12-bit codes, which the depth test keeps out.
    return frameConversion(pixelFormat) == FrameConversion::Bayer && bitsPerPixel(pixelFormat) == 8;
}

void convertFrameToHalfSize(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                            const std::uint8_t* source, std::uint8_t* bgr) {
    const ImageDescriptor image{pixelFormat, width, height, 0, source};
    // Each side is halved before multiplying, dropping an odd last column or row: 5 x 5 gives 2 x
    // 2 pixels, 12 bytes.
    const std::uint32_t count = (width / 2) * (height / 2) * 3; // not read, as above
    ConvertBayerToBgrHalf(0, &image, bgr, &count);
}

} // namespace varda
