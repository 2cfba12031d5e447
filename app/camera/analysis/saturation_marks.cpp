// Marks from the delivered values, and their colours on the drawn picture.
#include "camera/analysis/saturation_marks.h"

#include <pixmill.h>

namespace varda {

namespace {

template <typename Sample>
void markRange(const Sample* values, std::size_t pixels, std::uint32_t mask, bool bottomToo,
               std::uint8_t* marks) {
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t v = values[i] & mask;
        marks[i] = v == mask ? kMarkTop : (bottomToo && v == 0 ? kMarkBottom : kMarkNone);
    }
}

} // namespace

bool markExtremes(const FrameSamples& samples, bool bottomToo, std::uint8_t* marks) {
    const std::uint32_t bits = HistogramBits(samples.pixelFormat);
    if (bits == 0 || samples.data == nullptr)
        return false;
    const std::size_t pixels = static_cast<std::size_t>(samples.width) * samples.height;
    const std::uint32_t mask = (1u << bits) - 1;
    if (bits == 8)
        markRange(static_cast<const std::uint8_t*>(samples.data), pixels, mask, bottomToo, marks);
    else
        markRange(static_cast<const std::uint16_t*>(samples.data), pixels, mask, bottomToo, marks);
    return true;
}

void paintMarks(const std::uint8_t* marks, std::size_t pixels, std::uint8_t* bgr) {
    for (std::size_t i = 0; i < pixels; ++i) {
        if (marks[i] == kMarkTop) {
            bgr[3 * i] = 0;
            bgr[3 * i + 1] = 0;
            bgr[3 * i + 2] = 255;
        } else if (marks[i] == kMarkBottom) {
            bgr[3 * i] = 255;
            bgr[3 * i + 1] = 0;
            bgr[3 * i + 2] = 0;
        }
    }
}

} // namespace varda
