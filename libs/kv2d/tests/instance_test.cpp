/*
 * Checks the kv2d instance and surface lifetime calls. The tests cover which windows and desktop
 * formats creation refuses and that it leaves no objects behind, and what an instance reports
 * through kv_2D_GetDrawInfo before and after release. They also cover surface creation, deletion
 * and duplication, colour packing per depth, and the refusal of pointers the library did not make.
 * The last test runs nm on the built shared library and compares its dynamic symbols with the 28
 * entry points.
 */
#include "fixture.h"

#include <QProcess>

#include <algorithm>
#include <string>
#include <QStringList>

using namespace kvtest;

namespace {

// Casts a negative HRESULT to DWORD so it compares equal with the value GetLastError returns.
constexpr DWORD hr(HRESULT h) { return DWORD(h); }

TEST_F(Kv2dTest, CreationRefusesWhatIsNotAWindowAndUnsupportedDesktops) {
    SetLastError(0);
    // 0x1234 is not a registered window, so creation fails and leaves KV2D_E_WINDOW as the last
    // error.
    EXPECT_EQ(kv_2D_CreateInstance(reinterpret_cast<HWND>(0x1234), 64, 48, 0, FALSE), nullptr);
    EXPECT_EQ(GetLastError(), hr(KV2D_E_WINDOW));

    // liveCount is compared before and after each refused creation to show that no DirectDraw
    // object is left behind.
    const std::size_t objects = qv::ddraw::liveCount();
    // 24- and 8-bit desktops are refused before anything is made, so the count must not move at
    // all.
    for (int depth : {24, 8}) {
        qv::win::setDesktopFormat(depth);
        SetLastError(0);
        EXPECT_EQ(kv_2D_CreateInstance(hwnd_, 64, 48, 0, FALSE), nullptr) << depth;
        EXPECT_EQ(GetLastError(), hr(KV2D_E_MODE)) << depth;
        EXPECT_EQ(qv::ddraw::liveCount(), objects) << "nothing made before the depth check";
    }
    // A 16-bit desktop that is not RGB565 gets as far as the primary's depth test.
    qv::win::setDesktopFormat(16, 0x7C00, 0x03E0, 0x001F);
    EXPECT_EQ(kv_2D_CreateInstance(hwnd_, 64, 48, 0, FALSE), nullptr);
    EXPECT_EQ(GetLastError(), hr(KV2D_E_MODE));
    EXPECT_EQ(qv::ddraw::liveCount(), objects) << "what was made is released";
    // Back to 32 bits, so the next refusal comes only from the 24-bit full-screen mode that is
    // asked for.
    qv::win::setDesktopFormat(32);

    EXPECT_EQ(kv_2D_CreateInstance(hwnd_, 64, 48, 24, TRUE), nullptr);
    EXPECT_EQ(GetLastError(), hr(KV2D_E_MODE));
}

TEST_F(Kv2dTest, InstanceGivesItsObjectsAndIsRefusedAfterRelease) {
    for (int depth : {16, 32}) {
        HKVDRAW in = instance(depth);
        DrawInfo info{};
        ASSERT_EQ(kv_2D_GetDrawInfo(in, &info), 0);
        EXPECT_EQ(info.window, hwnd_);
        EXPECT_EQ(info.bitsPerPixel, depth);
        EXPECT_NE(info.clipper, nullptr);
        EXPECT_EQ(sizeOf(info.backBuffer).w, 64);
        EXPECT_EQ(sizeOf(info.backBuffer).h, 48);
        EXPECT_EQ(sizeOf(info.backBuffer).bpp, depth);
        EXPECT_EQ(kv_2D_Release(in), 0);
        // A second release, and every later call on the same handle, gets KV2D_E_INSTANCE.
        EXPECT_EQ(kv_2D_Release(in), KV2D_E_INSTANCE);
        EXPECT_EQ(kv_2D_GetDrawInfo(in, &info), KV2D_E_INSTANCE);
        // The sentinel value shows that a refused creation leaves the output pointer as it was.
        IDirectDrawSurface7* s = reinterpret_cast<IDirectDrawSurface7*>(0x77);
        EXPECT_EQ(kv_2D_CreateSurface(in, 4, 4, &s), KV2D_E_INSTANCE);
        EXPECT_EQ(s, reinterpret_cast<IDirectDrawSurface7*>(0x77));  // untouched
        // The instance is already released, so clearing the record keeps TearDown from releasing
        // it again.
        instances_.clear();
    }
    int junk = 0;
    // A pointer to unrelated memory and a null handle are both refused as instances.
    EXPECT_EQ(kv_2D_Release(reinterpret_cast<HKVDRAW>(&junk)), KV2D_E_INSTANCE);
    EXPECT_EQ(kv_2D_Release(nullptr), KV2D_E_INSTANCE);
}

TEST_F(Kv2dTest, FullScreenRecordsTheDisplayMode) {
    // Made directly rather than through instance(), because full screen takes its own size and
    // depth; it is recorded so TearDown still releases it.
    HKVDRAW in = kv_2D_CreateInstance(hwnd_, 640, 480, 16, TRUE);
    ASSERT_NE(in, nullptr) << std::hex << GetLastError();
    instances_.push_back(in);
    DrawInfo info{};
    kv_2D_GetDrawInfo(in, &info);
    // In full screen there is no clipper, and the display mode itself is switched to 640x480 at 16
    // bits.
    EXPECT_EQ(info.clipper, nullptr);
    EXPECT_EQ(info.bitsPerPixel, 16);
    DDSURFACEDESC2 mode;
    ASSERT_EQ(info.directDraw->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 640u);
    EXPECT_EQ(mode.dwHeight, 480u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
    EXPECT_EQ(sizeOf(info.primary).w, 640);
}

TEST_F(Kv2dTest, CreateSurfaceRefusesSizesBelowOne) {
    HKVDRAW in = instance();
    // Zero or negative sizes in either direction are refused; the output becomes null and the last
    // error DDERR_INVALIDPARAMS.
    for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-1, 4}, {4, -5}}) {
        IDirectDrawSurface7* s = reinterpret_cast<IDirectDrawSurface7*>(0x77);
        EXPECT_LT(kv_2D_CreateSurface(in, w, h, &s), 0);
        EXPECT_EQ(s, nullptr);
        EXPECT_EQ(GetLastError(), hr(DDERR_INVALIDPARAMS));
    }
}

TEST_F(Kv2dTest, MaskColorPacksPerDepth) {
    // At 32 bits the COLORREF's 0x00BBGGRR bytes are swapped to 0x00RRGGBB, so 0x00010203 becomes
    // 0x00030201; at 16 bits magenta packs as RGB565 to 0xF800 | 0x001F = 0xF81F. A colour other
    // than 0 that packs to 0, such as 0x00030303 at 16 bits or one with only the top byte set,
    // gives 1 instead, so only 0 packs to 0.
    struct Case {
        int depth;
        COLORREF c;
        DWORD packed;
    } cases[] = {
        {16, 0x00FF00FF, 0xF81F},
        {16, 0x00030303, 1},
        {16, 0, 0},
        {16, 0xFF000000, 1},
        {16, 0x00FFFFFF, 0xFFFF},
        {32, 0x00FF00FF, 0x00FF00FF},
        {32, 0x00010203, 0x00030201},
        {32, 0, 0},
        {32, 0x7F000000, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv_2D_MaskColor(surface(2, 2, c.depth), c.c), c.packed) << c.depth << " " << std::hex << c.c;
    // 8-bit surfaces, 24-bit surfaces and pointers the library does not know all pack to 0.
    EXPECT_EQ(kv_2D_MaskColor(rawSurface(2, 2, 8), 0x00FFFFFF), 0u);
    EXPECT_EQ(kv_2D_MaskColor(rawSurface(2, 2, 24, 0xFF0000, 0xFF00, 0xFF), 0x00FFFFFF), 0u);
    EXPECT_EQ(kv_2D_MaskColor(reinterpret_cast<IDirectDrawSurface7*>(0x1000), 0x00FFFFFF), 0u);
}

TEST_F(Kv2dTest, UnknownSurfacesAreRefusedNotTouched) {
    auto* bad = reinterpret_cast<IDirectDrawSurface7*>(0x5000);
    IDirectDrawSurface7* good = surface(4, 4);
    RECT r{0, 0, 1, 1}, a, b;
    IDirectDrawSurface7* out = nullptr;
    IDirectDrawSurface7* tiles[4] = {};
    // Each call refuses the unknown pointer in either argument with KV2D_E_FAULT, except
    // DuplicateSurface, which answers KV2D_E_INSTANCE, and EncodeRLE, which returns null and
    // leaves KV2D_E_FAULT as the last error.
    EXPECT_EQ(kv_2D_Fill(bad, nullptr, 0), KV2D_E_FAULT);
    EXPECT_EQ(kv_2D_AlphaDraw(bad, good, 0, 0, 0, 0), KV2D_E_FAULT);
    EXPECT_EQ(kv_2D_AlphaDraw(good, bad, 0, 0, 0, 0), KV2D_E_FAULT);
    EXPECT_EQ(kv_2D_AlphaFill(bad, 0, &r, 10), KV2D_E_FAULT);
    EXPECT_EQ(kv_2D_GraySurface(bad, nullptr, 0), KV2D_E_FAULT);
    EXPECT_EQ(kv_2D_DrawFrame(bad, 0), KV2D_E_FAULT);
    EXPECT_EQ(kv_2D_IntersectRect(good, 0, 0, nullptr, bad, nullptr, &a, &b), KV2D_E_FAULT);
    EXPECT_EQ(kv_2D_IntersectBlt(bad, 0, 0, nullptr, good, nullptr, 0), KV2D_E_FAULT);
    EXPECT_EQ(kv_2D_SetColorKey(bad, nullptr), KV2D_E_FAULT);
    EXPECT_EQ(kv_2D_DrawText(bad, "a", nullptr, 0, 0, 0, 0), KV2D_E_FAULT);
    EXPECT_EQ(kv_2D_Draw(bad, 0, 0, nullptr), KV2D_E_FAULT);
    EXPECT_EQ(kv_2D_GridSurface(bad, 2, 2, tiles), KV2D_E_FAULT);
    EXPECT_EQ(kv_2D_DuplicateSurface(bad, 1, 1, &out), KV2D_E_INSTANCE);
    EXPECT_EQ(kv_2D_EncodeRLE(bad), nullptr);
    EXPECT_EQ(GetLastError(), hr(KV2D_E_FAULT));
    // Deleting an unknown pointer is refused, while deleting a null surface succeeds and does
    // nothing.
    EXPECT_EQ(kv_2D_DeleteSurface(&bad), KV2D_E_FAULT);
    IDirectDrawSurface7* none = nullptr;
    EXPECT_EQ(kv_2D_DeleteSurface(&none), 0);
}

TEST_F(Kv2dTest, DeleteSurfaceReleasesAndClears) {
    IDirectDrawSurface7* s = nullptr;
    ASSERT_EQ(kv_2D_CreateSurface(instance(), 3, 3, &s), 0);
    // A copy is kept because DeleteSurface clears s; isLive on the copy shows the object itself
    // was released.
    IDirectDrawSurface7* copy = s;
    EXPECT_EQ(kv_2D_DeleteSurface(&s), 0);
    EXPECT_EQ(s, nullptr);
    EXPECT_FALSE(qv::ddraw::isLive(copy));
}

TEST_F(Kv2dTest, DuplicateCopiesPixelsAndKeyOnRequest) {
    for (int depth : {16, 32}) {
        IDirectDrawSurface7* src = surface(5, 3, depth);
        // x * 7 + y * 3 + 1 gives every pixel a distinct value, from 1 at (0,0) to 35 at (4,2), so
        // a misplaced copy shows.
        paint(src, [](int x, int y) { return std::uint32_t(x * 7 + y * 3 + 1); });
        const COLORREF magenta = 0x00FF00FF;
        kv_2D_SetColorKey(src, &magenta);
        // All four combinations of copying pixels and copying the key are tried; size and depth
        // match the source in each.
        for (BOOL pixels : {0, 1}) {
            for (BOOL key : {0, 1}) {
                IDirectDrawSurface7* dup = nullptr;
                ASSERT_EQ(kv_2D_DuplicateSurface(src, pixels, key, &dup), 0);
                track(dup);
                EXPECT_EQ(sizeOf(dup).w, 5);
                EXPECT_EQ(sizeOf(dup).h, 3);
                EXPECT_EQ(sizeOf(dup).bpp, depth);
                DDCOLORKEY k;
                // The duplicate has a source key exactly when one was requested, and then it holds
                // the packed magenta.
                EXPECT_EQ(dup->GetColorKey(DDCKEY_SRCBLT, &k) == DD_OK, bool(key));
                if (key) {
                    EXPECT_EQ(k.dwColorSpaceLowValue, kv_2D_MaskColor(src, magenta));
                }
                // Pixels are compared only when they were copied; otherwise the duplicate's
                // contents are not checked.
                for (int y = 0; pixels && y < 3; ++y)
                    for (int x = 0; x < 5; ++x) EXPECT_EQ(px(dup, x, y), px(src, x, y));
            }
        }
        // A null colour removes the key, so GetColorKey then reports DDERR_NOCOLORKEY.
        EXPECT_EQ(kv_2D_SetColorKey(src, nullptr), DD_OK);
        DDCOLORKEY k;
        EXPECT_EQ(src->GetColorKey(DDCKEY_SRCBLT, &k), DDERR_NOCOLORKEY);
    }
}

// The library shows the 28 entry points and nothing else.
TEST(Kv2dLibrary, ExportsExactlyTheEntryPoints) {
    // QV_BIN_DIR names the directory that holds the built libkv2d.so.
    const QString lib = qEnvironmentVariable("QV_BIN_DIR") + "/libkv2d.so";
    QProcess nm;
    // nm -D --defined-only prints each dynamic symbol the library defines as address, type and
    // name.
    nm.start("nm", {"-D", "--defined-only", lib});
    ASSERT_TRUE(nm.waitForFinished(30000));
    std::vector<std::string> names;
    for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(' ', Qt::SkipEmptyParts);
        // The linker's own markers of the data segment are not ours.
        if (f.size() == 3 && f[2] != "__bss_start" && f[2] != "_edata" && f[2] != "_end")
            names.push_back(f[2].toStdString());
    }
    std::vector<std::string> expected = {
        "kv_2D_AlphaDraw",   "kv_2D_AlphaFill",    "kv_2D_CreateInstance",   "kv_2D_CreateSurface",
        "kv_2D_DecodeRLE",   "kv_2D_DeleteRLE",    "kv_2D_DeleteSurface",    "kv_2D_Draw",
        "kv_2D_DrawFrame",   "kv_2D_DrawText",     "kv_2D_DuplicateSurface", "kv_2D_EncodeRLE",
        "kv_2D_Fill",        "kv_2D_GDIToSurf",    "kv_2D_GetDrawInfo",      "kv_2D_GraySurface",
        "kv_2D_GridSurface", "kv_2D_HLS2RGB",      "kv_2D_IntersectBlt",     "kv_2D_IntersectRect",
        "kv_2D_LoadBitmap",  "kv_2D_LoadBitmapDC", "kv_2D_LoadJpeg",         "kv_2D_LoadJpegDC",
        "kv_2D_MaskColor",   "kv_2D_RGB2HLS",      "kv_2D_Release",          "kv_2D_SetColorKey"};
    // Both lists are sorted, so the comparison ignores the order nm prints in and any missing or
    // extra name shows up.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

}  // namespace
