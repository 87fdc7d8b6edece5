// Fills, clipped blits and the pixel operations.
//
// Surface rectangles here are the blitter's: (0, 0, width, height), right column and bottom row
// outside, so a blit of a whole surface copies all of it. Rectangles that callers hand to
// kv_2D_GraySurface and kv_2D_AlphaFill include their right column and bottom row.
#include "internal.h"

#include "pixops.h"

#include <algorithm>

using namespace kv2d;
using qv::ddraw::intersect;

namespace {

LONG clampLong(std::int64_t v) { return LONG(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

HRESULT sizeOf(IDirectDrawSurface7* s, RECT* r) {
    DDSURFACEDESC2 d;
    const HRESULT hr = s->GetSurfaceDesc(&d);
    if (hr == DD_OK) *r = RECT{0, 0, LONG(d.dwWidth), LONG(d.dwHeight)};
    return hr;
}

// A caller's inclusive rectangle (null: the whole surface) cut to the surface, as a blitter rectangle;
// false when nothing is left.
bool inclusiveToBlitter(const RECT* rect, const RECT& surface, RECT* out) {
    RECT r = surface;
    if (rect) {
        r.left = std::max<LONG>(rect->left, 0);
        r.top = std::max<LONG>(rect->top, 0);
        r.right = std::min<std::int64_t>(std::int64_t(rect->right) + 1, surface.right);
        r.bottom = std::min<std::int64_t>(std::int64_t(rect->bottom) + 1, surface.bottom);
    }
    *out = r;
    return r.left < r.right && r.top < r.bottom;
}

// Runs rows(locked, width, height) on the part of `surface` under a caller's inclusive rectangle,
// locked for the call; nothing when no part is left.
template <class F>
HRESULT onInclusiveRect(IDirectDrawSurface7* surface, RECT* rect, F&& rows) {
    RECT whole, r;
    const HRESULT hr = sizeOf(surface, &whole);
    if (hr != DD_OK) return hr;
    if (!inclusiveToBlitter(rect, whole, &r)) return HRESULT(0);
    Locked l(surface, &r);
    if (l.result() != DD_OK) return l.result();
    rows(l, std::size_t(r.right - r.left), r.bottom - r.top);
    return HRESULT(0);
}

// The body of an export that works on the pixels of one surface: f(depth) once the surface is known
// live and of a depth the pixel routines handle (16 or 32).
template <class F>
HRESULT onPixels(IDirectDrawSurface7* surface, F&& f) {
    if (!live(surface)) return KV2D_E_FAULT;
    return guarded([&] {
        const int depth = depthOf(surface);
        return depth == 0 ? KV2D_E_MODE : HRESULT(f(depth));
    });
}

}  // namespace

HRESULT kv_2D_Fill(IDirectDrawSurface7* surface, RECT* rect, COLORREF colour) {
    if (!live(surface)) return KV2D_E_FAULT;
    return guarded([&] {
        DDBLTFX fx;
        fx.dwFillColor = kv_2D_MaskColor(surface, colour);
        return surface->Blt(rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_DONOTWAIT, &fx);
    });
}

HRESULT kv_2D_Draw(IDirectDrawSurface7* surface, int x, int y, HDC hdc) {
    if (!live(surface)) return KV2D_E_FAULT;
    return guarded([&] {
        RECT box;
        if (GetClipBox(hdc, &box) == 0) return KV2D_E_FAULT;
        HDC target = nullptr;
        const HRESULT hr = surface->GetDC(&target);
        if (hr != DD_OK) return hr;
        BitBlt(target, x, y, box.right, box.bottom, hdc, 0, 0, SRCCOPY);
        surface->ReleaseDC(target);
        return HRESULT(0);
    });
}

HRESULT kv_2D_IntersectRect(IDirectDrawSurface7* dst, int x, int y, RECT* dstClip, IDirectDrawSurface7* src,
                            RECT* srcClip, RECT* outDst, RECT* outSrc) {
    if (!live(dst) || !live(src) || !outDst || !outSrc) return KV2D_E_FAULT;
    return guarded([&] {
        RECT d, s;
        HRESULT hr = sizeOf(dst, &d);
        if (hr != DD_OK) return hr;
        if ((hr = sizeOf(src, &s)) != DD_OK) return hr;
        if (dstClip) d = intersect(d, *dstClip);
        if (srcClip) s = intersect(s, *srcClip);
        // The source's origin lands on (x, y); a source clip only chooses which part of it is drawn, so
        // the source rectangle stays in the source's own coordinates.
        const RECT placed{clampLong(std::int64_t(s.left) + x), clampLong(std::int64_t(s.top) + y),
                          clampLong(std::int64_t(s.right) + x), clampLong(std::int64_t(s.bottom) + y)};
        const RECT r = intersect(d, placed);
        *outDst = r;
        *outSrc = r.right > r.left ? RECT{clampLong(std::int64_t(r.left) - x), clampLong(std::int64_t(r.top) - y),
                                          clampLong(std::int64_t(r.right) - x), clampLong(std::int64_t(r.bottom) - y)}
                                   : RECT{};
        return HRESULT(0);
    });
}

HRESULT kv_2D_IntersectBlt(IDirectDrawSurface7* dst, int x, int y, RECT* dstClip, IDirectDrawSurface7* src,
                           RECT* srcClip, BOOL keyed) {
    RECT d, s;
    const HRESULT hr = kv_2D_IntersectRect(dst, x, y, dstClip, src, srcClip, &d, &s);
    if (hr != 0) return hr;
    return dst->Blt(&d, src, &s, DDBLT_WAIT | (keyed ? DDBLT_KEYSRC : 0), nullptr);
}

HRESULT kv_2D_AlphaDraw(IDirectDrawSurface7* dst, IDirectDrawSurface7* src, int x, int y, unsigned alpha,
                        BOOL keyFill) {
    if (!live(dst) || !live(src)) return KV2D_E_FAULT;
    return guarded([&] {
        alpha = std::min(alpha, 256u);
        const int depth = depthOf(dst);
        if (depth == 0 || depthOf(src) != depth) return KV2D_E_MODE;
        RECT d, s;
        HRESULT hr = kv_2D_IntersectRect(dst, x, y, nullptr, src, nullptr, &d, &s);
        if (hr != 0) return hr;
        if (d.right <= d.left || d.bottom <= d.top) return HRESULT(0);
        px::Keys k;
        k.hasSrc = keyOf(src, &k.src);
        k.hasDst = keyOf(dst, &k.dst);
        k.keyFill = keyFill != 0;
        Locked dl(dst, &d);
        if (dl.result() != DD_OK) return dl.result();
        Locked sl(src, &s);
        if (sl.result() != DD_OK) return sl.result();
        const std::size_t n = std::size_t(d.right - d.left);
        const px::Ops& ops = px::ops();
        for (int row = 0; row < d.bottom - d.top; ++row) {
            if (depth == 32)
                ops.alphaDraw32(reinterpret_cast<std::uint32_t*>(dl.row(row)),
                                reinterpret_cast<const std::uint32_t*>(sl.row(row)), n, alpha, k);
            else
                ops.alphaDraw16(reinterpret_cast<std::uint16_t*>(dl.row(row)),
                                reinterpret_cast<const std::uint16_t*>(sl.row(row)), n, alpha, k);
        }
        return HRESULT(0);
    });
}

HRESULT kv_2D_AlphaFill(IDirectDrawSurface7* surface, COLORREF colour, RECT* rect, unsigned alpha) {
    return onPixels(surface, [&](int depth) {
        alpha = std::min(alpha, 256u);
        if (alpha == 256) return HRESULT(0);
        std::uint32_t key = 0;
        const bool hasKey = keyOf(surface, &key);
        if (alpha == 0 && !hasKey) return kv_2D_Fill(surface, rect, colour);
        const std::uint32_t c = kv_2D_MaskColor(surface, colour);
        return onInclusiveRect(surface, rect, [&](const Locked& l, std::size_t n, int h) {
            const px::Ops& ops = px::ops();
            for (int row = 0; row < h; ++row) {
                if (depth == 32)
                    ops.alphaFill32(reinterpret_cast<std::uint32_t*>(l.row(row)), n, c, alpha, hasKey, key);
                else
                    ops.alphaFill16(reinterpret_cast<std::uint16_t*>(l.row(row)), n, std::uint16_t(c), alpha, hasKey,
                                    std::uint16_t(key));
            }
        });
    });
}

HRESULT kv_2D_GraySurface(IDirectDrawSurface7* surface, RECT* rect, int level) {
    return onPixels(surface, [&](int depth) {
        level = std::clamp(level, -255, 255);
        std::uint32_t key = 0;
        const bool hasKey = keyOf(surface, &key);
        return onInclusiveRect(surface, rect, [&](const Locked& l, std::size_t n, int h) {
            const px::Ops& ops = px::ops();
            for (int row = 0; row < h; ++row) {
                if (depth == 32)
                    ops.gray32(reinterpret_cast<std::uint32_t*>(l.row(row)), n, level, hasKey, key);
                else
                    ops.gray16(reinterpret_cast<std::uint16_t*>(l.row(row)), n, level, hasKey, std::uint16_t(key));
            }
        });
    });
}

HRESULT kv_2D_DrawFrame(IDirectDrawSurface7* surface, COLORREF colour) {
    return onPixels(surface, [&](int depth) {
        const std::uint32_t c = kv_2D_MaskColor(surface, colour);
        std::uint32_t key = 0;
        if (!keyOf(surface, &key) || key == c) return HRESULT(0);
        return onInclusiveRect(surface, nullptr, [&](const Locked& l, std::size_t w, int h) {
            if (depth == 32)
                px::drawFrame32(l.bits(), l.pitch(), int(w), h, key, c);
            else
                px::drawFrame16(l.bits(), l.pitch(), int(w), h, std::uint16_t(key), std::uint16_t(c));
        });
    });
}
