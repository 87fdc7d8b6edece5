// Run-length images, grids of tiles and colour-space conversion.
#include "internal.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_set>

namespace kv2d {

// Walks runs the way decodeRleInto does, so a list it accepts can be decoded without null checks:
// each row takes runs until its width is filled, and a null run or a non-positive count fails.
// With width 4, runs of 3 and 3 fill a row; the overflow is not carried to the next row, and runs
// after the last row are ignored.
bool validRle(const RleImage* image) {
    if (!image || image->width <= 0 || image->height <= 0) return false;
    const RleRun* run = image->first;
    for (int y = 0; y < image->height; ++y) {
        std::int64_t filled = 0;
        while (filled < image->width) {
            if (!run || run->count <= 0) return false;
            filled += run->count;
            run = run->next;
        }
    }
    return true;
}

// The image must have passed validRle; rows are written as 32-bit pixels, pitch bytes apart.
void decodeRleInto(const RleImage* image, std::uint8_t* pixels, std::size_t pitch) {
    const RleRun* run = image->first;
    for (int y = 0; y < image->height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(pixels + pitch * std::size_t(y));
        int x = 0;
        while (x < image->width) {
            // A run that reaches past the row's end stops there.
            const int n = int(std::min<std::int64_t>(run->count, image->width - x));
            std::fill_n(row + x, n, run->pixel);
            x += n;
            run = run->next;
        }
    }
}

}  // namespace kv2d

using namespace kv2d;

namespace {

void freeRuns(RleRun* run) {
    // Lists made elsewhere may loop back on themselves: free every run once.
    std::unordered_set<RleRun*> seen;
    while (run && seen.insert(run).second) {
        RleRun* next = run->next;
        delete run;
        run = next;
    }
}

}  // namespace

// Only 32-bit surfaces are encoded; each row is split into maximal runs of equal pixels that never
// cross a row, so a row A A B gives runs of 2 A and 1 B.
RleImage* kv_2D_EncodeRLE(IDirectDrawSurface7* surface) {
    if (!live(surface)) {
        setLastResult(KV2D_E_FAULT);
        return nullptr;
    }
    RleImage* image = nullptr;
    try {
        if (depthOf(surface) != 32) {
            setLastResult(KV2D_E_MODE);
            return nullptr;
        }
        DDSURFACEDESC2 d;
        HRESULT hr = surface->GetSurfaceDesc(&d);
        if (hr != DD_OK) {
            setLastResult(hr);
            return nullptr;
        }
        Locked l(surface, nullptr);
        if (l.result() != DD_OK) {
            setLastResult(l.result());
            return nullptr;
        }
        image = new (std::nothrow) RleImage{int(d.dwWidth), int(d.dwHeight), nullptr};
        if (!image) {
            setLastResult(E_OUTOFMEMORY);
            return nullptr;
        }
        // tail points at the link to fill next, so runs are appended in order without walking the
        // list.
        RleRun** tail = &image->first;
        for (int y = 0; y < image->height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(l.row(y));
            int x = 0;
            while (x < image->width) {
                int n = 1;
                while (x + n < image->width && row[x + n] == row[x]) ++n;
                auto* run = new (std::nothrow) RleRun{n, row[x], nullptr};
                if (!run) {
                    // Frees the image with the runs linked so far.
                    kv_2D_DeleteRLE(image);
                    setLastResult(E_OUTOFMEMORY);
                    return nullptr;
                }
                *tail = run;
                tail = &run->next;
                x += n;
            }
        }
        return image;
    } catch (...) {
        kv_2D_DeleteRLE(image);
        setLastResult(KV2D_E_FAULT);
        return nullptr;
    }
}

HRESULT kv_2D_DeleteRLE(RleImage* image) {
    if (!image) return 0;
    try {
        // Run freeing is shielded so the image itself is still deleted even if it throws.
        freeRuns(image->first);
    } catch (...) {
    }
    delete image;
    // Every call returns 0, null images included.
    return 0;
}

HRESULT kv_2D_DecodeRLE(HKVDRAW instance, const RleImage* image, IDirectDrawSurface7** out) {
    Instance* in = findInstance(instance);
    if (!in) return KV2D_E_INSTANCE;
    // Decoding writes 32-bit pixels, so the instance's display must be 32-bit; the new surface
    // takes the display's format.
    if (in->bitsPerPixel != 32) return KV2D_E_MODE;
    if (!out) return KV2D_E_FAULT;
    return guarded([&] {
        // The image is checked before any surface is made, so a bad image leaves nothing to clean
        // up.
        if (!validRle(image)) return E_INVALIDARG;
        HRESULT hr = kv_2D_CreateSurface(instance, image->width, image->height, out);
        if (hr != 0) return hr;
        {
            Locked l(*out, nullptr);
            hr = l.result();
            if (hr == DD_OK) decodeRleInto(image, l.bits(), l.pitch());
        }
        // A failed lock deletes the new surface, so the caller gets null on every failure.
        if (hr != DD_OK) {
            kv_2D_DeleteSurface(out);
            *out = nullptr;
        }
        return hr;
    });
}

HRESULT kv_2D_GridSurface(IDirectDrawSurface7* surface, int columns, int rows, IDirectDrawSurface7** out) {
    if (!live(surface)) return KV2D_E_FAULT;
    return guarded([&] {
        SurfaceMaker maker(surface);
        HRESULT hr = maker.result();
        if (hr != DD_OK) return hr;
        // Non-positive counts succeed with nothing written, after the surface description has been
        // read.
        if (columns <= 0 || rows <= 0) return HRESULT(0);
        if (!out) return KV2D_E_FAULT;
        // Tile sizes are truncated: 100 pixels in 3 columns gives 33-pixel tiles, and the last
        // pixel column is not copied into any tile.
        const LONG tw = LONG(maker.desc().dwWidth) / columns, th = LONG(maker.desc().dwHeight) / rows;
        std::size_t index = 0;
        for (int i = 0; i < columns; ++i) {
            for (int j = 0; j < rows; ++j) {
                IDirectDrawSurface7* tile = nullptr;
                if ((hr = maker.create(DWORD(tw), DWORD(th), &tile)) != DD_OK) return hr;
                RECT from{i * tw, j * th, (i + 1) * tw, (j + 1) * th};
                tile->Blt(nullptr, surface, &from, DDBLT_WAIT, nullptr);
                // Tiles fill out column by column, tile (i, j) at i*rows + j, so out needs
                // columns*rows slots.
                out[index++] = tile;
            }
        }
        return HRESULT(0);
    });
}

void kv_2D_RGB2HLS(double out[3], int r, int g, int b) {
    if (!out) return;
    // Channels are masked to a byte and scaled to 0..1.
    const double R = (r & 0xFF) * 0.00392156862745098, G = (g & 0xFF) * 0.00392156862745098,
                 B = (b & 0xFF) * 0.00392156862745098;
    const double mx = std::max({R, G, B}), mn = std::min({R, G, B});
    const double l = (mx + mn) / 2;
    // A grey has no hue or saturation: both are reported as 0 with its lightness.
    if (std::fabs(mx - mn) < 0.000001) {
        out[0] = 0;
        out[1] = 0;
        out[2] = l;
        return;
    }
    const double s = l <= 0.5 ? (mx - mn) / (mx + mn) : (mx - mn) / (2 - mx - mn);
    double h;
    // Hue in degrees: pure red (255,0,0) gives 0 with saturation 1 and lightness 0.5; pure blue
    // gives 4*60 = 240.
    if (R == mx)
        h = (G - B) / (mx - mn);
    else if (G == mx)
        h = 2 + (B - R) / (mx - mn);
    else
        h = 4 + (R - G) / (mx - mn);
    h *= 60;
    if (h < 0) h += 360;
    out[0] = h;
    out[1] = s;
    out[2] = l;
}

namespace {

double channel(double m1, double m2, double x) {
    // One wrap brings the caller's hue ± 120 back into 0..360 for hues within 0..360.
    if (x > 360) x -= 360;
    if (x < 0) x += 360;
    // Ramps from m1 to m2 over 0..60 degrees, stays at m2 up to 180, ramps back down to m1 by 240
    // and stays at m1 after that.
    if (x < 60) return m1 + (m2 - m1) * x * 0.016666666666666666;
    if (x < 180) return m2;
    if (x < 240) return m1 + (m2 - m1) * (240 - x) * 0.016666666666666666;
    return m1;
}

// Out-of-range inputs could give values outside a byte: they are held to 0..255.
BYTE toByte(double v) {
    // Rounds up, so 0.5 gives ceil(127.5) = 128; NaN fails the c > 0 test and gives 0.
    const double c = std::ceil(255 * v);
    if (!(c > 0)) return 0;
    return c >= 255 ? 255 : BYTE(c);
}

}  // namespace

void kv_2D_HLS2RGB(double hue, double saturation, double lightness, BYTE* r, BYTE* g, BYTE* b) {
    BYTE rr, gg, bb;
    // Zero saturation is a grey with every channel set from lightness alone.
    if (saturation == 0) {
        rr = gg = bb = toByte(lightness);
    } else {
        const double m2 =
            lightness < 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
        const double m1 = 2 * lightness - m2;
        // Hue 0, saturation 1, lightness 0.5 gives m2 = 1 and m1 = 0, so red is 255 and green and
        // blue are 0, the inverse of RGB2HLS for pure red.
        rr = toByte(channel(m1, m2, hue + 120));
        gg = toByte(channel(m1, m2, hue));
        bb = toByte(channel(m1, m2, hue - 120));
    }
    // Each output pointer is optional; a null one is skipped.
    if (r) *r = rr;
    if (g) *g = gg;
    if (b) *b = bb;
}
