// Export of the half-size Bayer conversion: one BGR8 pixel per 2x2 cell.
#include "api/guarded.h"
#include "api/pixel_format.h"
#include "dispatch/cpu_features.h"
#include "pixmill.h"
#include "planes/bayer_half_plane.h"

#include <cstddef>

namespace pixmill::api {
namespace {

// Larger sizes could not be addressed by the row arithmetic; no camera comes near them.
constexpr std::uint32_t kMaxSide = 1u << 27;

void demosaicHalf(const ImageDescriptor* desc, void* dst) {
    if (desc == nullptr || dst == nullptr || desc->data == nullptr) {
        return;
    }
    const std::optional<BayerFormat> format = bayerFormat(desc->pixelFormat);
    if (!format || format->sampleBytes != 1 || format->packing != Packing::None) {
        return;
    }
    const std::uint32_t w = desc->width, h = desc->height;
    if (w < 2 || h < 2 || w > kMaxSide || h > kMaxSide) {
        return;
    }
    const int width = static_cast<int>(w), height = static_cast<int>(h);
    const planes::BayerHalfFrame frame = planes::bayerHalfFrame(
        format->phase, static_cast<const std::uint8_t*>(desc->data), width, static_cast<std::uint8_t*>(dst),
        static_cast<std::ptrdiff_t>(width / 2) * 3, width, height);
    planes::demosaicHalf(dispatch::activeKernels(), frame);
}

} // namespace
} // namespace pixmill::api

extern "C" {

void ConvertBayerToBgrHalf(uint32_t, const ImageDescriptor* desc, void* dst, const uint32_t*) {
    pixmill::api::guarded([&] { pixmill::api::demosaicHalf(desc, dst); });
}

} // extern "C"
