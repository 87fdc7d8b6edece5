#pragma once
// GDI objects behind the handles, shared by the GDI source files.
#include "win/gdi.h"

#include <QFont>

#include <cstdint>
#include <memory>
#include <vector>

namespace qv::win::gdi {

struct Bitmap {
    int width = 0;
    int height = 0;
    int bpp = 32;
    int stride = 0;
    std::uint8_t* bits = nullptr;
    std::vector<std::uint8_t> own;  // empty when the pixels belong to someone else
    int selections = 0;             // device contexts that hold it
    bool stock = false;

    std::uint8_t* row(int y) const { return bits + std::size_t(y) * std::size_t(stride); }
    // 0x00RRGGBB of a pixel inside the bitmap.
    std::uint32_t get(int x, int y) const;
    void set(int x, int y, std::uint32_t rgb);
};

struct Font {
    QFont font;
    bool stock = false;
};

struct Dc {
    bool display = false;
    bool ownsBitmap = false;  // made by createMemoryDC: DeleteDC also deletes the bitmap
    HBITMAP bitmapHandle = nullptr;
    std::shared_ptr<Bitmap> bitmap;
    HFONT fontHandle = nullptr;
    std::shared_ptr<Font> font;
    COLORREF textColor = 0;
    int bkMode = OPAQUE;
    bool textAntialiasing = true;
    int compatibleBpp = 32;  // the format of bitmaps made compatible with it
};

std::shared_ptr<Dc> findDc(HDC hdc);
std::shared_ptr<Bitmap> findBitmap(HBITMAP bitmap);
std::shared_ptr<Font> findFont(HFONT font);
HFONT addFont(std::shared_ptr<Font> font);
HFONT stockFont();

// Bytes per row of a DIB: padded to 4 bytes. 0 when the size is out of range.
std::size_t dibStride(int width, int bpp);
// Largest width or height of any bitmap; keeps every size computation far from overflow.
constexpr int kMaxDimension = 32768;
constexpr std::size_t kMaxPixels = std::size_t(1) << 28;

HBITMAP makeDib(int width, int height, int bpp, void** bits);

}  // namespace qv::win::gdi
