/*
 * Implements the per-row blend, fill and grey routines behind the Ops tables in three forms (plain
 * per-pixel loops, SSE2 for every operation, and AVX2 for the 32-bit draw), plus the DrawFrame
 * outline. Each vector routine walks whole vectors with unaligned loads and stores and hands the
 * leftover pixels to a narrower routine: SSE2 hands them to the plain loop, AVX2 to SSE2 after
 * clearing the upper register halves. Keys are applied through per-lane compare masks in
 * drawnPixel's order, with the source key applied last so it wins. ops() fixes the chosen table on
 * its first call, and callers reach the routines through it.
 */
#include "pixops.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace kv2d::px {
namespace {

// ---- plain -------------------------------------------------------------------------------------

template <class T>
void alphaDrawPlain(T* d, const T* s, std::size_t n, unsigned a, const Keys& k) {
    // Each pixel goes through drawnPixel, so key handling and blending follow one rule on every
    // path.
    for (std::size_t i = 0; i < n; ++i) d[i] = drawnPixel(s[i], d[i], a, k);
}

template <class T, T (*Blend)(T, T, unsigned)>
void alphaFillPlain(T* p, std::size_t n, T c, unsigned a, bool hasKey, T key) {
    // Pixels equal to the key keep their value; the others move toward c by the weight a given to
    // the existing pixel.
    for (std::size_t i = 0; i < n; ++i)
        if (!(hasKey && p[i] == key)) p[i] = Blend(c, p[i], a);
}

// Moves y by level and clamps to 0..top: y=250, level 10, top 255 gives 255; y=20, level -30 gives
// 0.
inline unsigned shifted(unsigned y, int level, unsigned top) {
    if (level >= 0) return std::min(y + unsigned(level), top);
    const unsigned down = unsigned(-level);
    return y > down ? y - down : 0;
}

void gray32Plain(std::uint32_t* p, std::size_t n, int level, bool hasKey, std::uint32_t key) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t v = p[i];
        if (hasKey && v == key) continue;
        // The weights sum to 256, so y stays in 0..255: white gives 255*256>>8 = 255.
        const unsigned y = (76 * ((v >> 16) & 0xFF) + 150 * ((v >> 8) & 0xFF) + 30 * (v & 0xFF)) >> 8;
        const unsigned g = shifted(y, level, 255);
        // Writes the grey into all three colour bytes; the top byte becomes 0.
        p[i] = g | g << 8 | g << 16;
    }
}

void gray16Plain(std::uint16_t* p, std::size_t n, int level, bool hasKey, std::uint16_t key) {
    // Scales the level to the 5-bit range, taking the magnitude before shifting so -15 becomes -1
    // rather than the -2 an arithmetic shift would give.
    const int shift = (level < 0 ? -level : level) >> 3;
    const int lv = level < 0 ? -shift : shift;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned v = p[i];
        if (hasKey && v == key) continue;
        // Green uses its top five bits, so all three inputs are 0..31 and y stays within 0..31.
        const unsigned y = (76 * (v >> 11) + 150 * ((v >> 6) & 31) + 30 * (v & 31)) >> 8;
        const unsigned g = shifted(y, lv, 31);
        // y goes into green's top five bits; green's lowest bit is left 0.
        p[i] = std::uint16_t(g << 11 | g << 6 | g);
    }
}

void alphaDraw32Plain(std::uint32_t* d, const std::uint32_t* s, std::size_t n, unsigned a, const Keys& k) {
    alphaDrawPlain(d, s, n, a, k);
}
void alphaDraw16Plain(std::uint16_t* d, const std::uint16_t* s, std::size_t n, unsigned a, const Keys& k) {
    alphaDrawPlain(d, s, n, a, k);
}
void alphaFill32Plain(std::uint32_t* p, std::size_t n, std::uint32_t c, unsigned a, bool hk, std::uint32_t key) {
    alphaFillPlain<std::uint32_t, blend32>(p, n, c, a, hk, key);
}
void alphaFill16Plain(std::uint16_t* p, std::size_t n, std::uint16_t c, unsigned a, bool hk, std::uint16_t key) {
    alphaFillPlain<std::uint16_t, blend16>(p, n, c, a, hk, key);
}

// ---- SSE2 --------------------------------------------------------------------------------------

inline __m128i select(__m128i mask, __m128i ifSet, __m128i ifClear) {
    // A bitwise choice; the masks come from compares, so each lane is all ones or all zeros.
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// Unaligned loads and stores, so rows need no particular alignment.
inline __m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// Four 32-bit pixels: every byte (s x ws + d x wd) >> 8.
inline __m128i blend32x4(__m128i s, __m128i d, __m128i ws, __m128i wd) {
    const __m128i z = _mm_setzero_si128();
    // Bytes widen to 16 bits; since the weights sum to 256 each sum is at most 255*256 = 65280,
    // which fits unsigned 16 bits, and the logical shift treats it as unsigned. The top byte is
    // blended like the colours, as blend32 does.
    const __m128i lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, z), ws), _mm_mullo_epi16(_mm_unpacklo_epi8(d, z), wd)), 8);
    const __m128i hi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, z), ws), _mm_mullo_epi16(_mm_unpackhi_epi8(d, z), wd)), 8);
    return _mm_packus_epi16(lo, hi);
}

// Eight RGB565 pixels with 5-bit channels (green from its top five bits).
inline __m128i blend16x8(__m128i s, __m128i d, __m128i ws, __m128i wd) {
    // Each 5-bit sum is at most 31*256, so the 16-bit lanes never overflow; red needs no mask
    // because the shift by 11 leaves only its five bits.
    const __m128i m5 = _mm_set1_epi16(31);
    auto ch = [&](__m128i cs, __m128i cd) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(cs, ws), _mm_mullo_epi16(cd, wd)), 8);
    };
    const __m128i r = ch(_mm_srli_epi16(s, 11), _mm_srli_epi16(d, 11));
    const __m128i g = ch(_mm_and_si128(_mm_srli_epi16(s, 6), m5), _mm_and_si128(_mm_srli_epi16(d, 6), m5));
    const __m128i b = ch(_mm_and_si128(s, m5), _mm_and_si128(d, m5));
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, 11), _mm_slli_epi16(g, 6)), b);
}

void alphaDraw32Sse2(std::uint32_t* d, const std::uint32_t* s, std::size_t n, unsigned a, const Keys& k) {
    // The source weight is 256 - a and the destination's is a, as in blend32.
    const __m128i ws = _mm_set1_epi16(short(256 - a)), wd = _mm_set1_epi16(short(a));
    const __m128i ks = _mm_set1_epi32(int(k.src)), kd = _mm_set1_epi32(int(k.dst));
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = load(s + i);
        const __m128i sKey = k.hasSrc ? _mm_cmpeq_epi32(sv, ks) : _mm_setzero_si128();
        // When all four source pixels are the key nothing is loaded or stored, leaving the
        // destination as it was.
        if (_mm_movemask_epi8(sKey) == 0xFFFF) continue;
        const __m128i dv = load(d + i);
        __m128i r = blend32x4(sv, dv, ws, wd);
        // Destination-key lanes take the source when keyFill is set and keep the destination
        // otherwise; the source key is applied after it and wins, as in drawnPixel.
        if (k.hasDst) r = select(_mm_cmpeq_epi32(dv, kd), k.keyFill ? sv : dv, r);
        store(d + i, select(sKey, dv, r));
    }
    // Hands the 0 to 3 leftover pixels to the plain loop.
    alphaDraw32Plain(d + i, s + i, n - i, a, k);
}

void alphaDraw16Sse2(std::uint16_t* d, const std::uint16_t* s, std::size_t n, unsigned a, const Keys& k) {
    const __m128i ws = _mm_set1_epi16(short(256 - a)), wd = _mm_set1_epi16(short(a));
    const __m128i ks = _mm_set1_epi16(short(k.src)), kd = _mm_set1_epi16(short(k.dst));
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i sv = load(s + i);
        const __m128i sKey = k.hasSrc ? _mm_cmpeq_epi16(sv, ks) : _mm_setzero_si128();
        if (_mm_movemask_epi8(sKey) == 0xFFFF) continue;
        const __m128i dv = load(d + i);
        // At a = 256 the destination is kept unchanged, as blend16 does; blending would drop
        // green's lowest bit.
        __m128i r = a >= 256 ? dv : blend16x8(sv, dv, ws, wd);
        if (k.hasDst) r = select(_mm_cmpeq_epi16(dv, kd), k.keyFill ? sv : dv, r);
        store(d + i, select(sKey, dv, r));
    }
    alphaDraw16Plain(d + i, s + i, n - i, a, k);
}

void alphaFill32Sse2(std::uint32_t* p, std::size_t n, std::uint32_t c, unsigned a, bool hasKey, std::uint32_t key) {
    const __m128i ws = _mm_set1_epi16(short(256 - a)), wd = _mm_set1_epi16(short(a));
    const __m128i cv = _mm_set1_epi32(int(c)), kv = _mm_set1_epi32(int(key));
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i v = load(p + i);
        // At a = 256 the product d*256>>8 gives d back exactly, so no special case is needed on 32
        // bits.
        const __m128i r = blend32x4(cv, v, ws, wd);
        // Key pixels keep their value; the rest take the blend.
        store(p + i, hasKey ? select(_mm_cmpeq_epi32(v, kv), v, r) : r);
    }
    alphaFill32Plain(p + i, n - i, c, a, hasKey, key);
}

void alphaFill16Sse2(std::uint16_t* p, std::size_t n, std::uint16_t c, unsigned a, bool hasKey, std::uint16_t key) {
    const __m128i ws = _mm_set1_epi16(short(256 - a)), wd = _mm_set1_epi16(short(a));
    const __m128i cv = _mm_set1_epi16(short(c)), kv = _mm_set1_epi16(short(key));
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i v = load(p + i);
        const __m128i r = a >= 256 ? v : blend16x8(cv, v, ws, wd);
        store(p + i, hasKey ? select(_mm_cmpeq_epi16(v, kv), v, r) : r);
    }
    alphaFill16Plain(p + i, n - i, c, a, hasKey, key);
}

void gray32Sse2(std::uint32_t* p, std::size_t n, int level, bool hasKey, std::uint32_t key) {
    const __m128i ff = _mm_set1_epi32(0xFF), kv = _mm_set1_epi32(int(key));
    const __m128i w76 = _mm_set1_epi32(76), w150 = _mm_set1_epi32(150), w30 = _mm_set1_epi32(30);
    // Only the magnitude goes in the vector; the sign of level picks between a saturating add and
    // a saturating subtract below.
    const __m128i lv = _mm_set1_epi32(level < 0 ? -level : level);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i v = load(p + i);
        // Channels below 256 in 32-bit lanes: a 16-bit multiply gives the exact product in the low half.
        const __m128i r = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(v, 16), ff), w76);
        const __m128i g = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(v, 8), ff), w150);
        const __m128i b = _mm_mullo_epi16(_mm_and_si128(v, ff), w30);
        __m128i y = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(r, g), b), 8);
        // y sits in the low byte of each lane: byte saturation is the clamp to 0..255.
        y = level >= 0 ? _mm_adds_epu8(y, lv) : _mm_subs_epu8(y, lv);
        // The grey goes into the three colour bytes, leaving the top byte 0 as the plain loop
        // does.
        const __m128i out = _mm_or_si128(y, _mm_or_si128(_mm_slli_epi32(y, 8), _mm_slli_epi32(y, 16)));
        store(p + i, hasKey ? select(_mm_cmpeq_epi32(v, kv), v, out) : out);
    }
    gray32Plain(p + i, n - i, level, hasKey, key);
}

void gray16Sse2(std::uint16_t* p, std::size_t n, int level, bool hasKey, std::uint16_t key) {
    const __m128i m5 = _mm_set1_epi16(31), zero = _mm_setzero_si128(), kv = _mm_set1_epi16(short(key));
    const __m128i w76 = _mm_set1_epi16(76), w150 = _mm_set1_epi16(150), w30 = _mm_set1_epi16(30);
    // Same magnitude-first scaling as gray16Plain, so both paths shift by the same amount.
    const __m128i sh = _mm_set1_epi16(short((level < 0 ? -level : level) >> 3));
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i v = load(p + i);
        const __m128i r = _mm_mullo_epi16(_mm_srli_epi16(v, 11), w76);
        const __m128i g = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(v, 6), m5), w150);
        const __m128i b = _mm_mullo_epi16(_mm_and_si128(v, m5), w30);
        __m128i y = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(r, g), b), 8);
        // y is at most 31, so signed 16-bit min and max clamp exactly: y=5, level -100 gives a
        // shift of 12 and 5-12 = -7, clamped to 0.
        y = level >= 0 ? _mm_min_epi16(_mm_add_epi16(y, sh), m5) : _mm_max_epi16(_mm_sub_epi16(y, sh), zero);
        const __m128i out = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(y, 11), _mm_slli_epi16(y, 6)), y);
        store(p + i, hasKey ? select(_mm_cmpeq_epi16(v, kv), v, out) : out);
    }
    gray16Plain(p + i, n - i, level, hasKey, key);
}

// ---- AVX2 --------------------------------------------------------------------------------------

// The key tests chosen once per row rather than per step: Src tests source key pixels, Dst is 0 (no
// destination key), 1 (key pixels stay) or 2 (key pixels take the source). Halved serves an even weight
// from 2 to 254: (s x (128 - a/2) + d x a/2) >> 7 is exactly (s x (256 - a) + d x a) >> 8, and both of
// its weights fit a signed byte, so one multiply-add of interleaved source and destination bytes gives
// a channel's sum where the general form needs two multiplies and an add.
template <bool Src, int Dst, bool Halved>
__attribute__((target("avx2"))) std::size_t alphaDraw32Avx2Steps(std::uint32_t* d, const std::uint32_t* s,
                                                                 std::size_t n, unsigned a, const Keys& k) {
    const __m256i ws = _mm256_set1_epi16(short(256 - a)), wd = _mm256_set1_epi16(short(a));
    // Source weight in the low byte, destination weight in the high byte, matching the
    // source-then-destination interleave below: a=64 gives 96 and 32, and s=200, d=40 gives
    // (19200+1280)>>7 = 160, the same as (38400+2560)>>8.
    const __m256i pair = _mm256_set1_epi16(short((a / 2) << 8 | (128 - a / 2)));  // source, destination
    const __m256i ks = _mm256_set1_epi32(int(k.src)), kd = _mm256_set1_epi32(int(k.dst));
    const __m256i z = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        __m256i sKey = z;
        if constexpr (Src) {
            sKey = _mm256_cmpeq_epi32(sv, ks);
            // A mask of -1 means all 32 bytes compared equal, so all eight source pixels are the
            // key and the destination is left as it is.
            if (_mm256_movemask_epi8(sKey) == -1) continue;
        }
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        // unpack/pack work per 128-bit half, so the pixel order survives the round trip.
        __m256i lo, hi;
        if constexpr (Halved) {
            // maddubs multiplies the unsigned pixel bytes by the signed weights; a sum is at most
            // 255*128 = 32640, so its signed 16-bit result never saturates.
            lo = _mm256_srli_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(sv, dv), pair), 7);
            hi = _mm256_srli_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(sv, dv), pair), 7);
        } else {
            lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(sv, z), ws),
                                                    _mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, z), wd)),
                                   8);
            hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(sv, z), ws),
                                                    _mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, z), wd)),
                                   8);
        }
        __m256i r = _mm256_packus_epi16(lo, hi);
        // blendv takes its second operand where the mask's byte is set, so destination-key pixels
        // become the source or stay as they are.
        if constexpr (Dst != 0) r = _mm256_blendv_epi8(r, Dst == 2 ? sv : dv, _mm256_cmpeq_epi32(dv, kd));
        // The source key is applied last and wins over the destination key, as in drawnPixel.
        if constexpr (Src) r = _mm256_blendv_epi8(r, dv, sKey);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), r);
    }
    // Returns how many pixels were done, always a multiple of 8; the caller draws the rest.
    return i;
}

template <bool Src, bool Halved>
__attribute__((target("avx2"))) std::size_t alphaDraw32Avx2Dst(std::uint32_t* d, const std::uint32_t* s, std::size_t n,
                                                               unsigned a, const Keys& k) {
    // The key choices are made once per call here, so the templated loop carries no branches on
    // them.
    if (!k.hasDst) return alphaDraw32Avx2Steps<Src, 0, Halved>(d, s, n, a, k);
    return k.keyFill ? alphaDraw32Avx2Steps<Src, 2, Halved>(d, s, n, a, k)
                     : alphaDraw32Avx2Steps<Src, 1, Halved>(d, s, n, a, k);
}

template <bool Halved>
__attribute__((target("avx2"))) std::size_t alphaDraw32Avx2Src(std::uint32_t* d, const std::uint32_t* s, std::size_t n,
                                                               unsigned a, const Keys& k) {
    return k.hasSrc ? alphaDraw32Avx2Dst<true, Halved>(d, s, n, a, k)
                    : alphaDraw32Avx2Dst<false, Halved>(d, s, n, a, k);
}

__attribute__((target("avx2"))) void alphaDraw32Avx2(std::uint32_t* d, const std::uint32_t* s, std::size_t n,
                                                     unsigned a, const Keys& k) {
    // a = 0 or 256 would need a weight of 128, which does not fit a signed byte, and an odd a
    // would lose its lowest bit in a/2, so those go the general way.
    const bool halved = a % 2 == 0 && a >= 2 && a <= 254;
    const std::size_t i = halved ? alphaDraw32Avx2Src<true>(d, s, n, a, k) : alphaDraw32Avx2Src<false>(d, s, n, a, k);
    // Nothing is left when n is a multiple of 8.
    if (i == n) return;
    // The tail runs legacy SSE code: clear the upper halves first, or every SSE instruction after
    // this loop pays the AVX-SSE transition penalty.
    _mm256_zeroupper();
    // The fewer than eight leftover pixels take at most one four-pixel SSE2 step and then the
    // plain loop.
    alphaDraw32Sse2(d + i, s + i, n - i, a, k);
}

}  // namespace

// Entries follow the field order of Ops: draw 32 and 16, fill 32 and 16, grey 32 and 16.
const Ops plainOps{alphaDraw32Plain, alphaDraw16Plain, alphaFill32Plain, alphaFill16Plain, gray32Plain, gray16Plain};
const Ops sse2Ops{alphaDraw32Sse2, alphaDraw16Sse2, alphaFill32Sse2, alphaFill16Sse2, gray32Sse2, gray16Sse2};
// Only the 32-bit draw has an AVX2 routine; the other entries are the SSE2 ones.
const Ops avx2Ops{alphaDraw32Avx2, alphaDraw16Sse2, alphaFill32Sse2, alphaFill16Sse2, gray32Sse2, gray16Sse2};

bool haveSse2() {
    // The static caches the processor query, so it runs once per process.
    static const bool yes = __builtin_cpu_supports("sse2");
    return yes;
}

bool haveAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

const Ops& ops() {
    // A function-local static reference is initialised once, on the first call, under C++'s
    // thread-safe static initialisation, and never changes afterwards.
    static const Ops& chosen = haveAvx2() ? avx2Ops : haveSse2() ? sse2Ops : plainOps;
    return chosen;
}

template <class T>
static void drawFrame(std::uint8_t* base, std::size_t pitch, int w, int h, T key, T c) {
    // pitch is in bytes, so rows are found from the byte base before indexing pixels.
    auto at = [&](int x, int y) -> T& { return reinterpret_cast<T*>(base + pitch * std::size_t(y))[x]; };
    // A pixel turned into C is neither "opaque" for its neighbours nor K any more, so visiting in place,
    // in any order, gives the result of looking at the original picture.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Only key-coloured pixels can become the frame; every other pixel is left as it is.
            if (at(x, y) != key) continue;
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy) {
                const int yy = y + dy;
                if (yy < 0 || yy >= h) continue;
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = x + dx;
                    if ((dx == 0 && dy == 0) || xx < 0 || xx >= w) continue;
                    const T v = at(xx, yy);
                    // A neighbour counts as opaque when it is neither the key nor c: in a row K K
                    // A only the K next to A becomes c, since the first K sees only key pixels or
                    // c.
                    if (v != key && v != c) {
                        edge = true;
                        break;
                    }
                }
            }
            // Pixels off the surface are skipped rather than counted, so the surface border does
            // not add frame pixels by itself.
            if (edge) at(x, y) = c;
        }
    }
}

void drawFrame32(std::uint8_t* base, std::size_t pitch, int w, int h, std::uint32_t key, std::uint32_t c) {
    // Both wrappers run the same template; the caller picks one by the surface's pixel size.
    drawFrame<std::uint32_t>(base, pitch, w, h, key, c);
}

void drawFrame16(std::uint8_t* base, std::size_t pitch, int w, int h, std::uint16_t key, std::uint16_t c) {
    drawFrame<std::uint16_t>(base, pitch, w, h, key, c);
}

}  // namespace kv2d::px
