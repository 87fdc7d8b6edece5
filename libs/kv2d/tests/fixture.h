/*
 * Gives each test a 320x240 Qt widget registered as a window, and records every instance and
 * surface its helpers make so TearDown can free them. TearDown frees live surfaces first, then
 * instances, then puts the desktop back to 32 bits and drops the widget. Surfaces made by other
 * calls join the record through track. The free helpers read or write one pixel under a lock, fill
 * or key a whole surface with a packed value, and find the box of pixels that differ from a
 * background.
 */
#pragma once
// A registered window, drawing instances at a chosen desktop depth, and pixel access for the tests.
#include "kv2d/kv2d.h"
#include "win/gdi.h"
#include "win/lasterror.h"
#include "win/window.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace kvtest {

// Made once per process and never deleted; argc and argv are static because QApplication keeps
// referring to them while it lives.
inline QApplication& app() {
    static int argc = 1;
    static char name[] = "kv2d_tests";
    static char* argv[] = {name, nullptr};
    static auto* a = new QApplication(argc, argv);
    return *a;
}

class Kv2dTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        window_ = std::make_unique<QWidget>();
        window_->resize(320, 240);
        // The window procedure answers every message with 0; the returned handle is the window
        // each instance is created on.
        hwnd_ = RegisterWindow(window_.get(), [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    }
    void TearDown() override {
        // A test may already have deleted a surface itself, so only those isLive still reports are
        // deleted, and before the instances.
        for (auto* s : surfaces_)
            if (qv::ddraw::isLive(s)) kv_2D_DeleteSurface(&s);
        for (HKVDRAW in : instances_) kv_2D_Release(in);
        qv::win::setDesktopFormat(32);
        window_.reset();
    }

    // An instance whose surfaces have `depth` bits per pixel (16 or 32).
    HKVDRAW instance(int depth = 32) {
        // The desktop depth matters only while the instance is created, so it is set for this one
        // call and put back to 32 at once; on failure the last error is printed in hex.
        qv::win::setDesktopFormat(depth);
        HKVDRAW in = kv_2D_CreateInstance(hwnd_, 64, 48, 0, FALSE);
        qv::win::setDesktopFormat(32);
        EXPECT_NE(in, nullptr) << std::hex << GetLastError();
        instances_.push_back(in);
        return in;
    }

    // Each call makes its own instance of the given depth to hold the surface.
    IDirectDrawSurface7* surface(int w, int h, int depth = 32) {
        IDirectDrawSurface7* s = nullptr;
        EXPECT_EQ(kv_2D_CreateSurface(instance(depth), w, h, &s), 0);
        surfaces_.push_back(s);
        return s;
    }

    // A surface of any layout, made directly on an instance's DirectDraw object.
    IDirectDrawSurface7* rawSurface(int w, int h, DWORD bpp, DWORD r = 0, DWORD g = 0, DWORD b = 0) {
        // Masks left at 0 are passed as given, which lets tests make layouts such as 8 or 24 bits
        // that instances refuse.
        DrawInfo info{};
        kv_2D_GetDrawInfo(instance(), &info);
        DDSURFACEDESC2 d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = DWORD(w);
        d.dwHeight = DWORD(h);
        d.ddpfPixelFormat.dwFlags = DDPF_RGB;
        d.ddpfPixelFormat.dwRGBBitCount = bpp;
        d.ddpfPixelFormat.dwRBitMask = r;
        d.ddpfPixelFormat.dwGBitMask = g;
        d.ddpfPixelFormat.dwBBitMask = b;
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        IDirectDrawSurface7* s = nullptr;
        EXPECT_EQ(info.directDraw->CreateSurface(&d, &s, nullptr), DD_OK);
        surfaces_.push_back(s);
        return s;
    }

    void track(IDirectDrawSurface7* s) { surfaces_.push_back(s); }

    std::unique_ptr<QWidget> window_;
    HWND hwnd_ = nullptr;
    std::vector<HKVDRAW> instances_;
    std::vector<IDirectDrawSurface7*> surfaces_;
};

struct Size {
    int w, h, bpp;
};

inline Size sizeOf(IDirectDrawSurface7* s) {
    DDSURFACEDESC2 d;
    s->GetSurfaceDesc(&d);
    return {int(d.dwWidth), int(d.dwHeight), int(d.ddpfPixelFormat.dwRGBBitCount)};
}

// Bytes per pixel come from the bit count, so at 16 bits x = 3 starts 6 bytes into row y; on a
// little-endian host only those low bytes of the result are filled and the rest stay 0.
inline std::uint32_t px(IDirectDrawSurface7* s, int x, int y) {
    DDSURFACEDESC2 d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    const auto* row = static_cast<const std::uint8_t*>(d.lpSurface) + std::size_t(d.lPitch) * std::size_t(y);
    std::uint32_t v = 0;
    std::memcpy(&v, row + std::size_t(x) * (d.ddpfPixelFormat.dwRGBBitCount / 8), d.ddpfPixelFormat.dwRGBBitCount / 8);
    s->Unlock(nullptr);
    return v;
}

// Only the low bytes that fit one pixel are written, so at 16 bits the upper half of v is ignored.
inline void setPx(IDirectDrawSurface7* s, int x, int y, std::uint32_t v) {
    DDSURFACEDESC2 d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    auto* row = static_cast<std::uint8_t*>(d.lpSurface) + std::size_t(d.lPitch) * std::size_t(y);
    std::memcpy(row + std::size_t(x) * (d.ddpfPixelFormat.dwRGBBitCount / 8), &v, d.ddpfPixelFormat.dwRGBBitCount / 8);
    s->Unlock(nullptr);
}

// Every pixel set by f(x, y).
template <class F>
void paint(IDirectDrawSurface7* s, F f) {
    const Size z = sizeOf(s);
    for (int y = 0; y < z.h; ++y)
        for (int x = 0; x < z.w; ++x) setPx(s, x, y, f(x, y));
}

// v must already be packed in the surface's format, such as a kv_2D_MaskColor result, not a
// COLORREF.
inline void fillRaw(IDirectDrawSurface7* s, std::uint32_t v) {
    DDBLTFX fx;
    fx.dwFillColor = v;
    s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

// Equal low and high values make exactly one packed value transparent in source-keyed blits.
inline void setKey(IDirectDrawSurface7* s, std::uint32_t raw) {
    DDCOLORKEY k;
    k.dwColorSpaceLowValue = k.dwColorSpaceHighValue = raw;
    s->SetColorKey(DDCKEY_SRCBLT, &k);
}

// The box of pixels that differ from `background`; empty (right < left) when none.
struct Box {
    // These starting values let the first differing pixel set every edge; with none found, right
    // stays -1, below left.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < left; }
};

// background must be packed in the surface's format, because px returns raw values; each pixel
// read takes its own lock.
inline Box changed(IDirectDrawSurface7* s, std::uint32_t background) {
    const Size z = sizeOf(s);
    Box b;
    for (int y = 0; y < z.h; ++y)
        for (int x = 0; x < z.w; ++x)
            if (px(s, x, y) != background) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

}  // namespace kvtest
