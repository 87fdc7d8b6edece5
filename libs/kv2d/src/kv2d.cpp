// The drawing instance, surfaces, colour packing and keys.
#include "internal.h"

#include "win/window.h"

#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace kv2d {
namespace {

// Handles are ids that are never reused, so a released handle can never name a later instance.
struct Registry {
    // Guards both the map and the id counter; every lookup, insert and erase in this file takes
    // it.
    std::mutex m;
    // Owns each created instance; the key is the integer value of the handle given to the caller.
    std::unordered_map<std::uintptr_t, std::unique_ptr<Instance>> instances;
    // Each created instance takes the current value as its handle and advances it by 16.
    std::uintptr_t next = 0x4B320010;

    // Never destroyed, in the library's own storage; once the last instance is released it holds no
    // memory, so unloading the library leaves nothing behind.
    static Registry& get() {
        alignas(Registry) static unsigned char storage[sizeof(Registry)];
        // Placement new into a static buffer means no destructor is registered for exit, so a
        // release made during static teardown still finds a usable registry.
        static Registry* r = new (storage) Registry;
        return *r;
    }
};

// Releases the surfaces and clipper before the DirectDraw object that made them, then nulls every
// pointer, so a second call does nothing. Used both on a half-built instance when creation fails
// and on a whole one at release.
void releaseParts(Instance& in) {
    if (in.backBuffer) in.backBuffer->Release();
    if (in.clipper) in.clipper->Release();
    if (in.primary) in.primary->Release();
    if (in.directDraw) in.directDraw->Release();
    in.backBuffer = in.primary = nullptr;
    in.clipper = nullptr;
    in.directDraw = nullptr;
}

// The entry of a live instance, or end(); the caller holds the lock.
auto liveEntry(Registry& r, HKVDRAW handle) {
    const auto it = r.instances.find(reinterpret_cast<std::uintptr_t>(handle));
    // An entry whose size field does not hold kReadySignature counts as absent, so a half-released
    // instance is never handed out.
    return it != r.instances.end() && it->second->size == kReadySignature ? it : r.instances.end();
}

}  // namespace

// The lock is held only for the lookup; the returned pointer is used by callers after it is
// dropped.
Instance* findInstance(HKVDRAW handle) {
    auto& r = Registry::get();
    std::lock_guard lk(r.m);
    const auto it = liveEntry(r, handle);
    return it == r.instances.end() ? nullptr : it->second.get();
}

// Gives 16 only for 5-6-5 masks and 32 for any 32-bit format; a 5-5-5 16-bit surface, a 24-bit one
// or an unreadable format gives 0, which callers treat as unsupported.
int depthOf(IDirectDrawSurface7* s) {
    DDPIXELFORMAT f;
    if (s->GetPixelFormat(&f) != DD_OK) return 0;
    if (f.dwRGBBitCount == 16)
        return f.dwRBitMask == 0xF800 && f.dwGBitMask == 0x07E0 && f.dwBBitMask == 0x001F ? 16 : 0;
    return f.dwRGBBitCount == 32 ? 32 : 0;
}

// Reports the low end of the source-blit key; on failure *key is left untouched and false tells
// the caller there is no key.
bool keyOf(IDirectDrawSurface7* s, std::uint32_t* key) {
    DDCOLORKEY k;
    if (s->GetColorKey(DDCKEY_SRCBLT, &k) != DD_OK) return false;
    *key = k.dwColorSpaceLowValue;
    return true;
}

SurfaceMaker::SurfaceMaker(IDirectDrawSurface7* s) {
    void* dd = nullptr;
    // hr_ keeps the first failing call; desc_ is only filled once the DirectDraw interface was
    // obtained.
    if ((hr_ = s->GetDDInterface(&dd)) != DD_OK) return;
    dd_ = static_cast<IDirectDraw7*>(dd);
    hr_ = s->GetSurfaceDesc(&desc_);
}

// The new surface takes the pixel format of the surface given to the constructor, at any requested
// size, in system memory.
HRESULT SurfaceMaker::create(DWORD width, DWORD height, IDirectDrawSurface7** out) {
    DDSURFACEDESC2 d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.dwWidth = width;
    d.dwHeight = height;
    d.ddpfPixelFormat = desc_.ddpfPixelFormat;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    return dd_->CreateSurface(&d, out, nullptr);
}

}  // namespace kv2d

using namespace kv2d;

HKVDRAW kv_2D_CreateInstance(HWND window, int width, int height, int bitsPerPixel, BOOL fullScreen) {
    try {
        if (!IsWindow(window)) {
            setLastResult(KV2D_E_WINDOW);
            return nullptr;
        }
        int depth = bitsPerPixel;
        // A windowed instance draws onto the desktop, so the desktop's current depth decides and
        // bitsPerPixel is ignored; full screen sets bitsPerPixel as the mode.
        if (!fullScreen) {
            HDC screen = GetDC(nullptr);
            depth = GetDeviceCaps(screen, BITSPIXEL);
            ReleaseDC(nullptr, screen);
        }
        if (depth != 16 && depth != 32) {
            setLastResult(KV2D_E_MODE);
            return nullptr;
        }
        auto in = std::unique_ptr<Instance>(new (std::nothrow) Instance);
        if (!in) {
            setLastResult(E_OUTOFMEMORY);
            return nullptr;
        }
        in->window = window;
        // Releases whatever parts exist so far; the Instance itself is deleted by the unique_ptr
        // when the function returns.
        auto fail = [&](HRESULT hr) -> HKVDRAW {
            releaseParts(*in);
            setLastResult(hr);
            return nullptr;
        };
        HRESULT hr = DirectDrawCreateEx(nullptr, &in->directDraw);
        setLastResult(hr);
        if (hr != DD_OK) return fail(hr);
        if (!fullScreen) {
            // In a window the clipper is tied to the window, so blits to the primary surface stay
            // inside it.
            if ((hr = in->directDraw->SetCooperativeLevel(window, DDSCL_NORMAL)) != DD_OK) return fail(hr);
            if ((hr = in->directDraw->CreateClipper(0, &in->clipper, nullptr)) != DD_OK) return fail(hr);
            if ((hr = in->clipper->SetHWnd(0, window)) != DD_OK) return fail(hr);
        } else {
            if ((hr = in->directDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN)) != DD_OK)
                return fail(hr);
            if ((hr = in->directDraw->SetDisplayMode(DWORD(width), DWORD(height), DWORD(bitsPerPixel), 0, 0)) != DD_OK)
                return fail(hr);
        }
        DDSURFACEDESC2 pd;
        pd.dwFlags = DDSD_CAPS;
        pd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        if ((hr = in->directDraw->CreateSurface(&pd, &in->primary, nullptr)) != DD_OK) return fail(hr);
        // Only the windowed path made a clipper; full screen draws to the whole display.
        if (in->clipper) in->primary->SetClipper(in->clipper);
        DDSURFACEDESC2 bd;
        // No pixel format is given, so the back buffer takes the display's format, the same as the
        // primary.
        bd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        bd.dwWidth = DWORD(width);
        bd.dwHeight = DWORD(height);
        bd.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        if (width <= 0 || height <= 0) return fail(DDERR_INVALIDPARAMS);
        if ((hr = in->directDraw->CreateSurface(&bd, &in->backBuffer, nullptr)) != DD_OK) return fail(hr);
        // Depth is read back from the primary rather than taken from the request: a 16-bit 5-5-5
        // mode passes the 16-or-32 check above, but depthOf gives 0 and creation fails with
        // KV2D_E_MODE.
        in->bitsPerPixel = depthOf(in->primary);
        if (in->bitsPerPixel == 0) return fail(KV2D_E_MODE);
        setLastResult(DD_OK);
        // The signature is set only once every part exists; liveEntry accepts only instances
        // carrying it.
        in->size = kReadySignature;
        auto& r = Registry::get();
        std::lock_guard lk(r.m);
        // The handle is this id, not the Instance's address, so a stale handle finds no entry
        // instead of freed memory.
        const std::uintptr_t id = r.next;
        r.next += 16;
        r.instances.emplace(id, std::move(in));
        return reinterpret_cast<HKVDRAW>(id);
    } catch (...) {
        setLastResult(KV2D_E_FAULT);
        return nullptr;
    }
}

HRESULT kv_2D_Release(HKVDRAW instance) {
    // The instance is taken out of the map under the lock and its DirectDraw objects are released
    // after the lock is dropped, so other lookups do not wait on them; the Instance is deleted
    // when in leaves scope.
    std::unique_ptr<Instance> in;
    {
        auto& r = Registry::get();
        std::lock_guard lk(r.m);
        const auto it = liveEntry(r, instance);
        if (it == r.instances.end()) return KV2D_E_INSTANCE;
        // Clearing the signature first means the instance no longer counts as live even for code
        // still holding its pointer.
        it->second->size = 0;
        in = std::move(it->second);
        r.instances.erase(it);
        // erase keeps the bucket array; swapping with an empty map frees it once no instance is
        // left.
        if (r.instances.empty()) decltype(r.instances)().swap(r.instances);
    }
    return guarded([&] {
        releaseParts(*in);
        return HRESULT(0);
    });
}

HRESULT kv_2D_GetDrawInfo(HKVDRAW instance, DrawInfo* out) {
    Instance* in = findInstance(instance);
    if (!in) return KV2D_E_INSTANCE;
    // The handle is checked before out, so a bad handle reports KV2D_E_INSTANCE even when out is
    // null too.
    if (!out) return KV2D_E_FAULT;
    *out = *in;
    return 0;
}

HRESULT kv_2D_CreateSurface(HKVDRAW instance, int width, int height, IDirectDrawSurface7** out) {
    Instance* in = findInstance(instance);
    if (!in) return KV2D_E_INSTANCE;
    if (!out) return KV2D_E_FAULT;
    return guarded([&] {
        *out = nullptr;
        HRESULT hr = DDERR_INVALIDPARAMS;
        if (width > 0 && height > 0) {
            DDSURFACEDESC2 d;
            d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
            d.dwWidth = DWORD(width);
            d.dwHeight = DWORD(height);
            // Without a pixel format the surface takes the display's format, matching the back
            // buffer.
            d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
            hr = in->directDraw->CreateSurface(&d, out, nullptr);
        }
        setLastResult(hr);
        return hr;
    });
}

HRESULT kv_2D_DeleteSurface(IDirectDrawSurface7** inOut) {
    if (!inOut) return KV2D_E_FAULT;
    // A null surface is a successful no-op.
    if (!*inOut) return 0;
    if (!live(*inOut)) return KV2D_E_FAULT;
    return guarded([&] {
        (*inOut)->Release();
        *inOut = nullptr;
        return HRESULT(0);
    });
}

HRESULT kv_2D_DuplicateSurface(IDirectDrawSurface7* src, BOOL copyPixels, BOOL copyKey, IDirectDrawSurface7** out) {
    if (!live(src)) return KV2D_E_INSTANCE;  // the fault of querying the source
    if (!out) return KV2D_E_FAULT;
    return guarded([&] {
        // Takes the DirectDraw object, size and pixel format from the source, so the copy matches
        // it.
        SurfaceMaker maker(src);
        HRESULT hr = maker.result();
        if (hr != DD_OK) return hr;
        if ((hr = maker.create(maker.desc().dwWidth, maker.desc().dwHeight, out)) != DD_OK) {
            *out = nullptr;
            return hr;
        }
        auto undo = [&](HRESULT failure) {
            (*out)->Release();
            *out = nullptr;
            return failure;
        };
        // NOCOLORKEY copies every pixel, keyed ones included; when copyPixels is false the new
        // surface keeps whatever contents it was created with.
        if (copyPixels && (hr = (*out)->BltFast(0, 0, src, nullptr, DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT)) != DD_OK)
            return undo(hr);
        DDCOLORKEY key;
        // A source with no key fails GetColorKey and the copy simply gets none; only a failing
        // SetColorKey is an error.
        if (copyKey && src->GetColorKey(DDCKEY_SRCBLT, &key) == DD_OK &&
            (hr = (*out)->SetColorKey(DDCKEY_SRCBLT, &key)) != DD_OK)
            return undo(hr);
        return HRESULT(0);
    });
}

DWORD kv_2D_MaskColor(IDirectDrawSurface7* surface, COLORREF c) {
    if (!live(surface)) return 0;
    try {
        // COLORREF holds red in the low byte, green next and blue in the third; the top byte is
        // ignored.
        const DWORD r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
        DWORD packed;
        switch (depthOf(surface)) {
        // Keeps the top 5, 6 and 5 bits: RGB(255,128,0) gives 31<<11 | 32<<5 | 0 = 0xFC00, and
        // RGB(4,0,0) gives 0, which the line below turns into 1.
        case 16: packed = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3); break;
        case 32: packed = (r << 16) | (g << 8) | b; break;
        // Any depth other than 16 or 32 gives 0, the same value as black.
        default: return 0;
        }
        // Only black packs to 0, so a near-black drawing colour never matches a black key.
        return packed == 0 && c != 0 ? 1 : packed;
    } catch (...) {
        return 0;
    }
}

HRESULT kv_2D_SetColorKey(IDirectDrawSurface7* surface, const COLORREF* key) {
    if (!live(surface)) return KV2D_E_FAULT;
    return guarded([&] {
        // A null key removes the surface's source key.
        if (!key) return surface->SetColorKey(DDCKEY_SRCBLT, nullptr);
        DDCOLORKEY k;
        // Low and high are equal, so exactly one packed value is transparent; going through
        // MaskColor means only black becomes key 0.
        k.dwColorSpaceLowValue = k.dwColorSpaceHighValue = kv_2D_MaskColor(surface, *key);
        return surface->SetColorKey(DDCKEY_SRCBLT, &k);
    });
}
