// Every vector path gives exactly the pixels of the plain routine: random pixels with key pixels
// mixed in, every row width from 1 to 17, so that full steps and every remainder are covered.
#include "ddraw/ddraw.h"
#include "pixops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

using kv2d::px::Ops;

// A vector table under test, with the name shown when its pixels differ from the plain ones.
struct Path {
    const char* name;
    const Ops* ops;
};

std::vector<Path> vectorPaths() {
    // SSE2 is always tested and AVX2 only when the processor has it. plainOps is the reference and
    // is not in the list.
    std::vector<Path> p{{"sse2", &kv2d::px::sse2Ops}};
    if (kv2d::px::haveAvx2()) p.push_back({"avx2", &kv2d::px::avx2Ops});
    return p;
}

template <class T>
std::vector<T> randomRow(std::mt19937& rng, std::size_t n, T key, bool wide) {
    // Four pixels follow the n that the routines are given, and comparing whole vectors checks
    // them too.
    std::vector<T> v(n + 4);
    for (auto& x : v) {
        const std::uint32_t r = rng();
        // About three values in ten are the key. 32-bit values are cut to 24 bits, except when r
        // is a multiple of 17, which keeps the top byte.
        x = (r % 10 < 3) ? key : T(wide ? r & 0x00FFFFFF : r);
        if (wide && r % 17 == 0) x = T(r);  // now and then a nonzero top byte
    }
    return v;
}

// Alphas from 0 to 256: both ends and values around 128.
constexpr unsigned kAlphas[] = {0, 1, 2, 16, 90, 120, 127, 128, 136, 180, 200, 254, 255, 256};
constexpr int kLevels[] = {-255, -100, -9, -8, -7, 0, 7, 8, 9, 100, 255};

template <class T>
void checkAll(bool wide) {
    std::mt19937 rng(12345);
    // The same key values as the pixel tests use.
    const T ks = T(wide ? 0x00FF00FF : 0xF81F), kd = T(wide ? 0x00000000 : 0x0000);
    for (const Path& path : vectorPaths()) {
        for (std::size_t n = 1; n <= 17; ++n) {
            for (int round = 0; round < 8; ++round) {
                const auto src = randomRow<T>(rng, n, ks, wide);
                const auto dst = randomRow<T>(rng, n, kd, wide);
                for (unsigned a : kAlphas) {
                    // Bits 0, 1 and 2 of keys choose hasSrc, hasDst and keyFill, so all eight
                    // combinations run.
                    for (int keys = 0; keys < 8; ++keys) {
                        kv2d::px::Keys k;
                        k.hasSrc = keys & 1;
                        k.hasDst = keys & 2;
                        k.keyFill = keys & 4;
                        k.src = ks;
                        k.dst = kd;
                        // Each path starts from its own copy of the same destination; src is only
                        // read.
                        auto plain = dst, vec = dst;
                        if constexpr (sizeof(T) == 4) {
                            kv2d::px::plainOps.alphaDraw32(plain.data(), src.data(), n, a, k);
                            path.ops->alphaDraw32(vec.data(), src.data(), n, a, k);
                        } else {
                            kv2d::px::plainOps.alphaDraw16(plain.data(), src.data(), n, a, k);
                            path.ops->alphaDraw16(vec.data(), src.data(), n, a, k);
                        }
                        ASSERT_EQ(plain, vec) << path.name << " AlphaDraw n=" << n << " a=" << a << " keys=" << keys;
                    }
                    for (bool hasKey : {false, true}) {
                        auto plain = dst, vec = dst;
                        // The fill colour is the row's first source pixel, so it is sometimes the
                        // key.
                        const T c = src[0];
                        if constexpr (sizeof(T) == 4) {
                            kv2d::px::plainOps.alphaFill32(plain.data(), n, c, a, hasKey, kd);
                            path.ops->alphaFill32(vec.data(), n, c, a, hasKey, kd);
                        } else {
                            kv2d::px::plainOps.alphaFill16(plain.data(), n, c, a, hasKey, kd);
                            path.ops->alphaFill16(vec.data(), n, c, a, hasKey, kd);
                        }
                        ASSERT_EQ(plain, vec) << path.name << " AlphaFill n=" << n << " a=" << a;
                    }
                }
                for (int level : kLevels) {
                    for (bool hasKey : {false, true}) {
                        // Gray works in place, here on copies of the source row, with ks as the
                        // key.
                        auto plain = src, vec = src;
                        if constexpr (sizeof(T) == 4) {
                            kv2d::px::plainOps.gray32(plain.data(), n, level, hasKey, ks);
                            path.ops->gray32(vec.data(), n, level, hasKey, ks);
                        } else {
                            kv2d::px::plainOps.gray16(plain.data(), n, level, hasKey, ks);
                            path.ops->gray16(vec.data(), n, level, hasKey, ks);
                        }
                        ASSERT_EQ(plain, vec) << path.name << " Gray n=" << n << " level=" << level;
                    }
                }
            }
        }
    }
}

TEST(PixelPaths, Vector32MatchesPlain) { checkAll<std::uint32_t>(true); }
TEST(PixelPaths, Vector16MatchesPlain) { checkAll<std::uint16_t>(false); }

// The blitter's tables of keyed copies this processor runs, beside the plain one they must match.
struct Copies {
    const char* name;
    const qv::ddraw::PixelCopies* copies;
};

std::vector<Copies> keyedPaths() {
    std::vector<Copies> p{{"sse2", &qv::ddraw::sse2Copies}};
    if (qv::ddraw::haveAvx2()) p.push_back({"avx2", &qv::ddraw::avx2Copies});
    if (qv::ddraw::haveAvx512()) p.push_back({"avx512", &qv::ddraw::avx512Copies});
    return p;
}

// A rectangle of w x h pixels, rows `pitch` pixels apart; the pixels past each row's end must stay.
template <class T>
void checkKeyedRects(std::mt19937& rng, std::size_t w, std::size_t h, std::size_t pitch, T key) {
    // The source holds key pixels and the destination none. Each is h rows of pitch pixels, plus
    // the four extra that randomRow adds.
    const auto src = randomRow<T>(rng, pitch * h, key, sizeof(T) == 4);
    const auto dst = randomRow<T>(rng, pitch * h, T(0), sizeof(T) == 4);
    // out is taken by value, so every table writes a fresh copy of dst. Pitches are passed in
    // bytes, 4 or 2 per pixel.
    auto run = [&](const qv::ddraw::PixelCopies& c, std::vector<T> out) {
        auto* d = reinterpret_cast<std::uint8_t*>(out.data());
        const auto* s = reinterpret_cast<const std::uint8_t*>(src.data());
        if constexpr (sizeof(T) == 4)
            c.keyed32(d, pitch * 4, s, pitch * 4, w, h, key);
        else
            c.keyed16(d, pitch * 2, s, pitch * 2, w, h, key);
        return out;
    };
    // The plain table's result is the reference for every vector table.
    const auto want = run(qv::ddraw::plainCopies, dst);
    for (const Copies& path : keyedPaths())
        ASSERT_EQ(want, run(*path.copies, dst)) << path.name << " " << sizeof(T) * 8 << " bits, " << w << "x" << h;
}

TEST(PixelPaths, KeyedCopyMatchesPlain) {
    std::mt19937 rng(7);
    // Single rows of every width from 1 to 70, with the pitch equal to the width.
    for (std::size_t n = 1; n <= 70; ++n)
        for (int round = 0; round < 8; ++round) {
            checkKeyedRects<std::uint32_t>(rng, n, 1, n, 0x00FF00FF);
            checkKeyedRects<std::uint16_t>(rng, n, 1, n, 0xF81F);
        }
    // Rectangles: a card's width, and rows with room after them, as a surface's pitch leaves.
    for (std::size_t w : {1, 7, 33, 136}) {
        checkKeyedRects<std::uint32_t>(rng, w, 5, w, 0x00FF00FF);
        // A pitch of w + 9 leaves nine pixels after each row that the copy must leave as they
        // were.
        checkKeyedRects<std::uint32_t>(rng, w, 5, w + 9, 0x00FF00FF);
        checkKeyedRects<std::uint16_t>(rng, w, 5, w + 9, 0xF81F);
    }
}

// Rows start and end anywhere in a line: the aligned stores in the middle and the loose ones at the ends
// must write the bytes of the row and nothing beside it.
TEST(PixelPaths, RowCopyMatchesMemcpyAtEveryAlignment) {
    // The test is skipped when the processor lacks AVX2.
    if (!qv::ddraw::haveAvx2()) GTEST_SKIP() << "no AVX2 here";
    std::mt19937 rng(11);
    std::vector<std::uint8_t> src(512), want(512), got(512);
    for (auto& b : src) b = std::uint8_t(rng());
    // Sizes on and just off multiples of 32 bytes, each tried at every start offset from 0 to 31.
    for (std::size_t bytes : {64, 65, 95, 96, 127, 128, 129, 160, 255, 256, 300, 447}) {
        for (std::size_t at = 0; at < 32; ++at) {
            // 0xA5 marks the bytes outside the copy. The source starts 3 bytes in, so it is off
            // alignment as well.
            std::fill(want.begin(), want.end(), 0xA5);
            std::fill(got.begin(), got.end(), 0xA5);
            std::memcpy(want.data() + at, src.data() + 3, bytes);
            qv::ddraw::avx2Copies.copy(got.data() + at, src.data() + 3, bytes);
            ASSERT_EQ(want, got) << bytes << " bytes at " << at;
        }
    }
}

// On this machine SSE2 must be found, and ops() must choose a vector table rather than plainOps.
TEST(PixelPaths, TheProbeChoosesAVectorPathOnThisMachine) {
    EXPECT_TRUE(kv2d::px::haveSse2());
    EXPECT_NE(&kv2d::px::ops(), &kv2d::px::plainOps);
}

}  // namespace
