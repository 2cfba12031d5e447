// SSE2 half-size Bayer cells: 16 cells (32 samples of each row of the pair) per step.
//
// Per 16-bit lane of a row: the even sample in the low byte, the odd one in the high byte. Masking and
// shifting split each row into its even and odd samples; the greens are averaged with _mm_avg_epu8, which
// rounds (a + b + 1) >> 1 exactly as the scalar rule does.
#include "kernels/sse2/sse2_kernels.h"
#include "kernels/sse2/sse2_store.h"

#include <emmintrin.h>

namespace pixmill::kernels::sse2 {
namespace {

struct Split {
    __m128i even; // samples 0, 2, 4, ... of the 32
    __m128i odd;  // samples 1, 3, 5, ...
};

inline Split splitSamples(const std::uint8_t* p) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    return {_mm_packus_epi16(_mm_and_si128(a, lowBytes), _mm_and_si128(b, lowBytes)),
            _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8))};
}

} // namespace

int bayerHalf8Row(const BayerHalfRow& row, int begin) {
    int c = begin;
    for (; c + 16 <= row.cells; c += 16) {
        const Split up = splitSamples(row.top + 2 * c);
        const Split down = splitSamples(row.bottom + 2 * c);
        // greenFirst: G1 C1 / C2 G2, otherwise C1 G1 / G2 C2.
        const __m128i green =
            row.greenFirst ? _mm_avg_epu8(up.even, down.odd) : _mm_avg_epu8(up.odd, down.even);
        const __m128i upper = row.greenFirst ? up.odd : up.even;
        const __m128i lower = row.greenFirst ? down.even : down.odd;
        const __m128i blue = row.redTop ? lower : upper;
        const __m128i red = row.redTop ? upper : lower;
        storeThreePlanes(row.dst + 3 * c, blue, green, red);
    }
    return c;
}

} // namespace pixmill::kernels::sse2
