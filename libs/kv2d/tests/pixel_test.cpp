/*
 * Tests of the kv2d pixel operations on fixture surfaces of 16 and 32 bits: blitter fills, placing
 * and clipping a source on a destination, keyed and unkeyed copies, alpha blends and alpha fills,
 * greying, and outlining opaque shapes. Each test builds surfaces through the fixture and paints
 * or fills them raw. It then runs one operation and reads pixels back with px, or takes the
 * bounding box of the pixels that differ from a starting value with changed. expectAlpha models
 * one blended pixel, and AlphaDrawBlendsWithKeys compares every destination pixel against it.
 * Pixel depths other than 16 and 32 bits, and mixed depths, are expected to be refused with
 * KV2D_E_MODE.
 */
#include "fixture.h"

using namespace kvtest;

namespace {

// The fill rectangle excludes its right and bottom edges, as a blit does: {1,1,4,3} changes
// columns 1 to 3 and rows 1 to 2, so the changed box ends at right 3 and bottom 2. A null
// rectangle fills the whole 6 x 5 surface, seen at its last pixel (5,4). A rectangle 7 wide does
// not fit and comes back as DDERR_INVALIDRECT.
TEST_F(Kv2dTest, FillUsesTheBlitterRectangle) {
    for (int depth : {16, 32}) {
        IDirectDrawSurface7* s = surface(6, 5, depth);
        RECT r{1, 1, 4, 3};
        ASSERT_EQ(kv_2D_Fill(s, &r, 0x00FFFFFF), 0);
        // kv_2D_MaskColor gives the value the surface stores for a COLORREF, so the expected pixel
        // is right for either depth.
        const DWORD white = kv_2D_MaskColor(s, 0x00FFFFFF);
        const Box b = changed(s, 0);
        EXPECT_EQ(b.left, 1);
        EXPECT_EQ(b.right, 3);
        EXPECT_EQ(b.top, 1);
        EXPECT_EQ(b.bottom, 2);
        EXPECT_EQ(px(s, 3, 2), white);
        ASSERT_EQ(kv_2D_Fill(s, nullptr, 0x000000FF), 0);
        EXPECT_EQ(px(s, 5, 4), kv_2D_MaskColor(s, 0x000000FF));
        RECT outside{0, 0, 7, 5};
        EXPECT_EQ(kv_2D_Fill(s, &outside, 0), DDERR_INVALIDRECT);
    }
}

TEST_F(Kv2dTest, IntersectRectPlacesAndClips) {
    IDirectDrawSurface7* dst = surface(816, 718);
    IDirectDrawSurface7* src = surface(136, 44);
    struct Case {
        int x, y;
        RECT* clip;
        RECT dst, src;
    };
    RECT clip{100, 0, 200, 30};
    // The destination is 816 wide and the source 136 x 44. At x 700 only 116 columns fit (816 -
    // 700), so the source is cut to 0..116. At 815 one column is left, and at 816 or far beyond
    // both rectangles come back empty while the call still returns 0. A negative origin cuts the
    // source's left and top: -10,-4 starts it at 10,4. The clip {100,0,200,30}, with the source at
    // 50, keeps destination 100..186 and source 50..136, rows 0..30.
    const Case cases[] = {
        {0, 0, nullptr, {0, 0, 136, 44}, {0, 0, 136, 44}},
        {700, 0, nullptr, {700, 0, 816, 44}, {0, 0, 116, 44}},
        {815, 10, nullptr, {815, 10, 816, 54}, {0, 0, 1, 44}},
        {816, 0, nullptr, {}, {}},
        {-10, -4, nullptr, {0, 0, 126, 40}, {10, 4, 136, 44}},
        {50, 0, &clip, {100, 0, 186, 30}, {50, 0, 136, 30}},
        {2147483000, 0, nullptr, {}, {}},
    };
    for (const auto& c : cases) {
        RECT d, s;
        // Both rectangles are written on every call, empty ones included, so d and s need no value
        // beforehand.
        ASSERT_EQ(kv_2D_IntersectRect(dst, c.x, c.y, c.clip, src, nullptr, &d, &s), 0);
        EXPECT_EQ(d, c.dst) << c.x;
        EXPECT_EQ(s, c.src) << c.x;
    }
    // A source clip chooses the part of the source drawn; it stays where the source's origin puts it.
    RECT srcClip{10, 10, 20, 20}, d, s;
    ASSERT_EQ(kv_2D_IntersectRect(dst, 5, 5, nullptr, src, &srcClip, &d, &s), 0);
    // With the source's origin at 5,5, source pixel 10,10 lands at 15,15, and the clip's 10 x 10
    // size carries over.
    EXPECT_EQ(d, (RECT{15, 15, 25, 25}));
    EXPECT_EQ(s, (RECT{10, 10, 20, 20}));
}

TEST_F(Kv2dTest, IntersectBltCopiesAWholeSurfaceWithOrWithoutKey) {
    for (int depth : {16, 32}) {
        IDirectDrawSurface7* dst = surface(200, 60, depth);
        IDirectDrawSurface7* src = surface(136, 44, depth);
        // Every pixel where x + y is a multiple of 3 holds the key value; the others hold 0x1234
        // plus the column, which stays below the key here.
        paint(src, [](int x, int y) { return std::uint32_t((x + y) % 3 == 0 ? 0xF81F : 0x1234 + x); });
        setKey(src, 0xF81F);
        fillRaw(dst, 0x0101);
        // With FALSE the key is not used, so key pixels are copied too and the whole 136 x 44
        // source lands at 0,0.
        ASSERT_EQ(kv_2D_IntersectBlt(dst, 0, 0, nullptr, src, nullptr, FALSE), 0);
        const Box b = changed(dst, 0x0101);
        EXPECT_EQ(b.right, 135);  // all of the source: the last column and row too
        EXPECT_EQ(b.bottom, 43);
        EXPECT_EQ(px(dst, 135, 43), px(src, 135, 43));
        fillRaw(dst, 0x0101);
        // With TRUE, key pixels leave the destination's 0x0101 showing. At 64,16 the source ends
        // exactly at the 200 x 60 destination's edges (64 + 136 = 200, 16 + 44 = 60), so the
        // bounds test below passes for every source pixel.
        ASSERT_EQ(kv_2D_IntersectBlt(dst, 64, 16, nullptr, src, nullptr, TRUE), 0);
        for (int y = 0; y < 44; ++y)
            for (int x = 0; x < 136; ++x)
                if (x + 64 < 200 && y + 16 < 60) {
                    ASSERT_EQ(px(dst, x + 64, y + 16), (x + y) % 3 == 0 ? 0x0101u : px(src, x, y)) << x << "," << y;
                }
    }
}

// One blend case: the alpha passed to kv_2D_AlphaDraw, whether the source and the destination
// carry a colour key, and the keyFill flag.
struct AlphaCase {
    unsigned alpha;
    bool srcKey, dstKey, keyFill;
};

// What one pixel becomes, by the rules of the operation: 8-bit channels in 32 bits, 5-bit channels
// (green from its top five bits) in 16.
std::uint32_t expectAlpha(int depth, std::uint32_t s, std::uint32_t d, const AlphaCase& c, std::uint32_t ks,
                          std::uint32_t kd) {
    // Alpha is unsigned and clamped to 256, so 1000 and unsigned(-5) both act as 256. The key
    // tests come first: a source key pixel keeps the destination, and a destination key pixel
    // takes the source only when keyFill is set.
    const unsigned a = std::min(c.alpha, 256u);
    if (c.srcKey && s == ks) return d;
    if (c.dstKey && d == kd) return c.keyFill ? s : d;
    if (a == 256)  // the whole weight on the destination: nothing changes, in either depth
        return d;
    // Alpha weighs the destination and 256 - alpha weighs the source. Alpha 0 gives (cs * 256) >>
    // 8, the source itself. Alpha 128 with source 31 over 0 gives 3968 >> 8 = 15.
    auto mix = [&](std::uint32_t cs, std::uint32_t cd) { return (cs * (256 - a) + cd * a) >> 8; };
    std::uint32_t out = 0;
    if (depth == 16) {
        // Green is read from bits 6 to 10, so bit 5 of the result is always 0. s >> 11 takes no
        // mask because it relies on 16-bit pixels holding no higher bits.
        out |= mix(s >> 11, d >> 11) << 11;
        out |= mix((s >> 6) & 31, (d >> 6) & 31) << 6;
        out |= mix(s & 31, d & 31);
        return out;
    }
    // In 32 bits all four bytes are mixed, the top one included.
    for (int sh = 0; sh < 32; sh += 8) out |= mix((s >> sh) & 255, (d >> sh) & 255) << sh;
    return out;
}

TEST_F(Kv2dTest, AlphaDrawBlendsWithKeys) {
    for (int depth : {16, 32}) {
        // Destination key pixels are 0, which the destination paint puts wherever x + y is a
        // multiple of 4. Source key pixels fill every third column whether or not a key is set,
        // and they blend as ordinary colours when none is.
        const std::uint32_t ks = depth == 32 ? 0x00FF00FF : 0xF81F, kd = 0x00000000;
        const AlphaCase cases[] = {
            {0, false, false, false},    {256, false, false, false},
            {1000, false, false, false}, {unsigned(-5), false, false, false},
            {136, true, false, false},   {120, true, true, false},
            {120, true, true, true},     {256, false, true, true},
            {0, true, true, true},
        };
        // The mask keeps painted values to 24 bits in 32-bit surfaces and to 16 bits in 16-bit
        // ones.
        const std::uint32_t mask = depth == 32 ? 0x00FFFFFF : 0xFFFF;
        for (const auto& c : cases) {
            // Each case gets fresh surfaces, so a key set in one case does not carry into the
            // next.
            IDirectDrawSurface7* dst = surface(9, 3, depth);
            IDirectDrawSurface7* src = surface(9, 3, depth);
            paint(src, [&](int x, int) { return x % 3 == 0 ? ks : (0x00102030u * std::uint32_t(x + 1)) & mask; });
            paint(dst,
                  [&](int x, int y) { return (x + y) % 4 == 0 ? kd : (0x00806040u + std::uint32_t(x * 977)) & mask; });
            if (c.srcKey) setKey(src, ks);
            if (c.dstKey) setKey(dst, kd);
            // The destination is saved before the draw, because expectAlpha needs each pixel's old
            // value.
            std::vector<std::uint32_t> before;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 9; ++x) before.push_back(px(dst, x, y));
            ASSERT_EQ(kv_2D_AlphaDraw(dst, src, 0, 0, c.alpha, c.keyFill), 0);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 9; ++x)
                    EXPECT_EQ(px(dst, x, y),
                              expectAlpha(depth, px(src, x, y), before[std::size_t(y * 9 + x)], c, ks, kd))
                        << depth << " bits, alpha " << c.alpha << " at " << x << "," << y;
        }
    }
}

TEST_F(Kv2dTest, AlphaDraw16UsesFiveBitChannels) {
    IDirectDrawSurface7* dst = surface(2, 1, 16);
    IDirectDrawSurface7* src = surface(2, 1, 16);
    setPx(src, 0, 0, 0xFFFF);
    setPx(dst, 0, 0, 0x0000);
    setPx(src, 1, 0, 0x0020);  // only the low green bit: 0 as a 5-bit channel
    setPx(dst, 1, 0, 0x0000);
    // Alpha 128 of 31 over 0 is 15 in every channel.
    ASSERT_EQ(kv_2D_AlphaDraw(dst, src, 0, 0, 128, 0), 0);
    EXPECT_EQ(px(dst, 0, 0), (15u << 11) | (15u << 6) | 15u);
    EXPECT_EQ(px(dst, 1, 0), 0u);
    // Alpha 0 copies the source, but the pixel is rebuilt from 5-bit channels: 31 << 11 | 31 << 6
    // | 31 = 0xFFDF.
    ASSERT_EQ(kv_2D_AlphaDraw(dst, src, 0, 0, 0, 0), 0);
    EXPECT_EQ(px(dst, 0, 0), 0xFFDFu);  // green bit 5 is not carried
    // An alpha of 256 or more (negative ones count as more) leaves every pixel as it was, green bit 5
    // included, whatever the row length (vector steps and the plain tail).
    for (unsigned alpha : {256u, 257u, 1000u, unsigned(-1), 0x80000000u}) {
        IDirectDrawSurface7* d = surface(19, 2, 16);
        IDirectDrawSurface7* s = surface(19, 2, 16);
        paint(d, [](int, int) { return 0x126Cu; });
        // 0x0841 times x gives each column a different source value.
        paint(s, [](int x, int) { return 0x0841u * std::uint32_t(x); });
        ASSERT_EQ(kv_2D_AlphaDraw(d, s, 0, 0, alpha, 0), 0);
        EXPECT_TRUE(changed(d, 0x126C).empty()) << "alpha " << alpha;
    }
}

TEST_F(Kv2dTest, AlphaDrawCoversTheOverlapToTheSurfaceEdge) {
    IDirectDrawSurface7* dst = surface(816, 60);
    IDirectDrawSurface7* src = surface(136, 44);
    fillRaw(src, 0x00FFFFFF);
    // Alpha 0 copies the white source. From x 700 it reaches the destination's last column, 815,
    // with 116 of its 136 columns.
    ASSERT_EQ(kv_2D_AlphaDraw(dst, src, 700, 0, 0, 0), 0);
    Box b = changed(dst, 0);
    EXPECT_EQ(b.left, 700);
    EXPECT_EQ(b.right, 815);
    EXPECT_EQ(b.bottom, 43);
    fillRaw(dst, 0);
    ASSERT_EQ(kv_2D_AlphaDraw(dst, src, 815, 0, 0, 0), 0);
    b = changed(dst, 0);
    EXPECT_EQ(b.left, 815);
    EXPECT_EQ(b.right, 815);
    fillRaw(dst, 0);
    // Starting at the destination's width draws nothing and is still no error.
    EXPECT_EQ(kv_2D_AlphaDraw(dst, src, 816, 0, 0, 0), 0);
    EXPECT_TRUE(changed(dst, 0).empty());
}

TEST_F(Kv2dTest, AlphaDrawRefusesMixedDepths) {
    EXPECT_EQ(kv_2D_AlphaDraw(surface(4, 4, 32), surface(4, 4, 16), 0, 0, 0, 0), KV2D_E_MODE);
    EXPECT_EQ(kv_2D_AlphaDraw(surface(4, 4, 16), surface(4, 4, 32), 0, 0, 0, 0), KV2D_E_MODE);
}

TEST_F(Kv2dTest, EveryPixelOperationRefusesOtherDepths) {
    for (DWORD bpp : {8u, 24u}) {
        // 24-bit surfaces get channel masks; 8-bit ones get none.
        IDirectDrawSurface7* s =
            rawSurface(4, 4, bpp, bpp == 24 ? 0xFF0000 : 0, bpp == 24 ? 0xFF00 : 0, bpp == 24 ? 0xFF : 0);
        // A key is set because DrawFrame changes nothing and returns 0 on a surface without one,
        // as DrawFrameOutlinesOpaqueShapes shows.
        setKey(s, 0);
        EXPECT_EQ(kv_2D_AlphaDraw(s, s, 0, 0, 10, 0), KV2D_E_MODE);
        EXPECT_EQ(kv_2D_AlphaFill(s, 0, nullptr, 10), KV2D_E_MODE);
        EXPECT_EQ(kv_2D_GraySurface(s, nullptr, 0), KV2D_E_MODE);
        EXPECT_EQ(kv_2D_DrawFrame(s, 0x00FFFFFF), KV2D_E_MODE);
        // EncodeRLE returns a pointer, so its error code comes through GetLastError.
        EXPECT_EQ(kv_2D_EncodeRLE(s), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(KV2D_E_MODE));
    }
}

TEST_F(Kv2dTest, AlphaFillBlendsOrFills) {
    for (int depth : {16, 32}) {
        IDirectDrawSurface7* s = surface(6, 4, depth);
        RECT r{1, 1, 3, 2};
        // Unkeyed, alpha 0: the blitter's fill, right column and bottom row left out.
        ASSERT_EQ(kv_2D_AlphaFill(s, 0x00FFFFFF, &r, 0), 0);
        Box b = changed(s, 0);
        EXPECT_EQ(b.right, 2);
        EXPECT_EQ(b.bottom, 1);
        // Keyed: the inclusive rectangle, key pixels left alone.
        fillRaw(s, 0);
        // The key pixel sits inside the inclusive rectangle, which runs from 1,1 to 3,2.
        setPx(s, 2, 2, 0x0042);
        setKey(s, 0x0042);
        ASSERT_EQ(kv_2D_AlphaFill(s, 0x00FFFFFF, &r, 0), 0);
        b = changed(s, 0);
        EXPECT_EQ(b.left, 1);
        EXPECT_EQ(b.right, 3);
        EXPECT_EQ(b.bottom, 2);
        EXPECT_EQ(px(s, 2, 2), 0x0042u);
        // Blended pixels carry 5-bit channels: in RGB565 the low green bit is clear.
        const std::uint32_t white = depth == 16 ? 0xFFDFu : 0x00FFFFFFu;
        EXPECT_EQ(px(s, 3, 2), white);
        // A rectangle reaching past the surface is cut to it.
        RECT big{-5, -5, 100, 100};
        ASSERT_EQ(kv_2D_AlphaFill(s, 0x00FFFFFF, &big, 0), 0);
        // (5,3) is the last pixel of the 6 x 4 surface.
        EXPECT_EQ(px(s, 5, 3), white);
        // Weighted: the existing pixel keeps alpha of 256.
        s->SetColorKey(DDCKEY_SRCBLT, nullptr);
        fillRaw(s, 0);
        ASSERT_EQ(kv_2D_AlphaFill(s, 0x000000FF, nullptr, 90), 0);
        // Alpha 90 leaves 166 of 256 to the fill colour, COLORREF red. In 32 bits that gives 255 *
        // 166 >> 8 = 165 in the red byte at bit 16. In 16 bits it gives 31 * 166 >> 8 = 20 in the
        // red field at bit 11.
        const std::uint32_t expect = depth == 32 ? (255u * 166 >> 8) << 16 : (31u * 166 >> 8) << 11;
        EXPECT_EQ(px(s, 0, 0), expect);
        // Alpha 256 and unsigned(-1), which counts as more, both leave the pixel at its blended
        // value.
        ASSERT_EQ(kv_2D_AlphaFill(s, 0x00FFFFFF, nullptr, 256), 0);
        ASSERT_EQ(kv_2D_AlphaFill(s, 0x00FFFFFF, nullptr, unsigned(-1)), 0);
        EXPECT_EQ(px(s, 0, 0), expect);
    }
}

TEST_F(Kv2dTest, GraySurfaceVectors) {
    struct Case {
        int depth;
        std::uint32_t in;
        int level;
        std::uint32_t out;
    } cases[] = {
        {16, 0xFFFF, 255, 0xFFDF},
        {16, 0xFFFF, -255, 0},
        {16, 0xFFFF, 1000, 0xFFDF},
        {16, 0xF800, 0, (9u << 11) | (9u << 6) | 9u},
        {16, 0xF800, 16, (11u << 11) | (11u << 6) | 11u},
        {32, 0x00FF0000, 0, 0x004B4B4B},
        {32, 0x00FFFFFF, 10, 0x00FFFFFF},
        {32, 0x00FF0000, -100, 0},
        {32, 0x00FF0000, 100, 0x00AFAFAF},
        {32, 0xFF000000, 0, 0},
    };
    // Full red becomes 0x4B in all three 32-bit channels and 9 in all three 16-bit ones, and the
    // level is added to that: 0x4B + 100 = 0xAF, and level 16 lifts 9 to 11. Results are held to
    // the channel's range: -100 gives 0, and 10 on white stays 0xFF. The 32-bit top byte comes out
    // 0, and 16-bit green bit 5 comes out clear, as in 0xFFDF.
    for (const auto& c : cases) {
        IDirectDrawSurface7* s = surface(3, 2, c.depth);
        fillRaw(s, c.in);
        // (2,1) holds the key, and every case expects greying to skip it.
        setPx(s, 2, 1, 0x0007);
        setKey(s, 0x0007);
        ASSERT_EQ(kv_2D_GraySurface(s, nullptr, c.level), 0);
        EXPECT_EQ(px(s, 0, 0), c.out) << std::hex << c.in << " " << std::dec << c.level;
        EXPECT_EQ(px(s, 2, 1), 0x0007u);
    }
    IDirectDrawSurface7* s = surface(4, 4);
    fillRaw(s, 0x00FF0000);
    RECT r{1, 1, 2, 2};
    // {1,1,2,2} changes rows and columns 1 and 2: here the rectangle counts its right and bottom
    // edges, unlike the blitter fill.
    ASSERT_EQ(kv_2D_GraySurface(s, &r, 0), 0);
    const Box b = changed(s, 0x00FF0000);
    EXPECT_EQ(b.left, 1);
    EXPECT_EQ(b.right, 2);
    EXPECT_EQ(b.bottom, 2);
}

TEST_F(Kv2dTest, DrawFrameOutlinesOpaqueShapes) {
    for (int depth : {16, 32}) {
        IDirectDrawSurface7* s = surface(5, 5, depth);
        const COLORREF magenta = 0x00FF00FF;
        // k is the key's stored pixel value. The whole surface starts as key, with one opaque
        // pixel at the centre.
        const std::uint32_t k = kv_2D_MaskColor(s, magenta);
        fillRaw(s, k);
        setPx(s, 2, 2, 0x0011);
        // No key yet: nothing happens.
        ASSERT_EQ(kv_2D_DrawFrame(s, 0x00FFFFFF), 0);
        // A changed box with left 2 means only the centre differs from the key.
        EXPECT_EQ(changed(s, k).left, 2);
        kv_2D_SetColorKey(s, &magenta);
        // A frame colour equal to the key is accepted but draws nothing.
        EXPECT_EQ(kv_2D_DrawFrame(s, magenta), 0);  // frame colour equal to the key
        EXPECT_EQ(changed(s, k).left, 2);
        ASSERT_EQ(kv_2D_DrawFrame(s, 0x00FFFFFF), 0);
        const std::uint32_t c = kv_2D_MaskColor(s, 0x00FFFFFF);
        // The frame is the eight neighbours of the opaque pixel, diagonals included. The centre
        // keeps its value and the outer ring stays key.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                const bool centre = x == 2 && y == 2;
                const bool ring = std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1 && !centre;
                EXPECT_EQ(px(s, x, y), centre ? 0x0011u : ring ? c : k) << x << "," << y;
            }
        // A second call finds only frame pixels next to key pixels: nothing more changes.
        ASSERT_EQ(kv_2D_DrawFrame(s, 0x00FFFFFF), 0);
        EXPECT_EQ(px(s, 0, 0), k);
    }
}

}  // namespace
