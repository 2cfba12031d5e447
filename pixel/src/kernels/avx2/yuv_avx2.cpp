// AVX2 YUV to BGR8 for 4:2:2 plain and packed (32 pixels per step), 4:4:4 and 4:1:1 (16 pixels per step).
#include "kernels/avx2/avx2_kernels.h"
#include "kernels/avx2/avx2_store.h"

#include <immintrin.h>

namespace pixmill::kernels::avx2 {
namespace {

// The exact equation in 16-bit lanes (see the SSE2 kernel for the split of the coefficients):
//   blue  = C + 2D + ((42C + 4D + 128) >> 8)
//   green = C - E  + ((42C - 100D + 48E + 128) >> 8)
//   red   = C + E  + ((42C + 153E + 128) >> 8)
// with C = Y - 16, D = U - 128, E = V - 128; packus clamps to 0..255 as the equation does.
// (x + 128) >> 8 is one vpmulhrsw by 128: it yields floor((128x + 2^14) / 2^15), the same floor, and it
// runs on the multiplier ports, away from the shuffles and shifts that bound this kernel.
struct Bgr {
    __m256i b, g, r;
};

// The multipliers, read at run time: with them in sight the compiler turns each vpmullw into a chain of
// shifts and adds that costs several times more.
constinit volatile std::int16_t kMultipliers[4] = {42, 48, 100, 153};

struct Coefficients {
    __m256i c42, e48, d100, e153;
    static Coefficients load() {
        return {_mm256_set1_epi16(kMultipliers[0]), _mm256_set1_epi16(kMultipliers[1]),
                _mm256_set1_epi16(kMultipliers[2]), _mm256_set1_epi16(kMultipliers[3])};
    }
};

inline __m256i roundedShift8(__m256i x) {
    return _mm256_mulhrs_epi16(x, _mm256_set1_epi16(128));
}

inline Bgr convert16(const Coefficients& k, __m256i y, __m256i u, __m256i v) {
    const __m256i c = _mm256_sub_epi16(y, _mm256_set1_epi16(16));
    const __m256i d = _mm256_sub_epi16(u, _mm256_set1_epi16(128));
    const __m256i e = _mm256_sub_epi16(v, _mm256_set1_epi16(128));
    const __m256i c42 = _mm256_mullo_epi16(c, k.c42);
    // 2D and 4D by additions: the shift ports are the busy ones.
    const __m256i d2 = _mm256_add_epi16(d, d);
    const __m256i d4 = _mm256_add_epi16(d2, d2);
    const __m256i blue = _mm256_add_epi16(_mm256_add_epi16(c, d2), roundedShift8(_mm256_add_epi16(c42, d4)));
    const __m256i greenRest = _mm256_sub_epi16(_mm256_mullo_epi16(e, k.e48), _mm256_mullo_epi16(d, k.d100));
    const __m256i green =
        _mm256_add_epi16(_mm256_sub_epi16(c, e), roundedShift8(_mm256_add_epi16(c42, greenRest)));
    const __m256i red = _mm256_add_epi16(_mm256_add_epi16(c, e),
                                         roundedShift8(_mm256_add_epi16(c42, _mm256_mullo_epi16(e, k.e153))));
    return {blue, green, red};
}

// 4:2:2 by byte multiply-adds: vpmaddubsw multiplies unsigned bytes by signed bytes and adds neighbours,
// so one instruction takes a pixel's Y and its group's U or V together. Per pixel the 16-bit lanes hold the
// byte pairs (Y, U) and (Y, V). With the same split of the coefficients as above:
//   blue  = C + 2D + ((42C + 4D + 128) >> 8)
//   green = C - E  + ((42C - 100D + 48E + 128) >> 8)
//   red   = C + E  + ((42C + 153E + 128) >> 8)
// Blue and red take the pairs as signed bytes (Y - 128, U - 128: an XOR with 0x80) times unsigned
// coefficients (153 exceeds a signed byte); with C = (Y - 128) + 112 and D = U - 128, blue is
//   (Y-128) + 2D + ((42(Y-128) + 4D + 4832 + 112 * 256) >> 8)
// and red alike, so the constant 33504 inside the shift carries both the rounding and the outer + 112.
// Green takes the pairs unsigned times signed coefficients (-100): (Y - V) + ((42Y - 100U + 48V + 34784) >>
// 8). The sums inside the shifts lie in 0..65535 for every Y, U, V, so a logical shift of the wrapped
// 16-bit sum is exact; the outer terms and results stay within 16 bits, and packus clamps as the equation
// does.
struct Pairs {
    __m256i yu, yv; // per pixel: Y in the low byte, its group's U or V in the high byte
};

// Two bytes a (low) and b (high) in every 16-bit lane.
inline __m256i bytePair(int a, int b) {
    return _mm256_set1_epi16(static_cast<std::int16_t>((a & 0xFF) | (b & 0xFF) << 8));
}

// 8 groups U Y0 V Y1 per register, 4 in each 128-bit lane: the pairs of their 16 pixels.
inline Pairs groupPairs(__m256i v) {
    const __m256i toYU = _mm256_setr_epi8(1, 0, 3, 0, 5, 4, 7, 4, 9, 8, 11, 8, 13, 12, 15, 12, 1, 0, 3, 0, 5,
                                          4, 7, 4, 9, 8, 11, 8, 13, 12, 15, 12);
    const __m256i toYV = _mm256_setr_epi8(1, 2, 3, 2, 5, 6, 7, 6, 9, 10, 11, 10, 13, 14, 15, 14, 1, 2, 3, 2,
                                          5, 6, 7, 6, 9, 10, 11, 10, 13, 14, 15, 14);
    return {_mm256_shuffle_epi8(v, toYU), _mm256_shuffle_epi8(v, toYV)};
}

inline Bgr convertPairs(const Pairs& p) {
    const __m256i toSigned = _mm256_set1_epi8(-128);
    const __m256i yuSigned = _mm256_xor_si256(p.yu, toSigned), yvSigned = _mm256_xor_si256(p.yv, toSigned);
    const __m256i blueRed = _mm256_set1_epi16(static_cast<std::int16_t>(33504)),
                  green = _mm256_set1_epi16(static_cast<std::int16_t>(34784));
    auto inner = [](__m256i sum, __m256i constant) {
        return _mm256_srli_epi16(_mm256_add_epi16(sum, constant), 8);
    };
    const __m256i b = _mm256_add_epi16(_mm256_maddubs_epi16(bytePair(1, 2), yuSigned),
                                       inner(_mm256_maddubs_epi16(bytePair(42, 4), yuSigned), blueRed));
    const __m256i r = _mm256_add_epi16(_mm256_maddubs_epi16(bytePair(1, 1), yvSigned),
                                       inner(_mm256_maddubs_epi16(bytePair(42, 153), yvSigned), blueRed));
    const __m256i greenSum = _mm256_add_epi16(_mm256_maddubs_epi16(p.yu, bytePair(42, -100)),
                                              _mm256_maddubs_epi16(p.yv, bytePair(0, 48)));
    const __m256i g = _mm256_add_epi16(_mm256_maddubs_epi16(p.yv, bytePair(1, -1)), inner(greenSum, green));
    return {b, g, r};
}

// 16 bytes at low and 16 at high in the two lanes of one register.
inline __m256i loadLanes(const std::uint8_t* low, const std::uint8_t* high) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// 4 packed groups (12-bit pairs U/Y0, V/Y1: 24 bytes from each of low and high) to 4 groups U Y0 V Y1 per
// lane: the high bytes 0, 2, 3, 5 of each group, groups 0-1 from a load at byte 0 and 2-3 from one at byte 8.
inline __m256i packedLanes(const std::uint8_t* low, const std::uint8_t* high) {
    const __m256i first = loadLanes(low, high), second = loadLanes(low + 8, high + 8);
    const __m256i fromFirst =
        _mm256_setr_epi8(0, 2, 3, 5, 6, 8, 9, 11, -128, -128, -128, -128, -128, -128, -128, -128, 0, 2, 3, 5,
                         6, 8, 9, 11, -128, -128, -128, -128, -128, -128, -128, -128);
    const __m256i fromSecond =
        _mm256_setr_epi8(-128, -128, -128, -128, -128, -128, -128, -128, 4, 6, 7, 9, 10, 12, 13, 15, -128,
                         -128, -128, -128, -128, -128, -128, -128, 4, 6, 7, 9, 10, 12, 13, 15);
    return _mm256_or_si256(_mm256_shuffle_epi8(first, fromFirst), _mm256_shuffle_epi8(second, fromSecond));
}

// 32 pixels from two registers of 4:2:2 groups: pixels 0-7 and 16-23 in one, 8-15 and 24-31 in the other,
// so that packus, which works per 128-bit lane, yields pixels 0-15 and 16-31 in order without a lane
// permute. Blue and green of pixels 0-7 of each lane share one register, of pixels 8-15 another: the
// interleave then takes seven shuffles instead of nine. Inlined by force: as a call, the three colour
// registers of each half go through the stack.
__attribute__((always_inline)) inline void store422(std::uint8_t* dst, __m256i first, __m256i second) {
    const Bgr a = convertPairs(groupPairs(first)), b = convertPairs(groupPairs(second));
    storePairsAndPlane(dst, _mm256_packus_epi16(a.b, a.g), _mm256_packus_epi16(b.b, b.g),
                       _mm256_packus_epi16(a.r, b.r));
}

// 16 pixels from 16-byte planes of Y, U and V.
inline void convertPlanes16(const Coefficients& k, __m128i y, __m128i u, __m128i v, std::uint8_t* dst) {
    const Bgr px = convert16(k, _mm256_cvtepu8_epi16(y), _mm256_cvtepu8_epi16(u), _mm256_cvtepu8_epi16(v));
    auto narrow = [](__m256i x) {
        return _mm_packus_epi16(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
    };
    storeThreePlanes16(dst, narrow(px.b), narrow(px.g), narrow(px.r));
}

} // namespace

std::size_t yuv422(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups) {
    std::size_t g = 0;
    for (; g + 16 <= groups; g += 16) {
        const std::uint8_t* in = src + 4 * g;
        store422(dst + 6 * g, loadLanes(in, in + 32), loadLanes(in + 16, in + 48));
    }
    return g;
}

std::size_t yuv422Packed(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups) {
    std::size_t g = 0;
    for (; g + 16 <= groups; g += 16) {
        const std::uint8_t* in = src + 6 * g;
        store422(dst + 6 * g, packedLanes(in, in + 48), packedLanes(in + 24, in + 72));
    }
    return g;
}

// U Y V groups: 16 pixels from 48 bytes, split into planes by byte shuffles.
std::size_t yuv444(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups) {
    const Coefficients k = Coefficients::load();
    std::size_t g = 0;
    for (; g + 16 <= groups; g += 16) {
        const auto* in = reinterpret_cast<const __m128i*>(src + 3 * g);
        const __m128i c0 = _mm_loadu_si128(in), c1 = _mm_loadu_si128(in + 1), c2 = _mm_loadu_si128(in + 2);
        convertPlanes16(k, gatherPlane(1, c0, c1, c2), gatherPlane(0, c0, c1, c2), gatherPlane(2, c0, c1, c2),
                        dst + 3 * g);
    }
    return g;
}

// U Y0 Y1 V Y2 Y3 groups: 4 groups (24 bytes, 16 pixels) per step from loads at bytes 0 and 8.
std::size_t yuv411(const std::uint8_t* src, std::uint8_t* dst, std::size_t groups) {
    const Coefficients k = Coefficients::load();
    const __m128i yFromStart =
        _mm_setr_epi8(1, 2, 4, 5, 7, 8, 10, 11, 13, 14, -128, -128, -128, -128, -128, -128);
    const __m128i yFromMiddle =
        _mm_setr_epi8(-128, -128, -128, -128, -128, -128, -128, -128, -128, -128, 8, 9, 11, 12, 14, 15);
    const __m128i uFromStart = _mm_setr_epi8(0, 0, 0, 0, 6, 6, 6, 6, 12, 12, 12, 12, -128, -128, -128, -128);
    const __m128i uFromMiddle =
        _mm_setr_epi8(-128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, 10, 10, 10, 10);
    const __m128i vFromStart = _mm_setr_epi8(3, 3, 3, 3, 9, 9, 9, 9, 15, 15, 15, 15, -128, -128, -128, -128);
    const __m128i vFromMiddle =
        _mm_setr_epi8(-128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, 13, 13, 13, 13);
    std::size_t g = 0;
    for (; g + 4 <= groups; g += 4) {
        const std::uint8_t* in = src + 6 * g;
        const __m128i start = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i middle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8));
        const __m128i y =
            _mm_or_si128(_mm_shuffle_epi8(start, yFromStart), _mm_shuffle_epi8(middle, yFromMiddle));
        const __m128i u =
            _mm_or_si128(_mm_shuffle_epi8(start, uFromStart), _mm_shuffle_epi8(middle, uFromMiddle));
        const __m128i v =
            _mm_or_si128(_mm_shuffle_epi8(start, vFromStart), _mm_shuffle_epi8(middle, vFromMiddle));
        convertPlanes16(k, y, u, v, dst + 12 * g);
    }
    return g;
}

} // namespace pixmill::kernels::avx2
