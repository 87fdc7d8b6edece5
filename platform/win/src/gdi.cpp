#include "gdi_internal.h"

#include "win/gdi.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <variant>

namespace qv::win::gdi {
namespace {

using Object = std::variant<std::shared_ptr<Dc>, std::shared_ptr<Bitmap>, std::shared_ptr<Font>>;

class Registry {
public:
    static Registry& instance() {
        static Registry* r = new Registry;  // outlives static destructors that may still free objects
        return *r;
    }

    std::uintptr_t add(Object o) {
        std::lock_guard lk(m);
        const std::uintptr_t id = next;
        next += 4;
        objects.emplace(id, std::move(o));
        return id;
    }

    template <class T>
    std::shared_ptr<T> find(const void* handle) {
        std::lock_guard lk(m);
        auto it = objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == objects.end()) return nullptr;
        auto* p = std::get_if<std::shared_ptr<T>>(&it->second);
        return p ? *p : nullptr;
    }

    bool erase(const void* handle) {
        std::lock_guard lk(m);
        return objects.erase(reinterpret_cast<std::uintptr_t>(handle)) > 0;
    }

    std::mutex m;
    std::unordered_map<std::uintptr_t, Object> objects;
    std::uintptr_t next = 0x6D0000;
};

struct Desktop {
    std::mutex m;
    PixelFormat format;
    int width = 0;
    int height = 0;
};

Desktop& desktop() {
    static Desktop d;
    return d;
}

HBITMAP stockBitmap() {
    static HBITMAP h = [] {
        auto b = std::make_shared<Bitmap>();
        b->width = b->height = 1;
        b->bpp = 32;
        b->stride = 4;
        b->own.assign(4, 0);
        b->bits = b->own.data();
        b->stock = true;
        return reinterpret_cast<HBITMAP>(Registry::instance().add(b));
    }();
    return h;
}

HDC addDc(std::shared_ptr<Dc> dc) {
    if (!dc->bitmapHandle) {
        dc->bitmapHandle = stockBitmap();
        dc->bitmap = findBitmap(dc->bitmapHandle);
    }
    dc->bitmap->selections++;
    if (!dc->fontHandle) {
        dc->fontHandle = stockFont();
        dc->font = findFont(dc->fontHandle);
    }
    return reinterpret_cast<HDC>(Registry::instance().add(std::move(dc)));
}

std::uint32_t expand565(std::uint16_t p) {
    const std::uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

std::uint16_t pack565(std::uint32_t rgb) {
    return std::uint16_t(((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x001F));
}

}  // namespace

std::uint32_t Bitmap::get(int x, int y) const {
    const std::uint8_t* p = row(y);
    switch (bpp) {
    case 16: {
        std::uint16_t v;
        std::memcpy(&v, p + 2 * std::size_t(x), 2);
        return expand565(v);
    }
    case 24: p += 3 * std::size_t(x); return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
    default: {
        std::uint32_t v;
        std::memcpy(&v, p + 4 * std::size_t(x), 4);
        return v & 0x00FFFFFF;
    }
    }
}

void Bitmap::set(int x, int y, std::uint32_t rgb) {
    std::uint8_t* p = row(y);
    switch (bpp) {
    case 16: {
        const std::uint16_t v = pack565(rgb);
        std::memcpy(p + 2 * std::size_t(x), &v, 2);
        break;
    }
    case 24:
        p += 3 * std::size_t(x);
        p[0] = std::uint8_t(rgb);
        p[1] = std::uint8_t(rgb >> 8);
        p[2] = std::uint8_t(rgb >> 16);
        break;
    default: {
        const std::uint32_t v = rgb & 0x00FFFFFF;
        std::memcpy(p + 4 * std::size_t(x), &v, 4);
        break;
    }
    }
}

std::shared_ptr<Dc> findDc(HDC hdc) { return Registry::instance().find<Dc>(hdc); }
std::shared_ptr<Bitmap> findBitmap(HBITMAP b) { return Registry::instance().find<Bitmap>(b); }
std::shared_ptr<Font> findFont(HFONT f) { return Registry::instance().find<Font>(f); }

HFONT addFont(std::shared_ptr<Font> font) { return reinterpret_cast<HFONT>(Registry::instance().add(std::move(font))); }

HFONT stockFont() {
    static HFONT h = [] {
        auto f = std::make_shared<Font>();
        f->font.setPixelSize(12);
        f->stock = true;
        return addFont(f);
    }();
    return h;
}

std::size_t dibStride(int width, int bpp) {
    if (width <= 0 || width > kMaxDimension || (bpp != 16 && bpp != 24 && bpp != 32)) return 0;
    return (std::size_t(width) * std::size_t(bpp / 8) + 3) & ~std::size_t(3);
}

HBITMAP makeDib(int width, int height, int bpp, void** bits) {
    if (bits) *bits = nullptr;
    const std::size_t stride = dibStride(width, bpp);
    if (stride == 0 || height <= 0 || height > kMaxDimension || std::size_t(width) * std::size_t(height) > kMaxPixels)
        return nullptr;
    auto b = std::make_shared<Bitmap>();
    try {
        b->own.assign(stride * std::size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    b->width = width;
    b->height = height;
    b->bpp = bpp;
    b->stride = int(stride);
    b->bits = b->own.data();
    if (bits) *bits = b->bits;
    return reinterpret_cast<HBITMAP>(Registry::instance().add(b));
}

}  // namespace qv::win::gdi

using namespace qv::win::gdi;

HDC GetDC(HWND) {
    auto dc = std::make_shared<Dc>();
    dc->display = true;
    dc->compatibleBpp = qv::win::desktopFormat().bitsPerPixel;
    return addDc(dc);
}

int ReleaseDC(HWND, HDC hdc) {
    auto dc = findDc(hdc);
    if (!dc || !dc->display) return 0;
    DeleteDC(hdc);
    return 1;
}

HDC CreateCompatibleDC(HDC hdc) {
    auto dc = std::make_shared<Dc>();
    if (hdc) {
        auto src = findDc(hdc);
        if (!src) return nullptr;
        dc->compatibleBpp = src->display || src->bitmap->stock ? src->compatibleBpp : src->bitmap->bpp;
    } else {
        dc->compatibleBpp = qv::win::desktopFormat().bitsPerPixel;
    }
    if (dc->compatibleBpp != 16 && dc->compatibleBpp != 24) dc->compatibleBpp = 32;
    return addDc(dc);
}

BOOL DeleteDC(HDC hdc) {
    auto dc = findDc(hdc);
    if (!dc || !Registry::instance().erase(hdc)) return FALSE;
    dc->bitmap->selections--;
    if (dc->ownsBitmap) DeleteObject(dc->bitmapHandle);
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    auto dc = findDc(hdc);
    if (!dc) return nullptr;
    int bpp = dc->display || dc->bitmap->stock ? dc->compatibleBpp : dc->bitmap->bpp;
    return makeDib(width, height, bpp, nullptr);
}

HBITMAP CreateDIBSection(HDC, int width, int height, int bitsPerPixel, void** bits) {
    return makeDib(width, height, bitsPerPixel, bits);
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    auto dc = findDc(hdc);
    if (!dc) return nullptr;
    if (auto b = findBitmap(static_cast<HBITMAP>(object))) {
        if (dc->display || dc->ownsBitmap) return nullptr;
        if (b.get() == dc->bitmap.get()) return object;
        if (!b->stock && b->selections > 0) return nullptr;
        HGDIOBJ previous = dc->bitmapHandle;
        dc->bitmap->selections--;
        dc->bitmap = b;
        dc->bitmapHandle = static_cast<HBITMAP>(object);
        b->selections++;
        return previous;
    }
    if (auto f = findFont(static_cast<HFONT>(object))) {
        HGDIOBJ previous = dc->fontHandle;
        dc->font = f;
        dc->fontHandle = static_cast<HFONT>(object);
        return previous;
    }
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    auto dc = findDc(hdc);
    if (!dc) return nullptr;
    if (type == OBJ_BITMAP) return dc->bitmapHandle;
    if (type == OBJ_FONT) return dc->fontHandle;
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
    if (auto b = findBitmap(static_cast<HBITMAP>(object))) {
        if (b->stock || b->selections > 0) return FALSE;
        return Registry::instance().erase(object) ? TRUE : FALSE;
    }
    if (auto f = findFont(static_cast<HFONT>(object))) {
        if (f->stock) return FALSE;
        // A font still selected somewhere stays alive through the device context's reference.
        return Registry::instance().erase(object) ? TRUE : FALSE;
    }
    return FALSE;
}

int GetClipBox(HDC hdc, RECT* box) {
    auto dc = findDc(hdc);
    if (!dc || !box) return 0;
    if (dc->display) {
        const SIZE s = qv::win::desktopSize();
        *box = RECT{0, 0, s.cx, s.cy};
    } else {
        *box = RECT{0, 0, dc->bitmap->width, dc->bitmap->height};
    }
    return box->right > 0 && box->bottom > 0 ? SIMPLEREGION : NULLREGION;
}

int GetDeviceCaps(HDC hdc, int index) {
    auto dc = findDc(hdc);
    if (!dc) return 0;
    const SIZE s = dc->display ? qv::win::desktopSize() : SIZE{dc->bitmap->width, dc->bitmap->height};
    switch (index) {
    case BITSPIXEL: return dc->display ? qv::win::desktopFormat().bitsPerPixel : dc->bitmap->bpp;
    case HORZRES: return s.cx;
    case VERTRES: return s.cy;
    default: return 0;
    }
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    auto d = findDc(dst);
    auto s = findDc(src);
    if (!d || !s || rop != SRCCOPY || width < 0 || height < 0) return FALSE;
    if (d->display || s->display) return TRUE;  // the screen is Qt's: nothing to read or write here
    const Bitmap& db = *d->bitmap;
    const Bitmap& sb = *s->bitmap;
    // Cut the block to both bitmaps, in 64-bit arithmetic so no caller's value can overflow.
    std::int64_t x0 = x, y0 = y, sx = srcX, sy = srcY, w = width, h = height;
    auto cut = [&](std::int64_t& a, std::int64_t& b, std::int64_t& len) {
        if (a < 0) {
            b -= a;
            len += a;
            a = 0;
        }
        if (b < 0) {
            a -= b;
            len += b;
            b = 0;
        }
    };
    cut(x0, sx, w);
    cut(y0, sy, h);
    w = std::min({w, std::int64_t(db.width) - x0, std::int64_t(sb.width) - sx});
    h = std::min({h, std::int64_t(db.height) - y0, std::int64_t(sb.height) - sy});
    if (w <= 0 || h <= 0) return TRUE;
    const bool same = d->bitmap.get() == s->bitmap.get();
    if (db.bpp == 32 && sb.bpp == 32) {
        // Colour only: a 32-bit pixel of a bitmap is 0x00RRGGBB, whatever the source kept in its top byte.
        for (std::int64_t r = 0; r < h; ++r) {
            const std::int64_t row = same && y0 > sy ? h - 1 - r : r;
            auto* dp = reinterpret_cast<std::uint32_t*>(db.row(int(y0 + row))) + x0;
            const auto* sp = reinterpret_cast<const std::uint32_t*>(sb.row(int(sy + row))) + sx;
            if (same && x0 > sx)
                for (std::int64_t c = w - 1; c >= 0; --c) dp[c] = sp[c] & 0x00FFFFFF;
            else
                for (std::int64_t c = 0; c < w; ++c) dp[c] = sp[c] & 0x00FFFFFF;
        }
        return TRUE;
    }
    if (db.bpp == sb.bpp) {
        const std::size_t bytes = std::size_t(w) * std::size_t(db.bpp / 8);
        const std::size_t dOff = std::size_t(x0) * std::size_t(db.bpp / 8);
        const std::size_t sOff = std::size_t(sx) * std::size_t(sb.bpp / 8);
        if (same && y0 > sy) {
            for (std::int64_t r = h - 1; r >= 0; --r)
                std::memmove(db.row(int(y0 + r)) + dOff, sb.row(int(sy + r)) + sOff, bytes);
        } else {
            for (std::int64_t r = 0; r < h; ++r)
                std::memmove(db.row(int(y0 + r)) + dOff, sb.row(int(sy + r)) + sOff, bytes);
        }
        return TRUE;
    }
    for (std::int64_t r = 0; r < h; ++r)
        for (std::int64_t c = 0; c < w; ++c) d->bitmap->set(int(x0 + c), int(y0 + r), sb.get(int(sx + c), int(sy + r)));
    return TRUE;
}

static std::uint32_t toRgb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

COLORREF GetPixel(HDC hdc, int x, int y) {
    auto dc = findDc(hdc);
    if (!dc || dc->display || x < 0 || y < 0 || x >= dc->bitmap->width || y >= dc->bitmap->height) return CLR_INVALID;
    return toRgb(dc->bitmap->get(x, y));  // the swap is its own inverse
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
    auto dc = findDc(hdc);
    if (!dc || dc->display || x < 0 || y < 0 || x >= dc->bitmap->width || y >= dc->bitmap->height) return CLR_INVALID;
    dc->bitmap->set(x, y, toRgb(colour));
    return toRgb(dc->bitmap->get(x, y));
}

int SetBkMode(HDC hdc, int mode) {
    auto dc = findDc(hdc);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(dc->bkMode, mode);
}

COLORREF SetTextColor(HDC hdc, COLORREF colour) {
    auto dc = findDc(hdc);
    if (!dc) return CLR_INVALID;
    return std::exchange(dc->textColor, colour & 0x00FFFFFF);
}

namespace qv::win {

void setDesktopFormat(int bitsPerPixel, DWORD redMask, DWORD greenMask, DWORD blueMask) {
    PixelFormat f;
    f.bitsPerPixel = bitsPerPixel;
    if (redMask == 0 && greenMask == 0 && blueMask == 0) {
        if (bitsPerPixel == 16) {
            redMask = 0xF800;
            greenMask = 0x07E0;
            blueMask = 0x001F;
        } else if (bitsPerPixel == 24 || bitsPerPixel == 32) {
            redMask = 0x00FF0000;
            greenMask = 0x0000FF00;
            blueMask = 0x000000FF;
        }
    }
    f.redMask = redMask;
    f.greenMask = greenMask;
    f.blueMask = blueMask;
    std::lock_guard lk(desktop().m);
    desktop().format = f;
}

PixelFormat desktopFormat() {
    std::lock_guard lk(desktop().m);
    return desktop().format;
}

void setDesktopSize(int width, int height) {
    std::lock_guard lk(desktop().m);
    desktop().width = std::clamp(width, 1, gdi::kMaxDimension);
    desktop().height = std::clamp(height, 1, gdi::kMaxDimension);
}

SIZE desktopSize() {
    {
        std::lock_guard lk(desktop().m);
        if (desktop().width > 0) return SIZE{desktop().width, desktop().height};
    }
    LONG w = 1920, h = 1080;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            const QRect g = s->virtualGeometry();
            w = std::max<LONG>(w, std::min(g.right() + 1, gdi::kMaxDimension));
            h = std::max<LONG>(h, std::min(g.bottom() + 1, gdi::kMaxDimension));
        }
    }
    return SIZE{w, h};
}

bool bitmapBits(HBITMAP bitmap, BitmapBits* out) {
    auto b = findBitmap(bitmap);
    if (!b || !out) return false;
    *out = BitmapBits{b->bits, b->width, b->height, b->bpp, b->stride};
    return true;
}

HDC createMemoryDC(void* bits, int width, int height, int stride, int bitsPerPixel) {
    const std::size_t minStride = gdi::dibStride(width, bitsPerPixel);
    if (!bits || minStride == 0 || height <= 0 || height > gdi::kMaxDimension || stride <= 0 ||
        std::size_t(stride) < std::size_t(width) * std::size_t(bitsPerPixel / 8))
        return nullptr;
    auto b = std::make_shared<Bitmap>();
    b->width = width;
    b->height = height;
    b->bpp = bitsPerPixel;
    b->stride = stride;
    b->bits = static_cast<std::uint8_t*>(bits);
    auto dc = std::make_shared<Dc>();
    dc->ownsBitmap = true;
    dc->compatibleBpp = bitsPerPixel;
    dc->bitmapHandle = reinterpret_cast<HBITMAP>(gdi::Registry::instance().add(b));
    dc->bitmap = b;
    return gdi::addDc(dc);
}

void setTextAntialiasing(HDC hdc, bool on) {
    if (auto dc = findDc(hdc)) dc->textAntialiasing = on;
}

HBITMAP bitmapFromImage(const QImage& image) {
    if (image.isNull()) return nullptr;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    void* bits = nullptr;
    HBITMAP h = gdi::makeDib(rgb.width(), rgb.height(), 32, &bits);
    if (!h) return nullptr;
    auto b = findBitmap(h);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* s = reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y));
        auto* d = reinterpret_cast<std::uint32_t*>(b->row(y));
        for (int x = 0; x < rgb.width(); ++x) d[x] = s[x] & 0x00FFFFFF;
    }
    return h;
}

QImage imageOfBitmap(HBITMAP bitmap) {
    auto b = findBitmap(bitmap);
    if (!b) return {};
    QImage img(b->width, b->height, QImage::Format_RGB32);
    for (int y = 0; y < b->height; ++y) {
        auto* d = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < b->width; ++x) d[x] = 0xFF000000u | b->get(x, y);
    }
    return img;
}

QImage imageOfDC(HDC hdc) {
    auto dc = findDc(hdc);
    if (!dc || dc->display) return {};
    return imageOfBitmap(dc->bitmapHandle);
}

}  // namespace qv::win
