// Ones' complement sums in vector lanes and 64-bit words; the UDP checksum over its pseudo-header.
#include "stream/udp_checksum.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <netinet/in.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvan {

namespace {

// a + b with the carry out of bit 63 added back in (ones' complement addition of 64-bit words).
uint64_t addFolding(uint64_t a, uint64_t b) {
    const uint64_t s = a + b;
    return s + (s < b ? 1 : 0);
}

} // namespace

uint16_t onesComplementSum(const uint8_t* p, size_t n) {
    uint64_t a = 0;
    uint64_t b = 0;
#if defined(__SSE2__)
    // 16-bit words widened into 32-bit lanes and added without carries: no lane can overflow before
    // 65536 additions, and the lanes are added up every 32768 runs of 32 bytes (two additions each).
    const __m128i zero = _mm_setzero_si128();
    while (n >= 32) {
        __m128i lanes0 = zero;
        __m128i lanes1 = zero;
        for (size_t run = std::min<size_t>(n / 32, 32768); run > 0; --run, p += 32, n -= 32) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
            lanes0 = _mm_add_epi32(lanes0, _mm_unpacklo_epi16(x, zero));
            lanes1 = _mm_add_epi32(lanes1, _mm_unpackhi_epi16(x, zero));
            lanes0 = _mm_add_epi32(lanes0, _mm_unpacklo_epi16(y, zero));
            lanes1 = _mm_add_epi32(lanes1, _mm_unpackhi_epi16(y, zero));
        }
        // Each 32-bit lane holds a sum of 16-bit words in their places: widen to 64 bits and add in.
        const __m128i lanes =
            _mm_add_epi64(_mm_add_epi64(_mm_unpacklo_epi32(lanes0, zero), _mm_unpackhi_epi32(lanes0, zero)),
                          _mm_add_epi64(_mm_unpacklo_epi32(lanes1, zero), _mm_unpackhi_epi32(lanes1, zero)));
        alignas(16) uint64_t parts[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(parts), lanes);
        a = addFolding(a, parts[0]);
        b = addFolding(b, parts[1]);
    }
#endif
    // Two sums side by side, so that each addition does not wait for the one before.
    for (; n >= 16; p += 16, n -= 16) {
        uint64_t x = 0;
        uint64_t y = 0;
        std::memcpy(&x, p, 8);
        std::memcpy(&y, p + 8, 8);
        a = addFolding(a, x);
        b = addFolding(b, y);
    }
    uint64_t sum = addFolding(a, b);
    if (n >= 8) {
        uint64_t x = 0;
        std::memcpy(&x, p, 8);
        sum = addFolding(sum, x);
        p += 8;
        n -= 8;
    }
    if (n != 0) {
        uint64_t rest = 0; // the last bytes in their places of a word, the rest of it zero
        std::memcpy(&rest, p, n);
        sum = addFolding(sum, rest);
    }
    // Fold 64 to 16 bits, each time adding the carries back in.
    sum = (sum & 0xFFFFFFFFu) + (sum >> 32);
    sum = (sum & 0xFFFFFFFFu) + (sum >> 32);
    sum = (sum & 0xFFFFu) + (sum >> 16);
    sum = (sum & 0xFFFFu) + (sum >> 16);
    const auto folded = static_cast<uint16_t>(sum);
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<uint16_t>((folded >> 8) | (folded << 8));
    }
    return folded;
}

bool udpChecksumOk(const uint8_t* ip, const uint8_t* udp, size_t udpLength) {
    // Pseudo-header: source and destination addresses, protocol, UDP length.
    uint32_t sum = onesComplementSum(ip + 12, 8);
    sum += IPPROTO_UDP;
    sum += static_cast<uint32_t>(udpLength);
    sum += onesComplementSum(udp, udpLength);
    while (sum >> 16) {
        sum = (sum & 0xFFFFu) + (sum >> 16);
    }
    return sum == 0xFFFF;
}

} // namespace corvan
