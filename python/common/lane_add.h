// Wrapping addition over runs of contiguous 64-bit lanes, shared by the
// inner loops of both ufunc modules for their contiguous operands.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// True when two runs of `bytes` bytes are the same run or do not touch:
// then no lane is read after being written through the other operand, and
// the order of the work does not matter.
inline bool same_or_apart(const char *p, const char *q, std::size_t bytes)
{
    const auto x = reinterpret_cast<std::uintptr_t>(p), y = reinterpret_cast<std::uintptr_t>(q);
    return x == y || x + bytes <= y || y + bytes <= x;
}

// out[i] = b[i] + a[i] for `lanes` 64-bit lanes (SSE2, part of every x86-64).
inline void add_lanes(char *out, const char *a, const char *b, std::size_t lanes)
{
    std::size_t i = 0;
    for (; i + 4 <= lanes; i += 4) {
        const auto *pa = reinterpret_cast<const __m128i *>(a + 8 * i);
        const auto *pb = reinterpret_cast<const __m128i *>(b + 8 * i);
        auto *po = reinterpret_cast<__m128i *>(out + 8 * i);
        const __m128i s0 = _mm_add_epi64(_mm_loadu_si128(pb), _mm_loadu_si128(pa));
        const __m128i s1 = _mm_add_epi64(_mm_loadu_si128(pb + 1), _mm_loadu_si128(pa + 1));
        _mm_storeu_si128(po, s0);
        _mm_storeu_si128(po + 1, s1);
    }
    for (; i < lanes; ++i) {
        std::uint64_t x, y;
        std::memcpy(&x, a + 8 * i, 8);
        std::memcpy(&y, b + 8 * i, 8);
        const std::uint64_t sum = y + x;
        std::memcpy(out + 8 * i, &sum, 8);
    }
}
