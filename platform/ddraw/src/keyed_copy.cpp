// The blitter's row copies, one table per instruction set: the plain routines, and SSE2, AVX2 and
// AVX-512 paths that give the same bytes. The widest table the processor runs is chosen once, when the
// library is loaded.
//
// The row routines are internal and inlined into each table's rectangle loop: a card's rows are short
// (136 pixels, under nine AVX-512 vectors), so a call per row through the library's exported entry
// costs as much as a good part of the row itself.
#include "ddraw/ddraw.h"

#include <immintrin.h>

#include <cstring>

namespace qv::ddraw {
namespace {

// ---- plain -------------------------------------------------------------------------------------

template <class T>
inline void keyedRowPlain(T* d, const T* s, std::size_t n, T key) {
    for (std::size_t i = 0; i < n; ++i)
        if (s[i] != key) d[i] = s[i];
}

void libraryCopy(std::uint8_t* d, const std::uint8_t* s, std::size_t bytes) { std::memcpy(d, s, bytes); }

// ---- SSE2 --------------------------------------------------------------------------------------

// key lanes keep the destination, the others take the source.
inline __m128i select(__m128i sv, __m128i dv, __m128i isKey) {
    return _mm_or_si128(_mm_and_si128(isKey, dv), _mm_andnot_si128(isKey, sv));
}

inline void keyedRow32Sse2(std::uint32_t* d, const std::uint32_t* s, std::size_t n, std::uint32_t key) {
    const __m128i k = _mm_set1_epi32(int(key));
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i isKey = _mm_cmpeq_epi32(sv, k);
        const int m = _mm_movemask_epi8(isKey);
        if (m == 0xFFFF) continue;
        if (m == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
            continue;
        }
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), select(sv, dv, isKey));
    }
    keyedRowPlain(d + i, s + i, n - i, key);
}

inline void keyedRow16Sse2(std::uint16_t* d, const std::uint16_t* s, std::size_t n, std::uint16_t key) {
    const __m128i k = _mm_set1_epi16(short(key));
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i isKey = _mm_cmpeq_epi16(sv, k);
        const int m = _mm_movemask_epi8(isKey);
        if (m == 0xFFFF) continue;
        if (m == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
            continue;
        }
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), select(sv, dv, isKey));
    }
    keyedRowPlain(d + i, s + i, n - i, key);
}

// ---- AVX2 --------------------------------------------------------------------------------------

// Key lanes keep the destination. A row that does not end on a whole vector ends with one more vector
// over its last pixels: redoing pixels already copied gives them the same value, so no pixel goes
// through the narrower paths (cards are 136 pixels, 17 vectors, and most rows of a frame are longer).
__attribute__((target("avx2"))) inline void keyed8(std::uint32_t* d, const std::uint32_t* s, __m256i k) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_blendv_epi8(sv, dv, _mm256_cmpeq_epi32(sv, k)));
}

__attribute__((target("avx2"))) inline void keyed16(std::uint16_t* d, const std::uint16_t* s, __m256i k) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_blendv_epi8(sv, dv, _mm256_cmpeq_epi16(sv, k)));
}

__attribute__((target("avx2"))) inline void keyedRow32Avx2(std::uint32_t* d, const std::uint32_t* s, std::size_t n,
                                                           std::uint32_t key) {
    if (n < 8) return keyedRow32Sse2(d, s, n, key);
    const __m256i k = _mm256_set1_epi32(int(key));
    for (std::size_t i = 0; i + 8 <= n; i += 8) keyed8(d + i, s + i, k);
    if (n % 8) keyed8(d + n - 8, s + n - 8, k);
}

__attribute__((target("avx2"))) inline void keyedRow16Avx2(std::uint16_t* d, const std::uint16_t* s, std::size_t n,
                                                           std::uint16_t key) {
    if (n < 16) return keyedRow16Sse2(d, s, n, key);
    const __m256i k = _mm256_set1_epi16(short(key));
    for (std::size_t i = 0; i + 16 <= n; i += 16) keyed16(d + i, s + i, k);
    if (n % 16) keyed16(d + n - 16, s + n - 16, k);
}

// A plain copy with every store but the last one aligned to 32 bytes. Rows of a window's frame land at
// any byte of the primary, and the C library's string copy is at its slowest on rows of a few
// kilobytes that start off a cache line. The source is read front to back, its last bytes too: a frame
// copies thousands of short spans, and a first read of a span's far end waits for memory each time.
__attribute__((target("avx2"))) inline __m256i load(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) void copyAvx2(std::uint8_t* d, const std::uint8_t* s, std::size_t bytes) {
    if (bytes < 64) {
        std::memcpy(d, s, bytes);
        return;
    }
    const __m256i first = load(s);
    std::size_t i = 32 - (reinterpret_cast<std::uintptr_t>(d) & 31);
    for (; i + 128 <= bytes; i += 128) {
        const __m256i a = load(s + i), b = load(s + i + 32), c = load(s + i + 64), e = load(s + i + 96);
        _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), a);
        _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 32), b);
        _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 64), c);
        _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 96), e);
    }
    for (; i + 32 <= bytes; i += 32) _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), load(s + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), first);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + bytes - 32), load(s + bytes - 32));
}

// ---- AVX-512 -----------------------------------------------------------------------------------

// A masked store writes only the lanes that are not key pixels: the destination is never read.
__attribute__((target("avx512f,avx512bw"))) inline void keyedRow32Avx512(std::uint32_t* d, const std::uint32_t* s,
                                                                         std::size_t n, __m512i k) {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m512i a = _mm512_loadu_si512(s + i);
        const __m512i b = _mm512_loadu_si512(s + i + 16);
        _mm512_mask_storeu_epi32(d + i, _mm512_cmpneq_epi32_mask(a, k), a);
        _mm512_mask_storeu_epi32(d + i + 16, _mm512_cmpneq_epi32_mask(b, k), b);
    }
    for (; i + 16 <= n; i += 16) {
        const __m512i v = _mm512_loadu_si512(s + i);
        _mm512_mask_storeu_epi32(d + i, _mm512_cmpneq_epi32_mask(v, k), v);
    }
    if (i < n) {
        const __mmask16 tail = __mmask16((1u << (n - i)) - 1);
        const __m512i v = _mm512_maskz_loadu_epi32(tail, s + i);
        _mm512_mask_storeu_epi32(d + i, _mm512_mask_cmpneq_epi32_mask(tail, v, k), v);
    }
}

__attribute__((target("avx512f,avx512bw"))) inline void keyedRow16Avx512(std::uint16_t* d, const std::uint16_t* s,
                                                                         std::size_t n, __m512i k) {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m512i v = _mm512_loadu_si512(s + i);
        _mm512_mask_storeu_epi16(d + i, _mm512_cmpneq_epi16_mask(v, k), v);
    }
    if (i < n) {
        const __mmask32 tail = __mmask32((std::uint64_t(1) << (n - i)) - 1);
        const __m512i v = _mm512_maskz_loadu_epi16(tail, s + i);
        _mm512_mask_storeu_epi16(d + i, _mm512_mask_cmpneq_epi16_mask(tail, v, k), v);
    }
}

// ---- whole rectangles --------------------------------------------------------------------------

// Each table's rectangle loop with its row routine inlined into it; `setup` turns the key into what the
// row routine takes.
#define QV_KEYED_RECT(name, attr, T, row, setup)                                                          \
    attr void name(std::uint8_t* d, std::size_t dp, const std::uint8_t* s, std::size_t sp, std::size_t w, \
                   std::size_t h, T key) {                                                                \
        const auto k = setup;                                                                             \
        for (std::size_t y = 0; y < h; ++y, d += dp, s += sp)                                             \
            row(reinterpret_cast<T*>(d), reinterpret_cast<const T*>(s), w, k);                            \
    }

QV_KEYED_RECT(keyed32Plain, , std::uint32_t, keyedRowPlain<std::uint32_t>, key)
QV_KEYED_RECT(keyed16Plain, , std::uint16_t, keyedRowPlain<std::uint16_t>, key)
QV_KEYED_RECT(keyed32Sse2, , std::uint32_t, keyedRow32Sse2, key)
QV_KEYED_RECT(keyed16Sse2, , std::uint16_t, keyedRow16Sse2, key)
QV_KEYED_RECT(keyed32Avx2, __attribute__((target("avx2"))), std::uint32_t, keyedRow32Avx2, key)
QV_KEYED_RECT(keyed16Avx2, __attribute__((target("avx2"))), std::uint16_t, keyedRow16Avx2, key)
QV_KEYED_RECT(keyed32Avx512, __attribute__((target("avx512f,avx512bw"))), std::uint32_t, keyedRow32Avx512,
              _mm512_set1_epi32(int(key)))
QV_KEYED_RECT(keyed16Avx512, __attribute__((target("avx512f,avx512bw"))), std::uint16_t, keyedRow16Avx512,
              _mm512_set1_epi16(short(key)))
#undef QV_KEYED_RECT

}  // namespace

const PixelCopies plainCopies{libraryCopy, keyed32Plain, keyed16Plain};
const PixelCopies sse2Copies{libraryCopy, keyed32Sse2, keyed16Sse2};
const PixelCopies avx2Copies{copyAvx2, keyed32Avx2, keyed16Avx2};
const PixelCopies avx512Copies{copyAvx2, keyed32Avx512, keyed16Avx512};

bool haveAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

bool haveAvx512() {
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return yes;
}

namespace {
const PixelCopies& chosen = haveAvx512() ? avx512Copies : haveAvx2() ? avx2Copies : sse2Copies;
}  // namespace

const PixelCopies& pixelCopies() { return chosen; }

void copy(std::uint8_t* d, const std::uint8_t* s, std::size_t bytes) { chosen.copy(d, s, bytes); }

void keyedCopy32(std::uint32_t* d, const std::uint32_t* s, std::size_t n, std::uint32_t key) {
    chosen.keyed32(reinterpret_cast<std::uint8_t*>(d), 0, reinterpret_cast<const std::uint8_t*>(s), 0, n, 1, key);
}

void keyedCopy16(std::uint16_t* d, const std::uint16_t* s, std::size_t n, std::uint16_t key) {
    chosen.keyed16(reinterpret_cast<std::uint8_t*>(d), 0, reinterpret_cast<const std::uint8_t*>(s), 0, n, 1, key);
}

void keyedCopyRect32(std::uint8_t* d, std::size_t dp, const std::uint8_t* s, std::size_t sp, std::size_t w,
                     std::size_t h, std::uint32_t key) {
    chosen.keyed32(d, dp, s, sp, w, h, key);
}

void keyedCopyRect16(std::uint8_t* d, std::size_t dp, const std::uint8_t* s, std::size_t sp, std::size_t w,
                     std::size_t h, std::uint16_t key) {
    chosen.keyed16(d, dp, s, sp, w, h, key);
}

}  // namespace qv::ddraw
