// SSE2 fold of an 8-bit pair table into the counters of its two sites: four pairs per step.
#include "kernels/sse2/sse2_kernels.h"

#include <emmintrin.h>

namespace pixmill::kernels::sse2 {

// Line b of the table holds the pairs (a, b) for a = 0..255: the line is added to first[0..255] lane by
// lane, and its sum goes to second[b].
void histogramFold(const std::uint32_t* pairs, std::uint32_t* first, std::uint32_t* second) {
    for (std::size_t b = 0; b < 256; ++b) {
        const auto* line = reinterpret_cast<const __m128i*>(pairs + 256 * b);
        auto* out = reinterpret_cast<__m128i*>(first);
        // Two sums, so that consecutive additions do not wait on each other.
        __m128i sum0 = _mm_setzero_si128(), sum1 = _mm_setzero_si128();
        for (std::size_t j = 0; j < 64; j += 2) {
            const __m128i v0 = _mm_loadu_si128(line + j), v1 = _mm_loadu_si128(line + j + 1);
            _mm_storeu_si128(out + j, _mm_add_epi32(_mm_loadu_si128(out + j), v0));
            _mm_storeu_si128(out + j + 1, _mm_add_epi32(_mm_loadu_si128(out + j + 1), v1));
            sum0 = _mm_add_epi32(sum0, v0);
            sum1 = _mm_add_epi32(sum1, v1);
        }
        __m128i sum = _mm_add_epi32(sum0, sum1);
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
        second[b] += static_cast<std::uint32_t>(_mm_cvtsi128_si32(sum));
    }
}

} // namespace pixmill::kernels::sse2
