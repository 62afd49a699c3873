#pragma once

// memchr for the long scans of a document's bytes. Wine's msvcrt memchr
// looks at one byte at a time; on Windows this one compares 16 at once
// (SSE2, which every x86-64 processor has). Elsewhere it is the C library's.

#include <cstddef>
#include <cstring>

#if defined(_WIN32) && defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zv::files {

inline const char* FindByte(const char* begin, char byte, std::size_t n) {
#if defined(_WIN32) && defined(__SSE2__)
    const char* at = begin;
    const char* end = begin + n;
    const __m128i wanted = _mm_set1_epi8(byte);
    for (; end - at >= 16; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted));
        if (hits != 0) return at + __builtin_ctz(static_cast<unsigned>(hits));
    }
    for (; at < end; ++at)
        if (*at == byte) return at;
    return nullptr;
#else
    return static_cast<const char*>(std::memchr(begin, static_cast<unsigned char>(byte), n));
#endif
}

}  // namespace zv::files
