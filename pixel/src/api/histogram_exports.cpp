// Exports of the histograms: the depth and site count of a code, and the counts of a frame's region.
#include "api/guarded.h"
#include "api/pixel_format.h"
#include "dispatch/cpu_features.h"
#include "pixmill.h"
#include "planes/histogram_plane.h"

// The scratch size callers were built with stays valid: it may exceed what the plane needs, never fall short.
static_assert(PIXMILL_HISTOGRAM_WORK_BYTES >= pixmill::planes::kHistogramPairCounters * sizeof(uint32_t));

extern "C" {

uint32_t HistogramBits(uint32_t pixelFormat) {
    const auto format = pixmill::api::sampleFormat(pixelFormat);
    return format ? static_cast<uint32_t>(format->bits) : 0;
}

uint32_t HistogramSites(uint32_t pixelFormat) {
    const auto format = pixmill::api::sampleFormat(pixelFormat);
    if (!format) {
        return 0;
    }
    return format->bayer ? 4 : static_cast<uint32_t>(format->channels);
}

void HistogramImage(const ImageDescriptor* desc, const PixmillRegion* region, uint32_t* bins, void* work) {
    pixmill::api::guarded([&] {
        if (desc == nullptr || desc->data == nullptr || bins == nullptr || desc->width == 0 ||
            desc->height == 0) {
            return;
        }
        const auto format = pixmill::api::sampleFormat(desc->pixelFormat);
        // Pair tables serve one-channel 8-bit frames only.
        if (!format || (format->sampleBytes == 1 && format->channels == 1 && work == nullptr)) {
            return;
        }
        pixmill::planes::HistogramFrame frame;
        frame.data = desc->data;
        frame.width = desc->width;
        frame.height = desc->height;
        frame.sampleBytes = format->sampleBytes;
        frame.bits = format->bits;
        frame.bayer = format->bayer;
        frame.channels = format->channels;
        frame.regionWidth = frame.width;
        frame.regionHeight = frame.height;
        if (region != nullptr) {
            // Clipped in 64 bits: x + width may exceed 32 bits.
            frame.x = region->x < frame.width ? region->x : frame.width;
            frame.y = region->y < frame.height ? region->y : frame.height;
            const std::size_t right = frame.x + static_cast<std::size_t>(region->width);
            const std::size_t bottom = frame.y + static_cast<std::size_t>(region->height);
            frame.regionWidth = (right < frame.width ? right : frame.width) - frame.x;
            frame.regionHeight = (bottom < frame.height ? bottom : frame.height) - frame.y;
        }
        pixmill::planes::histogram(pixmill::dispatch::activeKernels(), frame, bins,
                                   static_cast<std::uint32_t*>(work));
    });
}

} // extern "C"
