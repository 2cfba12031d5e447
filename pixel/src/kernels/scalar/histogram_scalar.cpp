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

void histogramFold(const std::uint32_t* pairs, std::uint32_t* first, std::uint32_t* second) {
    for (std::size_t b = 0; b < 256; ++b) {
        const std::uint32_t* line = pairs + 256 * b; // pairs whose second sample is b
        std::uint32_t sum = 0;
        for (std::size_t a = 0; a < 256; ++a) {
            first[a] += line[a];
            sum += line[a];
        }
        second[b] += sum;
    }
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
    // Rows of 16-bit samples may start at any byte: the tail is read byte-wise too.
    for (; i < width; ++i) {
        std::uint16_t v;
        std::memcpy(&v, row + i, sizeof v);
        ++((i & 1) != 0 ? odd : even)[v & mask];
    }
    return width;
}

std::size_t histogramTriplets(const std::uint8_t* row, std::size_t width, std::uint32_t* first,
                              std::uint32_t* second, std::uint32_t* third) {
    std::size_t i = 0;
    // Four pixels are twelve bytes: one 64-bit and one 32-bit load.
    for (; i + 4 <= width; i += 4) {
        const std::uint8_t* p = row + 3 * i;
        const std::uint64_t a = load64(p);
        std::uint32_t b;
        std::memcpy(&b, p + 8, sizeof b);
        ++first[a & 0xFF];
        ++second[(a >> 8) & 0xFF];
        ++third[(a >> 16) & 0xFF];
        ++first[(a >> 24) & 0xFF];
        ++second[(a >> 32) & 0xFF];
        ++third[(a >> 40) & 0xFF];
        ++first[(a >> 48) & 0xFF];
        ++second[a >> 56];
        ++third[b & 0xFF];
        ++first[(b >> 8) & 0xFF];
        ++second[(b >> 16) & 0xFF];
        ++third[b >> 24];
    }
    for (; i < width; ++i) {
        ++first[row[3 * i]];
        ++second[row[3 * i + 1]];
        ++third[row[3 * i + 2]];
    }
    return width;
}

} // namespace pixmill::kernels::scalar
