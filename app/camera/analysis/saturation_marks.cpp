// Marks from the delivered values, and their colours on the drawn picture.
#include "camera/analysis/saturation_marks.h"

#include <algorithm>
#include <cstring>
#include <pixmill.h>

namespace varda {

namespace {

// Branch-free, so that the compiler vectorises it: kMarkTop is 1 and kMarkBottom 2.
template <typename Sample>
void markRange(const Sample* values, std::size_t pixels, std::uint32_t mask, bool bottomToo,
               std::uint8_t* marks) {
    static_assert(kMarkTop == 1 && kMarkBottom == 2);
    const auto m = static_cast<Sample>(mask);
    const auto bottom = static_cast<std::uint8_t>(bottomToo ? 2 : 0);
    for (std::size_t i = 0; i < pixels; ++i) {
        const auto v = static_cast<Sample>(values[i] & m);
        marks[i] = static_cast<std::uint8_t>((v == m ? 1 : 0) | (v == 0 ? bottom : 0));
    }
}

// Three bytes a pixel: top when any channel is 255, bottom when all are 0.
void markColour(const std::uint8_t* pixels, std::size_t count, bool bottomToo, std::uint8_t* marks) {
    const auto bottom = static_cast<std::uint8_t>(bottomToo ? 2 : 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = pixels + 3 * i;
        const std::uint8_t highest = std::max({p[0], p[1], p[2]});
        marks[i] =
            static_cast<std::uint8_t>((highest == 255 ? 1 : 0) | ((p[0] | p[1] | p[2]) == 0 ? bottom : 0));
    }
}

} // namespace

bool markExtremes(const FrameSamples& samples, bool bottomToo, std::uint8_t* marks) {
    const std::uint32_t bits = HistogramBits(samples.pixelFormat);
    if (bits == 0 || samples.data == nullptr)
        return false;
    const std::size_t pixels = static_cast<std::size_t>(samples.width) * samples.height;
    const std::uint32_t mask = (1u << bits) - 1;
    if (HistogramSites(samples.pixelFormat) == 3)
        markColour(static_cast<const std::uint8_t*>(samples.data), pixels, bottomToo, marks);
    else if (bits == 8)
        markRange(static_cast<const std::uint8_t*>(samples.data), pixels, mask, bottomToo, marks);
    else
        markRange(static_cast<const std::uint16_t*>(samples.data), pixels, mask, bottomToo, marks);
    return true;
}

void paintMarks(const std::uint8_t* marks, std::size_t pixels, std::uint8_t* rgb32) {
    // RGB32 pixels are 0xffRRGGBB: bytes B, G, R and 255.
    constexpr std::uint32_t kRed = 0xFFFF0000u;
    constexpr std::uint32_t kBlue = 0xFF0000FFu;
    std::size_t i = 0;
    while (i < pixels) {
        // Most of a picture is unmarked: eight marks at a time are skipped while they are all none.
        if (i + 8 <= pixels) {
            std::uint64_t eight;
            std::memcpy(&eight, marks + i, sizeof eight);
            if (eight == 0) {
                i += 8;
                continue;
            }
        }
        const std::size_t end = i + 8 < pixels ? i + 8 : pixels;
        for (; i < end; ++i) {
            if (marks[i] == kMarkTop)
                std::memcpy(rgb32 + 4 * i, &kRed, sizeof kRed);
            else if (marks[i] == kMarkBottom)
                std::memcpy(rgb32 + 4 * i, &kBlue, sizeof kBlue);
        }
    }
}

} // namespace varda
