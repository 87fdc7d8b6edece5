#pragma once
// Per-row pixel routines of the blending, greying and filling exports. Each exists as a plain
// per-pixel routine and as SSE2 (and for 32-bit AlphaDraw AVX2) paths that give exactly the same
// pixels; ops() picks the widest path the processor runs, probed once at load.
#include <cstddef>
#include <cstdint>

namespace kv2d::px {

struct Keys {
    bool hasSrc = false;
    std::uint32_t src = 0;
    bool hasDst = false;
    std::uint32_t dst = 0;
    bool keyFill = false;
};

struct Ops {
    // alpha 0..256 is the weight of the destination.
    void (*alphaDraw32)(std::uint32_t* d, const std::uint32_t* s, std::size_t n, unsigned alpha, const Keys& k);
    void (*alphaDraw16)(std::uint16_t* d, const std::uint16_t* s, std::size_t n, unsigned alpha, const Keys& k);
    // c is the packed colour; alpha 0..256 is the weight of the existing pixel.
    void (*alphaFill32)(std::uint32_t* p, std::size_t n, std::uint32_t c, unsigned alpha, bool hasKey,
                        std::uint32_t key);
    void (*alphaFill16)(std::uint16_t* p, std::size_t n, std::uint16_t c, unsigned alpha, bool hasKey,
                        std::uint16_t key);
    // level -255..255.
    void (*gray32)(std::uint32_t* p, std::size_t n, int level, bool hasKey, std::uint32_t key);
    void (*gray16)(std::uint16_t* p, std::size_t n, int level, bool hasKey, std::uint16_t key);
};

// One pixel of the blends: every channel (s x (256 - a) + d x a) >> 8, a being the weight of d. On a
// 32-bit pixel red shares a multiply with blue and green with the top byte: no channel's sum reaches
// 65,536, so none carries into the next.
inline std::uint32_t blend32(std::uint32_t s, std::uint32_t d, unsigned a) {
    const std::uint32_t rb = (((s & 0x00FF00FFu) * (256 - a) + (d & 0x00FF00FFu) * a) >> 8) & 0x00FF00FFu;
    const std::uint32_t ga = (((s >> 8) & 0x00FF00FFu) * (256 - a) + ((d >> 8) & 0x00FF00FFu) * a) & 0xFF00FF00u;
    return rb | ga;
}

// RGB565 with 5-bit channels (green from its top five bits).
inline std::uint16_t blend16(std::uint16_t s, std::uint16_t d, unsigned a) {
    if (a >= 256)  // the whole weight on the destination keeps it, green bit 5 included
        return d;
    const unsigned r = ((unsigned(s) >> 11) * (256 - a) + (unsigned(d) >> 11) * a) >> 8;
    const unsigned g = (((unsigned(s) >> 6) & 31) * (256 - a) + ((unsigned(d) >> 6) & 31) * a) >> 8;
    const unsigned b = ((unsigned(s) & 31) * (256 - a) + (unsigned(d) & 31) * a) >> 8;
    return std::uint16_t(r << 11 | g << 6 | b);
}

// AlphaDraw's rule for one destination pixel d under the source pixel s; rows too short for a vector
// are drawn with it directly.
template <class T>
inline T drawnPixel(T s, T d, unsigned a, const Keys& k) {
    if (k.hasSrc && s == T(k.src)) return d;
    if (k.hasDst && d == T(k.dst)) return k.keyFill ? s : d;
    if constexpr (sizeof(T) == 4)
        return blend32(s, d, a);
    else
        return blend16(s, d, a);
}

extern const Ops plainOps;
extern const Ops sse2Ops;
extern const Ops avx2Ops;  // SSE2 except where an AVX2 routine exists

bool haveSse2();
bool haveAvx2();
const Ops& ops();

// The outline of DrawFrame over a whole surface; one routine, it is not a per-frame hot path.
void drawFrame32(std::uint8_t* base, std::size_t pitch, int w, int h, std::uint32_t key, std::uint32_t c);
void drawFrame16(std::uint8_t* base, std::size_t pitch, int w, int h, std::uint16_t key, std::uint16_t c);

}  // namespace kv2d::px
