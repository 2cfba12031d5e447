// ShownFrameMaker: delivered and converted frames for the snapshot tests.
#include "support/shown_frame_maker.h"

#include "camera/stream/frame_converter.h"
#include "camera/stream/pixel_format_table.h"

#include <pixmill.h>
#include <random>

namespace varda::testing {
namespace {

bool isPacked(std::uint32_t pixelFormat) {
    const FrameConversion conversion = frameConversion(pixelFormat);
    return conversion == FrameConversion::MonoPacked || conversion == FrameConversion::BayerPacked;
}

// Significant bits of one sample: 10 for the "10" codes, 12 for the "12" codes, 8 otherwise.
unsigned sampleBits(std::uint32_t pixelFormat) {
    switch (pixelFormat) {
    case kPixmillMono10:
    case kPixmillBayerGR10:
    case kPixmillBayerRG10:
    case kPixmillBayerGB10:
    case kPixmillBayerBG10:
        return 10;
    case kPixmillMono12:
    case kPixmillBayerGR12:
    case kPixmillBayerRG12:
    case kPixmillBayerGB12:
    case kPixmillBayerBG12:
        return 12;
    default:
        return 8;
    }
}

} // namespace

ShownFrameMaker::ShownFrameMaker(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                                 std::uint32_t seed) {
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    // Room for the unpacker's whole groups of 12 bytes beyond a packed frame's end.
    raw_.assign(pixels * bitsPerPixel(pixelFormat) / 8 + 24, 0);
    std::mt19937 random(seed);
    if (bitsPerPixel(pixelFormat) == 16) {
        const unsigned mask = (1u << sampleBits(pixelFormat)) - 1;
        for (std::size_t i = 0; i < pixels; ++i) {
            const auto value = static_cast<std::uint16_t>(random() & mask);
            raw_[2 * i] = static_cast<std::uint8_t>(value);
            raw_[2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
        }
    } else {
        for (std::size_t i = 0; i < pixels * bitsPerPixel(pixelFormat) / 8; ++i)
            raw_[i] = static_cast<std::uint8_t>(random());
    }
    working_.allocate(width, height, true);
    convertFrame(pixelFormat, width, height, raw_.data(), working_.conversion(), working_.unpack());
    const std::uint8_t* shown = isConvertedPixelFormat(pixelFormat) ? working_.conversion() : raw_.data();
    frame_ = ShownFrame{width, height, pixelFormat, shown, raw_.data(), working_.unpack()};
}

std::vector<std::uint16_t> ShownFrameMaker::unpacked() const {
    std::vector<std::uint16_t> values(static_cast<std::size_t>(frame_.width) * frame_.height + 16);
    if (!isPacked(frame_.pixelFormat))
        return values;
    const UnpackRecord record{frame_.pixelFormat, raw_.data()};
    const auto count =
        static_cast<std::uint32_t>(static_cast<std::size_t>(frame_.width) * frame_.height * 3 / 2);
    UnPackImage(0, &record, values.data(), &count);
    values.resize(static_cast<std::size_t>(frame_.width) * frame_.height);
    return values;
}

} // namespace varda::testing
