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

struct Path {
    const char* name;
    const Ops* ops;
};

std::vector<Path> vectorPaths() {
    std::vector<Path> p{{"sse2", &kv2d::px::sse2Ops}};
    if (kv2d::px::haveAvx2()) p.push_back({"avx2", &kv2d::px::avx2Ops});
    return p;
}

template <class T>
std::vector<T> randomRow(std::mt19937& rng, std::size_t n, T key, bool wide) {
    std::vector<T> v(n + 4);
    for (auto& x : v) {
        const std::uint32_t r = rng();
        x = (r % 10 < 3) ? key : T(wide ? r & 0x00FFFFFF : r);
        if (wide && r % 17 == 0) x = T(r);  // now and then a nonzero top byte
    }
    return v;
}

constexpr unsigned kAlphas[] = {0, 1, 2, 16, 90, 120, 127, 128, 136, 180, 200, 254, 255, 256};
constexpr int kLevels[] = {-255, -100, -9, -8, -7, 0, 7, 8, 9, 100, 255};

template <class T>
void checkAll(bool wide) {
    std::mt19937 rng(12345);
    const T ks = T(wide ? 0x00FF00FF : 0xF81F), kd = T(wide ? 0x00000000 : 0x0000);
    for (const Path& path : vectorPaths()) {
        for (std::size_t n = 1; n <= 17; ++n) {
            for (int round = 0; round < 8; ++round) {
                const auto src = randomRow<T>(rng, n, ks, wide);
                const auto dst = randomRow<T>(rng, n, kd, wide);
                for (unsigned a : kAlphas) {
                    for (int keys = 0; keys < 8; ++keys) {
                        kv2d::px::Keys k;
                        k.hasSrc = keys & 1;
                        k.hasDst = keys & 2;
                        k.keyFill = keys & 4;
                        k.src = ks;
                        k.dst = kd;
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

TEST(PixelPaths, KeyedCopyMatchesPlain) {
    std::mt19937 rng(7);
    for (std::size_t n = 1; n <= 70; ++n) {
        for (int round = 0; round < 8; ++round) {
            const auto s32 = randomRow<std::uint32_t>(rng, n, 0x00FF00FF, true);
            const auto d32 = randomRow<std::uint32_t>(rng, n, 0, true);
            auto p = d32, a = d32, b = d32;
            qv::ddraw::plain::keyedCopy32(p.data(), s32.data(), n, 0x00FF00FF);
            qv::ddraw::sse2::keyedCopy32(a.data(), s32.data(), n, 0x00FF00FF);
            ASSERT_EQ(p, a) << n;
            if (qv::ddraw::avx2::available()) {
                qv::ddraw::avx2::keyedCopy32(b.data(), s32.data(), n, 0x00FF00FF);
                ASSERT_EQ(p, b) << n;
            }
            if (qv::ddraw::avx512::available()) {
                auto z = d32;
                qv::ddraw::avx512::keyedCopy32(z.data(), s32.data(), n, 0x00FF00FF);
                ASSERT_EQ(p, z) << n;
            }
            const auto s16 = randomRow<std::uint16_t>(rng, n, 0xF81F, false);
            const auto d16 = randomRow<std::uint16_t>(rng, n, 0, false);
            auto q = d16, c = d16, e = d16;
            qv::ddraw::plain::keyedCopy16(q.data(), s16.data(), n, 0xF81F);
            qv::ddraw::sse2::keyedCopy16(c.data(), s16.data(), n, 0xF81F);
            ASSERT_EQ(q, c) << n;
            if (qv::ddraw::avx2::available()) {
                qv::ddraw::avx2::keyedCopy16(e.data(), s16.data(), n, 0xF81F);
                ASSERT_EQ(q, e) << n;
            }
            if (qv::ddraw::avx512::available()) {
                auto z = d16;
                qv::ddraw::avx512::keyedCopy16(z.data(), s16.data(), n, 0xF81F);
                ASSERT_EQ(q, z) << n;
            }
        }
    }
}

// Rows start and end anywhere in a line: the aligned stores in the middle and the loose ones at the ends
// must write the bytes of the row and nothing beside it.
TEST(PixelPaths, RowCopyMatchesMemcpyAtEveryAlignment) {
    if (!qv::ddraw::avx2::available()) GTEST_SKIP() << "no AVX2 here";
    std::mt19937 rng(11);
    std::vector<std::uint8_t> src(512), want(512), got(512);
    for (auto& b : src) b = std::uint8_t(rng());
    for (std::size_t bytes : {64, 65, 95, 96, 127, 128, 129, 160, 255, 256, 300, 447}) {
        for (std::size_t at = 0; at < 32; ++at) {
            std::fill(want.begin(), want.end(), 0xA5);
            std::fill(got.begin(), got.end(), 0xA5);
            std::memcpy(want.data() + at, src.data() + 3, bytes);
            qv::ddraw::avx2::copy(got.data() + at, src.data() + 3, bytes);
            ASSERT_EQ(want, got) << bytes << " bytes at " << at;
        }
    }
}

TEST(PixelPaths, TheProbeChoosesAVectorPathOnThisMachine) {
    EXPECT_TRUE(kv2d::px::haveSse2());
    EXPECT_NE(&kv2d::px::ops(), &kv2d::px::plainOps);
}

}  // namespace
