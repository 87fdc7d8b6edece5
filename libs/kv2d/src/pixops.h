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
