/*
 * Tests the GDI emulation in win/gdi.h. Made-up and deleted handles fail. A bitmap can be selected
 * into only one device context at a time and cannot be deleted while selected. BitBlt converts
 * pixel formats and clips to both bitmaps. The desktop depth follows setDesktopFormat. DrawTextA
 * measures, wraps and draws only inside its rectangle.
 */
#include "win/gdi.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// Creates the QGuiApplication only once for the whole run; the text test needs it for fonts. argc
// and argv are static because Qt requires them to stay valid for the application's lifetime.
void guiApp() {
    static int argc = 1;
    static char name[] = "gdi_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
}

// Owns a memory device context with a w×h bitmap of bpp bits per pixel selected into it. The
// destructor puts the old bitmap back before deleting, because a bitmap that is still selected
// cannot be deleted.
struct Dib {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    Dib(int w, int h, int bpp) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, w, h, bpp, nullptr);
        old = SelectObject(dc, bitmap);
    }
    ~Dib() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

TEST(Gdi, MadeUpAndStaleHandlesFail) {
    HDC fake = reinterpret_cast<HDC>(0x99);
    RECT box;
    EXPECT_EQ(GetClipBox(fake, &box), 0);
    EXPECT_EQ(DeleteDC(fake), FALSE);
    EXPECT_EQ(BitBlt(fake, 0, 0, 1, 1, fake, 0, 0, SRCCOPY), FALSE);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(DeleteDC(dc), TRUE);
    // Deleting a context twice fails the second time, and the dead context then refuses a
    // selection.
    EXPECT_EQ(DeleteDC(dc), FALSE);
    EXPECT_EQ(SelectObject(dc, nullptr), nullptr);
}

TEST(Gdi, ABitmapLivesInOneDeviceContextAndIsNotDeletedThere) {
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(a, 4, 4);
    HGDIOBJ old = SelectObject(a, bm);
    ASSERT_NE(old, nullptr);
    // While bm is selected in a, b cannot take it.
    EXPECT_EQ(SelectObject(b, bm), nullptr);
    EXPECT_EQ(DeleteObject(bm), FALSE);
    RECT box;
    // The clip box of a context is its selected bitmap's full extent: 4×4 here.
    EXPECT_EQ(GetClipBox(a, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 4, 4}));
    EXPECT_EQ(DeleteObject(old), FALSE);  // the stock bitmap
    // Putting the old bitmap back releases bm, so it can now be deleted.
    SelectObject(a, old);
    EXPECT_EQ(DeleteObject(bm), TRUE);
    DeleteDC(a);
    DeleteDC(b);
}

TEST(Gdi, BitBltConvertsFormatsAndCutsToBothBitmaps) {
    Dib d32(3, 2, 32), d16(3, 2, 16), d24(3, 2, 24);
    SetPixel(d32.dc, 0, 0, RGB(255, 0, 0));
    SetPixel(d32.dc, 1, 0, RGB(0x83, 0x85, 0x87));
    SetPixel(d32.dc, 2, 1, RGB(1, 2, 3));
    ASSERT_EQ(BitBlt(d16.dc, 0, 0, 3, 2, d32.dc, 0, 0, SRCCOPY), TRUE);
    ASSERT_EQ(BitBlt(d24.dc, 0, 0, 3, 2, d32.dc, 0, 0, SRCCOPY), TRUE);
    qv::win::BitmapBits b16;
    ASSERT_TRUE(qv::win::bitmapBits(d16.bitmap, &b16));
    // Pure red packed as 5-6-5 is 31 << 11 = 0xF800.
    EXPECT_EQ(static_cast<std::uint16_t*>(b16.bits)[0], 0xF800);
    // Worked example: 0x83>>3 = 16, 0x85>>2 = 33 and 0x87>>3 = 16, so the packed value is 0x8000 |
    // 0x420 | 0x10 = 0x8430.
    EXPECT_EQ(static_cast<std::uint16_t*>(b16.bits)[1], (0x83 >> 3) << 11 | (0x85 >> 2) << 5 | 0x87 >> 3);
    EXPECT_EQ(GetPixel(d24.dc, 2, 1), RGB(1, 2, 3));
    // Reading back expands the 5-bit red value 31 to 255.
    EXPECT_EQ(GetPixel(d16.dc, 0, 0), RGB(255, 0, 0));
    // Negative origins and oversized blocks are cut, never written outside.
    Dib small(2, 2, 32);
    // Destination (-1,-1) shifts the source, so small's (0,0) receives d32's (1,1), which was
    // never set and stays black.
    EXPECT_EQ(BitBlt(small.dc, -1, -1, 100, 100, d32.dc, 0, 0, SRCCOPY), TRUE);
    EXPECT_EQ(GetPixel(small.dc, 0, 0), RGB(0, 0, 0));  // from (1, 1)
    EXPECT_EQ(GetPixel(small.dc, 1, 0), RGB(1, 2, 3));  // from (2, 1)
    EXPECT_EQ(GetPixel(small.dc, 5, 5), CLR_INVALID);
}

TEST(Gdi, DesktopDepthIsASetting) {
    for (int bpp : {16, 24, 32}) {
        qv::win::setDesktopFormat(bpp);
        HDC screen = GetDC(nullptr);
        EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), bpp);
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP bm = CreateCompatibleBitmap(mem, 2, 2);
        qv::win::BitmapBits bits;
        ASSERT_TRUE(qv::win::bitmapBits(bm, &bits));
        EXPECT_EQ(bits.bitsPerPixel, bpp);
        DeleteObject(bm);
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
    }
    // Leaves the depth at 32 for the tests that follow.
    qv::win::setDesktopFormat(32);
}

TEST(Gdi, DrawTextMeasuresAndWraps) {
    guiApp();
    Dib d(200, 100, 32);
    HFONT font = CreateFontA(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "");
    HGDIOBJ old = SelectObject(d.dc, font);
    RECT one{0, 0, 0, 0}, two{0, 0, 0, 0};
    EXPECT_GT(DrawTextA(d.dc, "word", -1, &one, DT_CALCRECT | DT_SINGLELINE), 0);
    DrawTextA(d.dc, "word word", -1, &two, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_GT(two.right, one.right);
    EXPECT_EQ(two.bottom, one.bottom);
    RECT wrapped{0, 0, one.right + 4, 0};
    DrawTextA(d.dc, "word word", -1, &wrapped, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GE(wrapped.bottom, 2 * one.bottom - 2);  // two lines
    EXPECT_LE(wrapped.right, one.right + 4);
    // Drawing writes the text colour, and only inside the rectangle.
    SetTextColor(d.dc, RGB(0, 0, 255));
    SetBkMode(d.dc, TRANSPARENT);
    // With antialiasing off, every drawn pixel is exactly the text colour and there are no blended
    // edge pixels.
    qv::win::setTextAntialiasing(d.dc, false);
    RECT r{10, 10, 60, 40};
    DrawTextA(d.dc, "Wx", -1, &r, DT_LEFT);
    int inside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const COLORREF c = GetPixel(d.dc, x, y);
            // Pixels still 0 are untouched background.
            if (c == 0) continue;
            EXPECT_EQ(c, RGB(0, 0, 255));
            EXPECT_TRUE(x >= 10 && x < 60 && y >= 10 && y < 40);
            ++inside;
        }
    // Requires some ink to have been drawn, so the bounds checks cannot pass vacuously.
    EXPECT_GT(inside, 10);
    SelectObject(d.dc, old);
    DeleteObject(font);
}

}  // namespace
