// AVX2 half-size Bayer cells: 32 cells (64 samples of each row of the pair) per step.
//
// As the SSE2 kernel: even samples in the low byte of each 16-bit lane, odd ones in the high byte; the
// per-lane pack is put back in cell order by a 64-bit permute (0xD8: quarters 0, 2, 1, 3), and
// _mm256_avg_epu8 gives the rounded green mean (a + b + 1) >> 1.
#include "kernels/avx2/avx2_kernels.h"
#include "kernels/avx2/avx2_store.h"

#include <immintrin.h>

namespace pixmill::kernels::avx2 {
namespace {

struct Split {
    __m256i even; // samples 0, 2, 4, ... of the 64, lane 0 cells 0-15, lane 1 cells 16-31
    __m256i odd;  // samples 1, 3, 5, ...
};

inline Split splitSamples(const std::uint8_t* p) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i even = _mm256_packus_epi16(_mm256_and_si256(a, lowBytes), _mm256_and_si256(b, lowBytes));
    const __m256i odd = _mm256_packus_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
    return {_mm256_permute4x64_epi64(even, 0xD8), _mm256_permute4x64_epi64(odd, 0xD8)};
}

} // namespace

int bayerHalf8Row(const BayerHalfRow& row, int begin) {
    int c = begin;
    for (; c + 32 <= row.cells; c += 32) {
        const Split up = splitSamples(row.top + 2 * c);
        const Split down = splitSamples(row.bottom + 2 * c);
        // greenFirst: G1 C1 / C2 G2, otherwise C1 G1 / G2 C2.
        const __m256i green =
            row.greenFirst ? _mm256_avg_epu8(up.even, down.odd) : _mm256_avg_epu8(up.odd, down.even);
        const __m256i upper = row.greenFirst ? up.odd : up.even;
        const __m256i lower = row.greenFirst ? down.even : down.odd;
        const __m256i blue = row.redTop ? lower : upper;
        const __m256i red = row.redTop ? upper : lower;
        storeThreePlanes(row.dst + 3 * c, blue, green, red);
    }
    return c;
}

} // namespace pixmill::kernels::avx2
