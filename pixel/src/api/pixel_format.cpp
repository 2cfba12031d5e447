// Decodes pixel-format codes into the few facts the conversions need.
#include "api/pixel_format.h"

#include "pixmill.h"

namespace pixmill::api {

std::optional<BayerFormat> bayerFormat(std::uint32_t code) {
    struct Range {
        std::uint32_t first; // the GR code of a row of four
        int sampleBytes;
        int shift;
        Packing packing;
    };
    static constexpr Range kRanges[] = {
        {kPixmillBayerGR8, 1, 0, Packing::None},
        {kPixmillBayerGR10, 2, 2, Packing::None},
        {kPixmillBayerGR12, 2, 4, Packing::None},
        {kPixmillBayerGR10Packed, 2, 2, Packing::Packed10},
        {kPixmillBayerGR12Packed, 2, 4, Packing::Packed12},
    };
    for (const Range& r : kRanges) {
        if (code >= r.first && code < r.first + 4) {
            return BayerFormat{static_cast<planes::BayerPhase>(code - r.first), r.sampleBytes, r.shift,
                               r.packing};
        }
    }
    return std::nullopt;
}

Packing packingOf(std::uint32_t code) {
    if (code == kPixmillMono10Packed ||
        (code >= kPixmillBayerGR10Packed && code <= kPixmillBayerBG10Packed)) {
        return Packing::Packed10;
    }
    if (code == kPixmillMono12Packed ||
        (code >= kPixmillBayerGR12Packed && code <= kPixmillBayerBG12Packed)) {
        return Packing::Packed12;
    }
    return Packing::None;
}

std::optional<SampleFormat> sampleFormat(std::uint32_t code) {
    switch (code) {
    case kPixmillMono8:
        return SampleFormat{1, 8, false};
    case kPixmillMono10:
    case kPixmillMono10Packed:
        return SampleFormat{2, 10, false};
    case kPixmillMono12:
    case kPixmillMono12Packed:
        return SampleFormat{2, 12, false};
    case kPixmillMono16:
        return SampleFormat{2, 16, false};
    case kPixmillRGB8:
    case kPixmillBGR8:
        return SampleFormat{1, 8, false, 3};
    default:
        break;
    }
    if (code >= kPixmillBayerGR16 && code <= kPixmillBayerBG16) {
        return SampleFormat{2, 16, true};
    }
    if (const auto bayer = bayerFormat(code)) {
        return SampleFormat{bayer->sampleBytes, 8 + bayer->shift, true};
    }
    return std::nullopt;
}

} // namespace pixmill::api
