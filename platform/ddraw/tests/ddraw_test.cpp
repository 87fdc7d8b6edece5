#include "ddraw/ddraw.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

class DDrawTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(DirectDrawCreateEx(nullptr, &dd_), DD_OK); }
    void TearDown() override { dd_->Release(); }

    IDirectDrawSurface7* make(int w, int h) {
        DDSURFACEDESC2 d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.dwWidth = DWORD(w);
        d.dwHeight = DWORD(h);
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        IDirectDrawSurface7* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), DD_OK);
        return s;
    }

    static std::uint32_t& at(IDirectDrawSurface7* s, const DDSURFACEDESC2& d, int x, int y) {
        (void)s;
        return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(d.lpSurface) + d.lPitch * y)[x];
    }

    static std::uint32_t get(IDirectDrawSurface7* s, int x, int y) {
        DDSURFACEDESC2 d;
        s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
        const std::uint32_t v = at(s, d, x, y);
        s->Unlock(nullptr);
        return v;
    }

    static void set(IDirectDrawSurface7* s, int x, int y, std::uint32_t v) {
        DDSURFACEDESC2 d;
        s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
        at(s, d, x, y) = v;
        s->Unlock(nullptr);
    }

    IDirectDraw7* dd_ = nullptr;
};

TEST_F(DDrawTest, SurfacesHaveTheDesktopFormatAndAlignedRows) {
    IDirectDrawSurface7* s = make(13, 3);
    DDSURFACEDESC2 d;
    ASSERT_EQ(s->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 13u);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 32u);
    EXPECT_EQ(d.lPitch % 64, 0);
    EXPECT_GE(d.lPitch, 13 * 4);
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(d.lpSurface) % 64, 0u);
    s->Unlock(nullptr);
    s->Release();
    DDSURFACEDESC2 bad;
    bad.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    bad.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    IDirectDrawSurface7* none = nullptr;
    EXPECT_EQ(dd_->CreateSurface(&bad, &none, nullptr), DDERR_INVALIDPARAMS);
    bad.dwWidth = 100000;
    bad.dwHeight = 2;
    EXPECT_EQ(dd_->CreateSurface(&bad, &none, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(none, nullptr);
}

TEST_F(DDrawTest, BltFillsCopiesStretchesAndChecksRectangles) {
    IDirectDrawSurface7* a = make(2, 2);
    IDirectDrawSurface7* b = make(4, 4);
    set(a, 0, 0, 1);
    set(a, 1, 0, 2);
    set(a, 0, 1, 3);
    set(a, 1, 1, 4);
    ASSERT_EQ(b->Blt(nullptr, a, nullptr, DDBLT_WAIT, nullptr), DD_OK);  // stretched twice as large
    const std::uint32_t expect[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(get(b, x, y), expect[y][x]) << x << "," << y;
    DDBLTFX fx;
    fx.dwFillColor = 9;
    RECT r{1, 1, 3, 2};
    ASSERT_EQ(b->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    EXPECT_EQ(get(b, 1, 1), 9u);
    EXPECT_EQ(get(b, 2, 1), 9u);
    EXPECT_EQ(get(b, 3, 1), 2u);
    EXPECT_EQ(get(b, 1, 2), 3u);
    RECT outside{3, 3, 5, 5};
    EXPECT_EQ(b->Blt(&outside, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
    EXPECT_EQ(b->BltFast(3, 3, a, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    EXPECT_EQ(b->BltFast(DWORD(-1), 0, a, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    // Keyed: source pixels equal to the key leave the destination alone.
    DDCOLORKEY k;
    k.dwColorSpaceLowValue = k.dwColorSpaceHighValue = 2;
    a->SetColorKey(DDCKEY_SRCBLT, &k);
    ASSERT_EQ(b->BltFast(2, 2, a, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(get(b, 2, 2), 1u);
    EXPECT_EQ(get(b, 3, 2), 4u);  // kept: the source pixel was the key
    EXPECT_EQ(get(b, 3, 3), 4u);
    a->Release();
    b->Release();
}

TEST_F(DDrawTest, OverlappingBlitWithinOneSurface) {
    IDirectDrawSurface7* s = make(5, 1);
    for (int x = 0; x < 5; ++x) set(s, x, 0, std::uint32_t(x + 1));
    RECT from{0, 0, 4, 1};
    ASSERT_EQ(s->BltFast(1, 0, s, &from, DDBLTFAST_WAIT), DD_OK);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(get(s, x, 0), std::uint32_t(x == 0 ? 1 : x));
    s->Release();
}

TEST_F(DDrawTest, ReferencesKeepObjectsAlive) {
    IDirectDrawSurface7* s = make(2, 2);
    void* owner = nullptr;
    ASSERT_EQ(s->GetDDInterface(&owner), DD_OK);
    EXPECT_EQ(owner, dd_);
    static_cast<IDirectDraw7*>(owner)->Release();
    EXPECT_TRUE(qv::ddraw::isLive(s));
    EXPECT_EQ(s->AddRef(), 2u);
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_EQ(s->Release(), 0u);
    EXPECT_FALSE(qv::ddraw::isLive(s));
    EXPECT_FALSE(qv::ddraw::isLive(reinterpret_cast<IDirectDrawSurface7*>(0x1234)));
}

TEST_F(DDrawTest, LocksWaitForOtherThreadsAndNestInOne) {
    IDirectDrawSurface7* s = make(2, 2);
    DDSURFACEDESC2 d;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);  // same thread: nested
    HRESULT other = DD_OK;
    std::thread([&] { other = s->Lock(nullptr, &d, DDLOCK_DONOTWAIT, nullptr); }).join();
    EXPECT_EQ(other, DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
    std::thread([&] {
        other = s->Lock(nullptr, &d, DDLOCK_DONOTWAIT, nullptr);
        s->Unlock(nullptr);
    }).join();
    EXPECT_EQ(other, DD_OK);
    RECT bad{0, 0, 3, 1};
    EXPECT_EQ(s->Lock(&bad, &d, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
    // A waiting lock of another thread gets the surface once this one lets it go.
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        DDSURFACEDESC2 w;
        if (s->Lock(nullptr, &w, DDLOCK_WAIT, nullptr) == DD_OK) {
            got = true;
            s->Unlock(nullptr);
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(got);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    waiter.join();
    EXPECT_TRUE(got);
    s->Release();
}

// A presented surface is what the primary holds there; touching either surface first puts it there for good.
TEST_F(DDrawTest, PresentShowsASurfaceUntilEitherIsTouched) {
    ASSERT_EQ(dd_->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC2 p;
    p.dwFlags = DDSD_CAPS;
    p.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface7* primary = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&p, &primary, nullptr), DD_OK);
    IDirectDrawSurface7* a = make(4, 3);
    IDirectDrawSurface7* b = make(4, 3);
    set(a, 0, 0, 0x111111);
    set(b, 0, 0, 0x222222);
    const RECT here{10, 20, 14, 23}, there{30, 20, 34, 23};
    const std::size_t live = qv::ddraw::liveCount();

    ASSERT_EQ(qv::ddraw::present(primary, here, a), DD_OK);
    EXPECT_EQ(get(primary, 10, 20), 0x111111u);
    ASSERT_EQ(qv::ddraw::present(primary, here, a), DD_OK);
    set(a, 0, 0, 0x333333);  // drawing on the shown surface leaves the shown frame on the primary
    EXPECT_EQ(get(primary, 10, 20), 0x111111u);
    ASSERT_EQ(qv::ddraw::present(primary, here, a), DD_OK);
    ASSERT_EQ(qv::ddraw::present(primary, there, b), DD_OK);  // moved: the old place keeps its pixels
    // Copying from the primary reads the shown frame, not the primary's own pixels under it.
    IDirectDrawSurface7* copy = make(4, 3);
    RECT shownPart = there;
    ASSERT_EQ(copy->Blt(nullptr, primary, &shownPart, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(get(copy, 0, 0), 0x222222u);
    copy->Release();
    EXPECT_EQ(get(primary, 10, 20), 0x333333u);
    EXPECT_EQ(get(primary, 30, 20), 0x222222u);

    const RECT small{0, 0, 2, 2};
    EXPECT_EQ(qv::ddraw::present(primary, small, a), DDERR_INVALIDPARAMS);
    EXPECT_EQ(qv::ddraw::present(a, here, b), DDERR_INVALIDPARAMS);
    EXPECT_EQ(qv::ddraw::present(primary, here, primary), DDERR_INVALIDPARAMS);

    // The primary keeps a shown surface alive until it lets it go.
    ASSERT_EQ(qv::ddraw::present(primary, here, a), DD_OK);
    a->Release();
    EXPECT_TRUE(qv::ddraw::isLive(a));
    primary->Release();
    EXPECT_FALSE(qv::ddraw::isLive(a));
    b->Release();
    EXPECT_EQ(qv::ddraw::liveCount(), live - 3);
}

TEST_F(DDrawTest, ExclusiveModeIsRecordedAndNeedsAWindow) {
    EXPECT_EQ(dd_->SetDisplayMode(640, 480, 16, 0, 0), DDERR_NOCOOPERATIVELEVELSET);
    EXPECT_EQ(dd_->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd_->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC2 p;
    p.dwFlags = DDSD_CAPS;
    p.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface7* primary = nullptr;
    ASSERT_EQ(dd_->CreateSurface(&p, &primary, nullptr), DD_OK);  // the desktop, shown nowhere
    DDSURFACEDESC2 d;
    primary->GetSurfaceDesc(&d);
    EXPECT_GE(d.dwWidth, 1920u);
    primary->Release();
}

}  // namespace
