// Copies packet payloads into a frame buffer past the caches, and the fence that makes them visible.
//
// A frame buffer is written once here and read later by another thread, long after this core's caches
// have moved on: ordinary stores first read every destination line from memory only to overwrite it.
// Non-temporal stores skip that read. They are weakly ordered, so streamingFence() must run before the
// buffer is handed to another thread (delivered, given back).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace corvan {

// Copies below this size gain nothing from streaming: the partial lines at both ends dominate.
inline constexpr size_t kStreamingCopyMin = 256;
inline constexpr size_t kPrefetchAhead = 1024;

// Copies n bytes from src to dst (the ranges must not overlap) without keeping dst in the caches.
inline void streamingCopy(uint8_t* dst, const uint8_t* src, size_t n) {
#if defined(__SSE2__)
    if (n >= kStreamingCopyMin) {
        // Ordinary stores up to a cache-line boundary of the destination, streaming stores of whole lines,
        // ordinary stores for the tail: a line only partly written by streaming stores costs a
        // read-modify-write in memory, and the lines a packet shares with its neighbours are such lines.
        const size_t head = (64 - (reinterpret_cast<uintptr_t>(dst) & 63)) & 63;
        std::memcpy(dst, src, head);
        dst += head;
        src += head;
        n -= head;
        for (; n >= 64; dst += 64, src += 64, n -= 64) {
            // The source was just written by another core (the kernel's receive work); asking for its lines
            // a little ahead keeps more of them on the way than the hardware prefetcher does.
            _mm_prefetch(reinterpret_cast<const char*>(src) + kPrefetchAhead, _MM_HINT_T0);
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 48));
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst), a);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 16), b);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 32), c);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 48), d);
        }
    }
#endif
    std::memcpy(dst, src, n);
}

// Orders every streaming store before it ahead of the stores and lock releases after it.
inline void streamingFence() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

} // namespace corvan
