#pragma once
// The GDI subset over Qt Gui: display and memory device contexts, bitmaps and DIB sections (16, 24 and
// 32 bits per pixel), fonts and text. Handles are ids in a registry of live objects, never pointers:
// a stale or made-up handle makes a call fail instead of crashing, and handles are never reused.
// Text arguments are GB2312 bytes. Objects are meant for one thread at a time.
#include "win/types.h"

#include <cstddef>
#include <cstdint>

class QFont;
class QImage;

struct HDC__;
using HDC = HDC__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HFONT__;
using HFONT = HFONT__*;
using HGDIOBJ = void*;

// GetDeviceCaps indices.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;

// GetCurrentObject types.
constexpr UINT OBJ_FONT = 6;
constexpr UINT OBJ_BITMAP = 7;

// GetClipBox results.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// DrawText formats.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;

// Font weights and qualities of CreateFontA.
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD NONANTIALIASED_QUALITY = 3;
constexpr DWORD ANTIALIASED_QUALITY = 4;
constexpr DWORD GB2312_CHARSET = 134;

// hwnd null: the display. Any window gives the display too (windows are Qt's to draw).
QV_WIN_API HDC GetDC(HWND hwnd);
QV_WIN_API int ReleaseDC(HWND hwnd, HDC hdc);
// A memory device context in the format of `hdc` (null: the display) with a 1 x 1 stock bitmap selected.
QV_WIN_API HDC CreateCompatibleDC(HDC hdc);
QV_WIN_API BOOL DeleteDC(HDC hdc);
QV_WIN_API HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// A bitmap whose pixels the caller reaches through *bits: rows top to bottom, each padded to a multiple
// of 4 bytes; bitsPerPixel 16 (RGB565), 24 (blue, green, red) or 32 (0x00RRGGBB).
QV_WIN_API HBITMAP CreateDIBSection(HDC hdc, int width, int height, int bitsPerPixel, void** bits);
// Selecting a bitmap that is already selected into another device context fails (null).
QV_WIN_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
QV_WIN_API HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
// Fails for a stock object and for a bitmap still selected into a device context.
QV_WIN_API BOOL DeleteObject(HGDIOBJ object);
QV_WIN_API int GetClipBox(HDC hdc, RECT* box);
QV_WIN_API int GetDeviceCaps(HDC hdc, int index);
// SRCCOPY only; converts between the two bitmaps' formats; the block is cut to both bitmaps.
QV_WIN_API BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
QV_WIN_API COLORREF GetPixel(HDC hdc, int x, int y);
QV_WIN_API COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour);
QV_WIN_API int SetBkMode(HDC hdc, int mode);
QV_WIN_API COLORREF SetTextColor(HDC hdc, COLORREF colour);
// count -1: up to the terminating zero. Returns the text's height, 0 on failure.
QV_WIN_API int DrawTextA(HDC hdc, const char* text, int count, RECT* rect, UINT format);
// height < 0: character height in pixels; > 0: cell height; 0: the default size. faceName is GB2312.
QV_WIN_API HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                             DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                             DWORD quality, DWORD pitchAndFamily, const char* faceName);

namespace qv::win {

// The display's pixel format. A setting (default 32 bits, 0x00RRGGBB), so code that checks the
// desktop depth can be tried at 16 and 24 bits; masks 0 mean the usual ones for the depth.
struct PixelFormat {
    int bitsPerPixel = 32;
    DWORD redMask = 0x00FF0000;
    DWORD greenMask = 0x0000FF00;
    DWORD blueMask = 0x000000FF;
};
QV_WIN_API void setDesktopFormat(int bitsPerPixel, DWORD redMask = 0, DWORD greenMask = 0, DWORD blueMask = 0);
QV_WIN_API PixelFormat desktopFormat();
// The display's size in pixels (default 1920 x 1080, or the screens' size when larger).
QV_WIN_API void setDesktopSize(int width, int height);
QV_WIN_API SIZE desktopSize();

struct BitmapBits {
    void* bits = nullptr;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int stride = 0;  // bytes per row
};
QV_WIN_API bool bitmapBits(HBITMAP bitmap, BitmapBits* out);

// A memory device context over pixels that someone else owns (a DirectDraw surface); DeleteDC frees
// the device context and its bitmap but not the pixels. bitsPerPixel 16, 24 or 32; null on failure.
QV_WIN_API HDC createMemoryDC(void* bits, int width, int height, int stride, int bitsPerPixel);
// Text drawn through `hdc` without antialiasing (for colour-keyed pictures, where a fringe of
// blended pixels would never match the key).
QV_WIN_API void setTextAntialiasing(HDC hdc, bool on);

// Qt pictures and fonts as GDI objects, and back.
QV_WIN_API HBITMAP bitmapFromImage(const QImage& image);  // a 32-bit DIB section
QV_WIN_API QImage imageOfBitmap(HBITMAP bitmap);          // a copy, Format_RGB32
QV_WIN_API QImage imageOfDC(HDC hdc);                     // the selected bitmap
QV_WIN_API HFONT fontFromQFont(const QFont& font);

// Windows bitmap files: uncompressed 1, 4, 8, 16, 24 and 32 bits and bit fields, rows either way up,
// and run-length 8 and 4 bits. The result is a 32-bit DIB section; null for anything else or for a
// damaged file. The loader reads no more than the file holds.
QV_WIN_API HBITMAP decodeBitmapFile(const std::uint8_t* data, std::size_t size);
QV_WIN_API HBITMAP loadBitmapFile(const char* gb2312Path);

}  // namespace qv::win
