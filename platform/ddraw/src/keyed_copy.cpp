// Keyed row copies of the blitter: the plain routine, and SSE2 and AVX2 paths that give the same
// pixels. The widest path the processor runs is chosen once, at first use.
#include "ddraw/ddraw.h"

#include <immintrin.h>

namespace qv::ddraw {

namespace plain {

void keyedCopy32(std::uint32_t* d, const std::uint32_t* s, std::size_t n, std::uint32_t key) {
    for (std::size_t i = 0; i < n; ++i)
        if (s[i] != key)
            d[i] = s[i];
}

void keyedCopy16(std::uint16_t* d, const std::uint16_t* s, std::size_t n, std::uint16_t key) {
    for (std::size_t i = 0; i < n; ++i)
        if (s[i] != key)
            d[i] = s[i];
}

}  // namespace plain

namespace sse2 {

// key lanes keep the destination, the others take the source.
static inline __m128i select(__m128i sv, __m128i dv, __m128i isKey) {
    return _mm_or_si128(_mm_and_si128(isKey, dv), _mm_andnot_si128(isKey, sv));
}

void keyedCopy32(std::uint32_t* d, const std::uint32_t* s, std::size_t n, std::uint32_t key) {
    const __m128i k = _mm_set1_epi32(int(key));
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i isKey = _mm_cmpeq_epi32(sv, k);
        const int m = _mm_movemask_epi8(isKey);
        if (m == 0xFFFF)
            continue;
        if (m == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
            continue;
        }
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), select(sv, dv, isKey));
    }
    plain::keyedCopy32(d + i, s + i, n - i, key);
}

void keyedCopy16(std::uint16_t* d, const std::uint16_t* s, std::size_t n, std::uint16_t key) {
    const __m128i k = _mm_set1_epi16(short(key));
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i isKey = _mm_cmpeq_epi16(sv, k);
        const int m = _mm_movemask_epi8(isKey);
        if (m == 0xFFFF)
            continue;
        if (m == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
            continue;
        }
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), select(sv, dv, isKey));
    }
    plain::keyedCopy16(d + i, s + i, n - i, key);
}

}  // namespace sse2

namespace avx2 {

bool available() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

__attribute__((target("avx2"))) void keyedCopy32(std::uint32_t* d, const std::uint32_t* s, std::size_t n,
                                                  std::uint32_t key) {
    const __m256i k = _mm256_set1_epi32(int(key));
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i isKey = _mm256_cmpeq_epi32(sv, k);
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_blendv_epi8(sv, dv, isKey));
    }
    sse2::keyedCopy32(d + i, s + i, n - i, key);
}

__attribute__((target("avx2"))) void keyedCopy16(std::uint16_t* d, const std::uint16_t* s, std::size_t n,
                                                  std::uint16_t key) {
    const __m256i k = _mm256_set1_epi16(short(key));
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i isKey = _mm256_cmpeq_epi16(sv, k);
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_blendv_epi8(sv, dv, isKey));
    }
    sse2::keyedCopy16(d + i, s + i, n - i, key);
}

}  // namespace avx2

void keyedCopy32(std::uint32_t* d, const std::uint32_t* s, std::size_t n, std::uint32_t key) {
    static const auto fn = avx2::available() ? avx2::keyedCopy32 : sse2::keyedCopy32;
    fn(d, s, n, key);
}

void keyedCopy16(std::uint16_t* d, const std::uint16_t* s, std::size_t n, std::uint16_t key) {
    static const auto fn = avx2::available() ? avx2::keyedCopy16 : sse2::keyedCopy16;
    fn(d, s, n, key);
}

}  // namespace qv::ddraw
