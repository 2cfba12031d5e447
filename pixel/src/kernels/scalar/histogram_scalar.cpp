// Histogram rows: four samples per 64-bit load, one counter increment per sample (or per 8-bit pair).
#include "kernels/scalar/scalar_kernels.h"

#include <cstring>

namespace pixmill::kernels::scalar {

namespace {

// Little-endian 64-bit word at p, whatever its alignment.
std::uint64_t load64(const void* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

std::size_t histogramPairs(const std::uint8_t* row, std::size_t width, std::uint32_t* pairs) {
    std::size_t i = 0;
    for (; i + 8 <= width; i += 8) {
        const std::uint64_t v = load64(row + i);
        ++pairs[v & 0xFFFF];
        ++pairs[(v >> 16) & 0xFFFF];
        ++pairs[(v >> 32) & 0xFFFF];
        ++pairs[v >> 48];
    }
    for (; i + 2 <= width; i += 2) {
        ++pairs[row[i] | (row[i + 1] << 8)];
    }
    return i;
}

std::size_t histogramRow(const std::uint16_t* row, std::size_t width, std::uint32_t* even, std::uint32_t* odd,
                         std::uint32_t mask) {
    const std::uint64_t m = mask;
    std::size_t i = 0;
    for (; i + 4 <= width; i += 4) {
        const std::uint64_t v = load64(row + i);
        ++even[v & m];
        ++odd[(v >> 16) & m];
        ++even[(v >> 32) & m];
        ++odd[(v >> 48) & m];
    }
    for (; i < width; ++i) {
        ++((i & 1) != 0 ? odd : even)[row[i] & mask];
    }
    return width;
}

} // namespace pixmill::kernels::scalar
