/*
 * Tests the run-length encoding of 32-bit surfaces and its decoding back into a surface, the
 * cutting of a surface into a grid of tiles, the RGB and HLS conversions, and what the primary
 * surface shows in the fixture's window. RleImage holds a width, a height and a singly linked list
 * of RleRun nodes, each a count, a pixel and a next pointer; runsOf flattens that list for
 * comparison. Decoding is also fed hand-built run lists, broken, cyclic and overlong ones among
 * them, and is expected to follow the image's own size rather than the list's length.
 */
#include "fixture.h"

#include "internal.h"

#include <QImage>

#include <cmath>

using namespace kvtest;

namespace {

std::vector<std::pair<int, std::uint32_t>> runsOf(const RleImage* img) {
    std::vector<std::pair<int, std::uint32_t>> v;
    // Walks from first through next until a null pointer, so the list must end.
    for (const RleRun* r = img->first; r; r = r->next) v.emplace_back(r->count, r->pixel);
    return v;
}

TEST_F(Kv2dTest, EncodeRleKeepsRunsInsideRows) {
    IDirectDrawSurface7* s = surface(4, 2);
    const std::uint32_t A = 0x00AA0000, B = 0x0000BB00, C = 0x000000CC;
    // Row 0 is A A B B and row 1 is all C, giving three runs.
    paint(s, [&](int x, int y) { return y == 0 ? (x < 2 ? A : B) : C; });
    RleImage* img = kv_2D_EncodeRLE(s);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->width, 4);
    EXPECT_EQ(img->height, 2);
    EXPECT_EQ(runsOf(img), (std::vector<std::pair<int, std::uint32_t>>{{2, A}, {2, B}, {4, C}}));
    kv_2D_DeleteRLE(img);
    // A row ending with the value the next row starts with: still one run per row.
    paint(s, [&](int, int) { return A; });
    img = kv_2D_EncodeRLE(s);
    EXPECT_EQ(runsOf(img), (std::vector<std::pair<int, std::uint32_t>>{{4, A}, {4, A}}));
    kv_2D_DeleteRLE(img);
    // Deleting a null image is accepted and returns 0.
    EXPECT_EQ(kv_2D_DeleteRLE(nullptr), 0);

    // The last error is cleared first, so the code read below can only come from this call.
    SetLastError(0);
    EXPECT_EQ(kv_2D_EncodeRLE(surface(4, 2, 16)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(KV2D_E_MODE));
    // The lock is given back on failure and success alike: the surface can be locked again.
    DDSURFACEDESC2 d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_DONOTWAIT, nullptr), DD_OK);
    s->Unlock(nullptr);
}

TEST_F(Kv2dTest, RleRoundTripGivesTheSamePixels) {
    HKVDRAW in = instance();
    IDirectDrawSurface7* s = surface(37, 11);
    // Blocks 5 pixels wide and 3 high in four shades, so runs end both inside rows and at row ends
    // (37 is not a multiple of 5).
    paint(s, [](int x, int y) { return std::uint32_t((x / 5 + y / 3) % 4) * 0x00402010u; });
    RleImage* img = kv_2D_EncodeRLE(s);
    ASSERT_NE(img, nullptr);
    IDirectDrawSurface7* back = nullptr;
    ASSERT_EQ(kv_2D_DecodeRLE(in, img, &back), 0);
    track(back);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 37; ++x) ASSERT_EQ(px(back, x, y), px(s, x, y));
    // A 16-bit instance cannot take it, and leaves *out alone.
    IDirectDrawSurface7* untouched = reinterpret_cast<IDirectDrawSurface7*>(0x9);
    EXPECT_EQ(kv_2D_DecodeRLE(instance(16), img, &untouched), KV2D_E_MODE);
    EXPECT_EQ(untouched, reinterpret_cast<IDirectDrawSurface7*>(0x9));
    // A handle that no instance gave is refused with KV2D_E_INSTANCE.
    EXPECT_EQ(kv_2D_DecodeRLE(reinterpret_cast<HKVDRAW>(0x42), img, &untouched), KV2D_E_INSTANCE);
    kv_2D_DeleteRLE(img);
}

TEST_F(Kv2dTest, DecodeRleRefusesBrokenRunLists) {
    HKVDRAW in = instance();
    // RleRun is {count, pixel, next} and RleImage is {width, height, first}. The runs are declared
    // back to front so each can point at the next.
    RleRun r3{2, 3, nullptr}, r2{2, 2, &r3}, r1{2, 1, &r2};
    RleImage shortList{2, 4, &r1};  // needs four rows, has three
    RleRun zero{0, 1, nullptr};
    RleImage zeroCount{2, 1, &zero};
    RleRun negative{-5, 1, nullptr};
    RleImage negativeCount{2, 1, &negative};
    RleImage noSize{0, 3, &r1};
    RleImage hugeSize{100000, 100000, &r1};
    // A loop of short runs never ends by itself; the rows fill up first.
    RleRun loopB{1, 0x22, nullptr}, loopA{1, 0x11, &loopB};
    loopB.next = &loopA;
    // A 3 x 2 image takes six pixels from the two-node loop: 0x11 0x22 0x11, then 0x22 0x11 0x22.
    RleImage loop{3, 2, &loopA};
    // Each of these is refused with a negative code: three rows of 2 for a 4-row image, runs of
    // count 0 or -5, a width of 0, and a 100000 x 100000 size.
    for (const RleImage* img : {&shortList, &zeroCount, &negativeCount, &noSize, &hugeSize}) {
        IDirectDrawSurface7* out = reinterpret_cast<IDirectDrawSurface7*>(0x9);
        EXPECT_LT(kv_2D_DecodeRLE(in, img, &out), 0);
    }
    IDirectDrawSurface7* out = nullptr;
    ASSERT_EQ(kv_2D_DecodeRLE(in, &loop, &out), 0);
    track(out);
    EXPECT_EQ(px(out, 0, 0), 0x11u);
    EXPECT_EQ(px(out, 2, 0), 0x11u);
    EXPECT_EQ(px(out, 0, 1), 0x22u);
    // A run longer than what is left of its row stops at the row's end.
    RleRun tail{3, 0x77, nullptr}, longRun{5, 0x66, &tail};
    // Row 0 takes three of the five 0x66 pixels and the two left over are dropped; row 1 starts
    // with the next run, 0x77.
    RleImage cut{3, 2, &longRun};
    ASSERT_EQ(kv_2D_DecodeRLE(in, &cut, &out), 0);
    track(out);
    EXPECT_EQ(px(out, 2, 0), 0x66u);
    EXPECT_EQ(px(out, 0, 1), 0x77u);
    EXPECT_EQ(px(out, 2, 1), 0x77u);
}

TEST_F(Kv2dTest, GridSurfaceCutsColumnByColumn) {
    IDirectDrawSurface7* s = surface(100, 50);
    // Each pixel stores its column from bit 8 up and its row below, so a tile's pixels show where
    // they came from.
    paint(s, [](int x, int y) { return std::uint32_t(x << 8 | y); });
    IDirectDrawSurface7* tiles[6] = {};
    // The tiles are 100 / 3 = 33 wide and 50 / 2 = 25 high, so column 99 falls in no tile.
    ASSERT_EQ(kv_2D_GridSurface(s, 3, 2, tiles), 0);
    int i = 0;
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 2; ++row, ++i) {
            ASSERT_NE(tiles[i], nullptr);
            track(tiles[i]);
            EXPECT_EQ(sizeOf(tiles[i]).w, 33);
            EXPECT_EQ(sizeOf(tiles[i]).h, 25);
            EXPECT_EQ(px(tiles[i], 0, 0), std::uint32_t((col * 33) << 8 | row * 25));
            EXPECT_EQ(px(tiles[i], 32, 24), std::uint32_t((col * 33 + 32) << 8 | (row * 25 + 24)));
        }
    IDirectDrawSurface7* none[1] = {nullptr};
    // A zero or negative count makes no tiles, returns 0 and leaves the one-element array
    // untouched.
    for (auto [c, r] : {std::pair{0, 2}, {2, 0}, {-1, 3}, {3, -1}}) EXPECT_EQ(kv_2D_GridSurface(s, c, r, none), 0);
    EXPECT_EQ(none[0], nullptr);
    EXPECT_LT(kv_2D_GridSurface(s, 101, 1, none), 0);  // tiles of width 0 cannot be made
}

TEST(ColourSpace, HlsVectors) {
    struct ToHls {
        int r, g, b;
        double h, s, l;
    } to[] = {
        {255, 0, 0, 0, 1, 0.5},   {128, 128, 128, 0, 0, 128 / 255.0}, {0, 255, 0, 120, 1, 0.5},
        {0, 0, 255, 240, 1, 0.5}, {255, 0, 128, 329.88, 1, 0.5},      {0x1FF, 0x100, 0x100, 0, 1, 0.5},
    };
    // out receives hue in degrees, saturation and lightness, in that order. Only each input's low
    // byte counts: 0x1FF, 0x100, 0x100 reads as 255, 0, 0.
    for (const auto& c : to) {
        double out[3];
        kv_2D_RGB2HLS(out, c.r, c.g, c.b);
        EXPECT_NEAR(out[0], c.h, 0.01) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(out[1], c.s, 1e-9);
        EXPECT_NEAR(out[2], c.l, 1e-9);
    }
    struct ToRgb {
        double h, s, l;
        int r, g, b;
    } back[] = {
        {0, 1, 0.5, 255, 0, 0},     {120, 1, 0.5, 0, 255, 0}, {0, 0, 0.5, 128, 128, 128}, {240, 1, 0.5, 0, 0, 255},
        {0, 0, 2.0, 255, 255, 255}, {0, 0, -1.0, 0, 0, 0},    {0, 5, 0.9, 255, 102, 102}, {0, 1, -3, 0, 0, 0},
    };
    // Lightness outside 0..1 ends in white or black. Saturation 5 at lightness 0.9 gives 255, 102,
    // 102, so it is used as given and only the channels are held to 0..255.
    for (const auto& c : back) {
        // Starting each channel at 9 shows that the call writes it.
        BYTE r = 9, g = 9, b = 9;
        kv_2D_HLS2RGB(c.h, c.s, c.l, &r, &g, &b);
        EXPECT_EQ(int(r), c.r) << c.h << "," << c.s << "," << c.l;
        EXPECT_EQ(int(g), c.g);
        EXPECT_EQ(int(b), c.b);
    }
}

// What reaches the primary inside the window's rectangle is what the window shows.
TEST_F(Kv2dTest, ThePrimaryIsShownInItsWindow) {
    // The window is placed and shown so its client area has a known screen position.
    window_->move(40, 30);
    window_->show();
    HKVDRAW in = instance();
    DrawInfo info{};
    kv_2D_GetDrawInfo(in, &info);
    // COLORREF 0x000000FF is red and 0x00FF0000 is blue, as the checks on the grabbed window
    // confirm.
    kv_2D_Fill(info.backBuffer, nullptr, 0x000000FF);  // red
    RECT inner{0, 0, 10, 10};
    kv_2D_Fill(info.backBuffer, &inner, 0x00FF0000);  // blue corner
    const QPoint origin = window_->mapToGlobal(QPoint(0, 0));
    // The back buffer goes to a 64 x 48 screen rectangle at the window's client origin.
    RECT screen{origin.x(), origin.y(), origin.x() + 64, origin.y() + 48};
    ASSERT_EQ(info.primary->Blt(&screen, info.backBuffer, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // Pending events are handled so the window has repainted before it is grabbed.
    QCoreApplication::processEvents();
    const QImage shot = window_->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(30, 30)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(shot.pixel(100, 100)), QColor(0, 0, 0));  // nothing blitted there
    // The clipper keeps a blit that reaches past the window inside it.
    RECT wide{origin.x() - 500, origin.y(), origin.x() + 1000, origin.y() + 48};
    ASSERT_EQ(info.primary->Blt(&wide, info.backBuffer, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    DDSURFACEDESC2 d;
    ASSERT_EQ(info.primary->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // lPitch is in bytes, and dividing it by 4 gives 32-bit pixels per row, so row points at the
    // window's top screen row.
    const auto* row =
        static_cast<const std::uint32_t*>(d.lpSurface) + std::size_t(origin.y()) * std::size_t(d.lPitch / 4);
    // The pixel just left of the window stays 0 although the blit rectangle began 500 pixels
    // further left.
    EXPECT_EQ(row[origin.x() - 1], 0u);
    info.primary->Unlock(nullptr);
}

}  // namespace
