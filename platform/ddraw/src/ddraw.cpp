/*
 * Implements a DirectDraw-style API of clippers, a DirectDraw object and surfaces, all over
 * zero-filled system-memory pixel buffers. DirectDrawCreateEx creates the object. CreateSurface
 * sizes and aligns a surface's storage and may bind a primary to a window view. Lock, GetDC and
 * Blt write pixels and then call shown() so the view is told. present() links a source surface to
 * a primary without copying it, and settle() copies that source in before anyone touches the
 * primary's pixels. Every object is entered in a process-wide registry at creation and removed
 * when its reference count reaches zero, so handles passed in can be checked with isLive.
 */
#include "ddraw/ddraw.h"

#include "presenting.h"
#include "primary_view.h"
#include "win/window.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <unordered_set>

namespace {

// Live objects of this library, so that handles coming from outside can be checked before use. The
// check runs on every blit, so each thread remembers a few pointers it found live, valid until the
// next object goes away.
struct Live {
    // The mutex guards the set. removals is also read without the mutex so that per-thread caches
    // can tell when any object has gone.
    std::mutex m;
    std::unordered_set<const void*> objects;
    // Bumped by every remove(); a change tells each thread's cache that a pointer it remembers may
    // have been freed and reused.
    std::atomic<std::uint64_t> removals{0};

    // Never destroyed (objects may still go away while the process exits), and kept in the library's
    // own storage: once the last object is gone it holds no memory, so unloading the library with the
    // game that loaded it leaves nothing behind.
    static Live& instance() {
        alignas(Live) static unsigned char storage[sizeof(Live)];
        static Live* l = new (storage) Live;
        return *l;
    }
    void add(const void* p) {
        std::lock_guard lk(m);
        objects.insert(p);
    }
    void remove(const void* p) {
        std::lock_guard lk(m);
        objects.erase(p);
        // Erasing alone keeps the bucket array; swapping with an empty set frees it, which is what
        // lets the emptied registry hold no memory.
        if (objects.empty()) std::unordered_set<const void*>().swap(objects);
        // Counted after the erase and with release order, so a thread that sees the new count with
        // acquire also sees the erased set.
        removals.fetch_add(1, std::memory_order_release);
    }
    bool has(const void* p) {
        struct Cache {
            // Starting at all ones means a fresh cache does not match the counter's first values,
            // so its first lookup goes to the set.
            std::uint64_t generation = ~std::uint64_t(0);
            const void* seen[4] = {};
            unsigned next = 0;
        };
        thread_local Cache cache;
        const std::uint64_t now = removals.load(std::memory_order_acquire);
        // On a hit no mutex is taken. On a generation change the whole cache is cleared, because
        // any pointer in it may now belong to a freed object.
        if (cache.generation == now) {
            for (const void* q : cache.seen)
                if (q == p) return true;
        } else {
            cache = Cache{};
            cache.generation = now;
        }
        bool live;
        {
            std::lock_guard lk(m);
            live = objects.count(p) > 0;
        }
        // Only live pointers are cached, in a ring of four: the fifth distinct live pointer
        // overwrites seen[0].
        if (live) {
            cache.seen[cache.next] = p;
            cache.next = (cache.next + 1) % 4;
        }
        return live;
    }
};

// Limits on a surface side (16384) and on one surface's pixel bytes (1 GiB).
constexpr int kMaxSide = 16384;
constexpr std::size_t kMaxBytes = std::size_t(1) << 30;

DDPIXELFORMAT rgbFormat(DWORD bpp, DWORD r, DWORD g, DWORD b) {
    DDPIXELFORMAT f;
    f.dwFlags = DDPF_RGB;
    f.dwRGBBitCount = bpp;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    return f;
}

// 16 bpp is given 5-6-5 masks and 8 bpp no masks. Any other depth gets 8-8-8 masks, so 24 and 32
// share them.
DDPIXELFORMAT standardFormat(DWORD bpp) {
    if (bpp == 16) return rgbFormat(16, 0xF800, 0x07E0, 0x001F);
    if (bpp == 8) return rgbFormat(8, 0, 0, 0);
    return rgbFormat(bpp, 0x00FF0000, 0x0000FF00, 0x000000FF);
}

// Empty rectangles (left == right) pass. Edges may reach w and h because right and bottom are
// exclusive.
bool validRect(const RECT& r, int w, int h) {
    return r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom && r.right <= w && r.bottom <= h;
}

// Holds the blit locks of up to two surfaces; nested locks of the calling thread are allowed.
struct BlitLocks {
    IDirectDrawSurface7* a = nullptr;
    IDirectDrawSurface7* b = nullptr;
};

}  // namespace

// ---- clipper ---------------------------------------------------------------------------------

ULONG IDirectDrawClipper::AddRef() { return ++refs_; }

// The object leaves the registry before it is deleted, so a later isLive on this pointer is false.
ULONG IDirectDrawClipper::Release() {
    const ULONG left = --refs_;
    if (left == 0) {
        Live::instance().remove(this);
        delete this;
    }
    return left;
}

HRESULT IDirectDrawClipper::SetHWnd(DWORD, HWND hwnd) {
    // A null window is accepted and detaches the clipper.
    if (hwnd && !IsWindow(hwnd)) return DDERR_INVALIDPARAMS;
    hwnd_ = hwnd;
    return DD_OK;
}

HRESULT IDirectDrawClipper::GetHWnd(HWND* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = hwnd_;
    return DD_OK;
}

// ---- DirectDraw object ---------------------------------------------------------------------

HRESULT DirectDrawCreateEx(void* driver, IDirectDraw7** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // Only the default driver (null) is accepted; *out is already null for this failure.
    if (driver) return DDERR_INVALIDPARAMS;
    auto* dd = new (std::nothrow) IDirectDraw7;
    if (!dd) return DDERR_OUTOFMEMORY;
    // The desktop format is read once here and becomes the display format until SetDisplayMode is
    // called.
    const qv::win::PixelFormat f = qv::win::desktopFormat();
    dd->desktop_ = rgbFormat(DWORD(f.bitsPerPixel), f.redMask, f.greenMask, f.blueMask);
    Live::instance().add(dd);
    *out = dd;
    return DD_OK;
}

ULONG IDirectDraw7::AddRef() { return ++refs_; }

ULONG IDirectDraw7::Release() {
    const ULONG left = --refs_;
    if (left == 0) {
        Live::instance().remove(this);
        delete this;
    }
    return left;
}

// Exclusive and fullscreen must be given together, and exclusive cannot be combined with normal.
// For example, DDSCL_EXCLUSIVE alone fails. Exclusive needs a real window; non-exclusive may pass
// a null one.
HRESULT IDirectDraw7::SetCooperativeLevel(HWND hwnd, DWORD flags) {
    const bool exclusive = flags & DDSCL_EXCLUSIVE;
    if (exclusive != bool(flags & DDSCL_FULLSCREEN) || (exclusive && (flags & DDSCL_NORMAL)))
        return DDERR_INVALIDPARAMS;
    if ((exclusive || hwnd) && !IsWindow(hwnd)) return DDERR_INVALIDPARAMS;
    hwnd_ = hwnd;
    level_ = flags;
    return DD_OK;
}

// No real mode switch happens: the mode is only recorded. From then on it sets displayFormat() and
// the size of new primaries. Refresh rate and flags are ignored.
HRESULT IDirectDraw7::SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD, DWORD) {
    if (!(level_ & DDSCL_EXCLUSIVE)) return DDERR_NOCOOPERATIVELEVELSET;
    if (width == 0 || height == 0 || width > DWORD(kMaxSide) || height > DWORD(kMaxSide) ||
        (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
        return DDERR_INVALIDMODE;
    modeSet_ = true;
    modeWidth_ = width;
    modeHeight_ = height;
    modeBpp_ = bpp;
    return DD_OK;
}

DDPIXELFORMAT IDirectDraw7::displayFormat() const { return modeSet_ ? standardFormat(modeBpp_) : desktop_; }

HRESULT IDirectDraw7::GetDisplayMode(DDSURFACEDESC2* desc) {
    if (!desc) return DDERR_INVALIDPARAMS;
    *desc = DDSURFACEDESC2{};
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    if (modeSet_) {
        desc->dwWidth = modeWidth_;
        desc->dwHeight = modeHeight_;
    } else {
        const SIZE s = qv::win::desktopSize();
        desc->dwWidth = DWORD(s.cx);
        desc->dwHeight = DWORD(s.cy);
    }
    desc->ddpfPixelFormat = displayFormat();
    return DD_OK;
}

// Checks the description, works out size and format, allocates aligned storage, then fills in the
// surface and registers it. Every failure leaves *out null.
HRESULT IDirectDraw7::CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** out, void*) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!desc || !(desc->dwFlags & DDSD_CAPS)) return DDERR_INVALIDPARAMS;
    const bool primary = desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE;
    int w, h;
    DDPIXELFORMAT format = displayFormat();
    if (primary) {
        // A primary needs SetCooperativeLevel first. Its size comes from the display mode, and any
        // width and height in desc are ignored.
        if (level_ == 0) return DDERR_NOCOOPERATIVELEVELSET;
        DDSURFACEDESC2 mode;
        GetDisplayMode(&mode);
        w = int(mode.dwWidth);
        h = int(mode.dwHeight);
    } else {
        if (!(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
        if (desc->dwWidth == 0 || desc->dwHeight == 0 || desc->dwWidth > DWORD(kMaxSide) ||
            desc->dwHeight > DWORD(kMaxSide))
            return DDERR_INVALIDPARAMS;
        w = int(desc->dwWidth);
        h = int(desc->dwHeight);
        if (desc->dwFlags & DDSD_PIXELFORMAT) {
            // Only the bit count is checked; the masks are taken as given.
            format = desc->ddpfPixelFormat;
            const DWORD bpp = format.dwRGBBitCount;
            if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return DDERR_INVALIDPIXELFORMAT;
        }
    }
    const std::size_t bytesPerPixel = format.dwRGBBitCount / 8;
    // Zero here means a format below 8 bits per pixel, for example a desktop format of fewer bits.
    if (bytesPerPixel == 0) return DDERR_INVALIDPIXELFORMAT;
    // Rows start on 64-byte boundaries, so wide vector loads and stores never split a cache line (and
    // callers must honour the pitch rather than assume width x bytes per pixel).
    const std::size_t pitch = (std::size_t(w) * bytesPerPixel + 63) & ~std::size_t(63);
    // Example: 100 pixels at 3 bytes is 300 bytes, rounded up to a 320-byte pitch. 16384 x 16384
    // at 4 bytes is exactly 1 GiB and still passes.
    if (pitch * std::size_t(h) > kMaxBytes) return DDERR_OUTOFMEMORY;
    auto* s = new (std::nothrow) IDirectDrawSurface7;
    if (!s) return DDERR_OUTOFMEMORY;
    try {
        // Surfaces also start at different offsets within a page: a blit between two surfaces whose
        // rows lie a multiple of 4 KiB apart would have its loads wait on unrelated stores.
        static std::atomic<unsigned> serial{0};
        // Offsets run from 0 to 60 x 64 = 3840 bytes in 64-byte steps; the 62nd surface (serial
        // 61) is back to 0.
        const std::size_t stagger = 64 * std::size_t(serial.fetch_add(1, std::memory_order_relaxed) % 61);
        // The extra 63 bytes leave room to round the start up to 64; the stagger is added on top
        // of that.
        s->storage_.assign(pitch * std::size_t(h) + 63 + stagger, 0);
        const auto base = reinterpret_cast<std::uintptr_t>(s->storage_.data());
        // Rounds up to the next 64-byte boundary: a base ending at offset 10 moves 54 bytes, and
        // an aligned base moves 0.
        s->pixels_ = s->storage_.data() + ((64 - base % 64) % 64) + stagger;
    } catch (const std::bad_alloc&) {
        // This runs before owner_ is set and before AddRef, so the DirectDraw object's count is
        // left unchanged.
        delete s;
        return DDERR_OUTOFMEMORY;
    }
    s->owner_ = this;
    // Each surface holds a reference on its DirectDraw object, dropped last in its destructor.
    AddRef();
    s->width_ = w;
    s->height_ = h;
    s->pitch_ = int(pitch);
    s->format_ = format;
    s->caps_ = primary ? DDSCAPS_PRIMARYSURFACE : (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    if (desc->dwFlags & DDSD_CKSRCBLT) {
        s->hasKey_ = true;
        s->key_ = desc->ddckCKSrcBlt;
    }
    // The result is kept so that the destructor unbinds, and shown() notifies, only surfaces that
    // were bound.
    if (primary && hwnd_) s->shownInWindow_ = PrimaryView::bind(s, hwnd_, !modeSet_);
    Live::instance().add(s);
    *out = s;
    return DD_OK;
}

HRESULT IDirectDraw7::CreateClipper(DWORD, IDirectDrawClipper** out, void*) {
    if (!out) return DDERR_INVALIDPARAMS;
    auto* c = new (std::nothrow) IDirectDrawClipper;
    *out = c;
    if (!c) return DDERR_OUTOFMEMORY;
    Live::instance().add(c);
    return DD_OK;
}

// ---- surface -------------------------------------------------------------------------------

std::mutex& Presenting::mutex() {
    static std::mutex m;
    return m;
}

// presenting_ is a fast exit. A surface being shown on a primary settles that primary instead. For
// a primary, whatever is presented on it is taken off, copied into its pixels, and the reference
// held for it is released.
void IDirectDrawSurface7::settle() {
    if (!presenting_.load()) return;
    if (IDirectDrawSurface7* primary = Presenting::shownOn(this)) {
        primary->settle();
        return;
    }
    const Presenting::Shown s = Presenting::take(this);
    if (!s.src) return;
    Presenting::copyIn(this, s);
    s.src->Release();
}

IDirectDrawSurface7::~IDirectDrawSurface7() {
    // A shown surface holds a reference from its primary, so only a primary can go while presenting.
    if (IDirectDrawSurface7* src = Presenting::take(this).src) src->Release();
    if (shownInWindow_) PrimaryView::unbind(this);
    for (HDC dc : dcs_) DeleteDC(dc);
    if (clipper_) clipper_->Release();
    if (owner_) owner_->Release();
}

ULONG IDirectDrawSurface7::AddRef() { return ++refs_; }

ULONG IDirectDrawSurface7::Release() {
    const ULONG left = --refs_;
    if (left == 0) {
        Live::instance().remove(this);
        delete this;
    }
    return left;
}

// A per-surface lock that the same thread may take again. The owning thread only bumps the count.
// Others claim it by exchanging an empty id for their own; without wait they give up at once, and
// with wait they sleep counted as waiters.
bool IDirectDrawSurface7::acquire(bool wait) {
    const auto me = std::this_thread::get_id();
    // Only the owner itself can see its own id here.
    if (lockOwner_.load(std::memory_order_relaxed) == me) {
        ++lockCount_;
        return true;
    }
    std::thread::id none;
    if (!lockOwner_.compare_exchange_strong(none, me)) {
        if (!wait) return false;
        std::unique_lock lk(lockMutex_);
        ++lockWaiters_;
        // The releaser reads the waiters after freeing the lock and notifies under the mutex, so a
        // failed exchange here is always followed by a wake-up.
        for (none = {}; !lockOwner_.compare_exchange_strong(none, me); none = {}) lockFree_.wait(lk);
        --lockWaiters_;
    }
    // Only the first acquisition sets the count; nested ones increment it above.
    lockCount_ = 1;
    return true;
}

void IDirectDrawSurface7::releaseLock() {
    // Calls from a thread that does not own the lock do nothing, and a nested lock only drops its
    // count.
    if (lockOwner_.load(std::memory_order_relaxed) != std::this_thread::get_id() || --lockCount_ > 0) return;
    lockOwner_.store(std::thread::id());
    // The mutex and notify are skipped when nobody waits, which keeps the uncontended path free of
    // the mutex.
    if (lockWaiters_.load() > 0) {
        std::lock_guard lk(lockMutex_);
        lockFree_.notify_all();
    }
}

void IDirectDrawSurface7::shown() {
    if (shownInWindow_) PrimaryView::changed(this);
}

HRESULT IDirectDrawSurface7::GetSurfaceDesc(DDSURFACEDESC2* desc) {
    if (!desc) return DDERR_INVALIDPARAMS;
    *desc = DDSURFACEDESC2{};
    desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = DWORD(width_);
    desc->dwHeight = DWORD(height_);
    desc->lPitch = pitch_;
    desc->ddpfPixelFormat = format_;
    desc->ddsCaps.dwCaps = caps_;
    if (hasKey_) {
        desc->dwFlags |= DDSD_CKSRCBLT;
        desc->ddckCKSrcBlt = key_;
    }
    return DD_OK;
}

HRESULT IDirectDrawSurface7::GetPixelFormat(DDPIXELFORMAT* format) {
    if (!format) return DDERR_INVALIDPARAMS;
    *format = format_;
    return DD_OK;
}

// The interface comes back with a reference added, which the caller must Release.
HRESULT IDirectDrawSurface7::GetDDInterface(void** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    owner_->AddRef();
    *out = owner_;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::SetColorKey(DWORD flags, DDCOLORKEY* key) {
    // Only source colour keys are supported; a null key clears the key.
    if (!(flags & DDCKEY_SRCBLT)) return DDERR_UNSUPPORTED;
    if (!key) {
        hasKey_ = false;
        return DD_OK;
    }
    hasKey_ = true;
    key_ = *key;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::GetColorKey(DWORD flags, DDCOLORKEY* key) {
    if (!(flags & DDCKEY_SRCBLT) || !key) return DDERR_INVALIDPARAMS;
    if (!hasKey_) return DDERR_NOCOLORKEY;
    *key = key_;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::SetClipper(IDirectDrawClipper* clipper) {
    if (clipper && !qv::ddraw::isLive(clipper)) return DDERR_INVALIDOBJECT;
    // The new clipper is AddRef'd before the old one is released, so setting the same clipper
    // again cannot drop it to zero.
    if (clipper) clipper->AddRef();
    if (clipper_) clipper_->Release();
    clipper_ = clipper;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::GetClipper(IDirectDrawClipper** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = clipper_;
    // With no clipper, *out is set to null and an error is returned.
    if (!clipper_) return DDERR_INVALIDOBJECT;
    clipper_->AddRef();
    return DD_OK;
}

HRESULT IDirectDrawSurface7::Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, void*) {
    if (!desc) return DDERR_INVALIDPARAMS;
    // Presented content is copied in first so the caller sees what the primary shows.
    settle();
    RECT r{0, 0, width_, height_};
    if (rect) {
        if (!validRect(*rect, width_, height_)) return DDERR_INVALIDRECT;
        r = *rect;
    }
    if (!acquire(flags & DDLOCK_WAIT)) return DDERR_SURFACEBUSY;
    GetSurfaceDesc(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    // Example: a rectangle at left 10, top 2 with a 320-byte pitch and 3-byte pixels starts 2 x
    // 320 + 30 = 670 bytes into the surface.
    desc->lpSurface =
        pixels_ + std::size_t(r.top) * std::size_t(pitch_) + std::size_t(r.left) * (format_.dwRGBBitCount / 8);
    return DD_OK;
}

HRESULT IDirectDrawSurface7::Unlock(RECT*) {
    // Only the locking thread may unlock; the rectangle is ignored. The view is told even when a
    // nested lock is still held.
    if (lockOwner_.load(std::memory_order_relaxed) != std::this_thread::get_id()) return DDERR_NOTLOCKED;
    releaseLock();
    shown();
    return DD_OK;
}

HRESULT IDirectDrawSurface7::GetDC(HDC* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    settle();
    *out = nullptr;
    const DWORD bpp = format_.dwRGBBitCount;
    // Accepts 32 bpp, 24 bpp, and 16 bpp only with 5-6-5 red and green masks; 8 bpp is refused.
    if (!(bpp == 32 || bpp == 24 || (bpp == 16 && format_.dwRBitMask == 0xF800 && format_.dwGBitMask == 0x07E0)))
        return DDERR_CANTCREATEDC;
    HDC dc = qv::win::createMemoryDC(pixels_, width_, height_, pitch_, int(bpp));
    if (!dc) return DDERR_CANTCREATEDC;
    // Handed-out DCs are kept so ReleaseDC can check them and the destructor can delete any left
    // over.
    dcs_.push_back(dc);
    *out = dc;
    return DD_OK;
}

HRESULT IDirectDrawSurface7::ReleaseDC(HDC hdc) {
    auto it = std::find(dcs_.begin(), dcs_.end(), hdc);
    if (it == dcs_.end()) return DDERR_INVALIDPARAMS;
    dcs_.erase(it);
    DeleteDC(hdc);
    shown();
    return DD_OK;
}

// Turns the call into a Blt with the same size at (x, y). For example, x 10, y 5 with source
// 0,0,32,16 gives destination 10,5,42,21. Bounding x and y by kMaxSide keeps the LONG sums from
// overflowing.
HRESULT IDirectDrawSurface7::BltFast(DWORD x, DWORD y, IDirectDrawSurface7* src, RECT* srcRect, DWORD flags) {
    if (!src || !qv::ddraw::isLive(src)) return DDERR_INVALIDPARAMS;
    RECT s = srcRect ? *srcRect : RECT{0, 0, src->width_, src->height_};
    if (!validRect(s, src->width_, src->height_) || x > DWORD(kMaxSide) || y > DWORD(kMaxSide))
        return DDERR_INVALIDRECT;
    RECT d{LONG(x), LONG(y), LONG(x) + (s.right - s.left), LONG(y) + (s.bottom - s.top)};
    DWORD bltFlags = (flags & DDBLTFAST_SRCCOLORKEY) ? DDBLT_KEYSRC : 0;
    bltFlags |= (flags & DDBLTFAST_DONOTWAIT) ? DDBLT_DONOTWAIT : DDBLT_WAIT;
    // BltFast never clips: a rectangle outside the destination is an error even with a clipper.
    if (!validRect(d, width_, height_)) return DDERR_INVALIDRECT;
    // With the clipper cleared for the call, Blt checks the rectangle against the surface instead
    // of clipping it; the clipper is put back afterwards.
    IDirectDrawClipper* keep = clipper_;
    clipper_ = nullptr;
    const HRESULT hr = Blt(&d, src, &s, bltFlags, nullptr);
    clipper_ = keep;
    return hr;
}

struct SurfaceAccess {
    // Pixel (x, y) through the pitch, unchecked: callers pass coordinates inside the surface.
    static std::uint8_t* at(IDirectDrawSurface7* s, int x, int y) {
        return s->pixels_ + std::size_t(y) * std::size_t(s->pitch_) + std::size_t(x) * (s->format_.dwRGBBitCount / 8);
    }
};

namespace {

// Screen rectangle of a clipper's window, or the whole surface without one.
RECT clipRectOf(IDirectDrawClipper* clipper, int w, int h) {
    RECT r{0, 0, w, h};
    if (!clipper) return r;
    HWND hwnd = nullptr;
    clipper->GetHWnd(&hwnd);
    if (!hwnd) return r;
    // Qt's right() and bottom() are inclusive, hence the +1 below. Example: a window at (-10, 20)
    // of size 100 x 50 gives 0,20,90,70. A hidden or empty window yields an empty rectangle, so
    // nothing is drawn.
    const QRect g = PrimaryView::screenRectOf(hwnd);
    if (g.isEmpty()) return RECT{0, 0, 0, 0};
    r.left = std::max<LONG>(0, g.left());
    r.top = std::max<LONG>(0, g.top());
    r.right = std::min<LONG>(w, g.right() + 1);
    r.bottom = std::min<LONG>(h, g.bottom() + 1);
    return r;
}

// The colour is cut to the pixel width. 3-byte pixels get its low three bytes, lowest first.
void fillRow(std::uint8_t* p, int n, int bytes, DWORD colour) {
    switch (bytes) {
    case 4: std::fill_n(reinterpret_cast<std::uint32_t*>(p), n, std::uint32_t(colour)); break;
    case 2: std::fill_n(reinterpret_cast<std::uint16_t*>(p), n, std::uint16_t(colour)); break;
    case 1: std::memset(p, int(colour & 0xFF), std::size_t(n)); break;
    default:
        for (int i = 0; i < n; ++i, p += 3) {
            p[0] = std::uint8_t(colour);
            p[1] = std::uint8_t(colour >> 8);
            p[2] = std::uint8_t(colour >> 16);
        }
    }
}

// Reads in the same byte order that fillRow writes; memcpy allows unaligned pixels.
DWORD readPixel(const std::uint8_t* p, int bytes) {
    switch (bytes) {
    case 4: {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case 2: {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 1: return p[0];
    default: return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16;
    }
}

// 4- and 2-byte rows go to the vector helpers. Other widths compare each whole pixel to the key
// and skip matches.
void copyRowKeyed(std::uint8_t* d, const std::uint8_t* s, int n, int bytes, DWORD key) {
    if (bytes == 4) {
        qv::ddraw::keyedCopy32(reinterpret_cast<std::uint32_t*>(d), reinterpret_cast<const std::uint32_t*>(s),
                               std::size_t(n), key);
    } else if (bytes == 2) {
        qv::ddraw::keyedCopy16(reinterpret_cast<std::uint16_t*>(d), reinterpret_cast<const std::uint16_t*>(s),
                               std::size_t(n), std::uint16_t(key));
    } else {
        for (int i = 0; i < n; ++i, d += bytes, s += bytes)
            if (readPixel(s, bytes) != key) std::memcpy(d, s, std::size_t(bytes));
    }
}

}  // namespace

HRESULT Presenting::present(IDirectDrawSurface7* primary, const RECT& dst, IDirectDrawSurface7* src) {
    // No scaling and no conversion: dst must be exactly the source size, and the bit counts must
    // match.
    if (!qv::ddraw::isLive(primary) || !qv::ddraw::isLive(src) || primary == src ||
        !(primary->caps_ & DDSCAPS_PRIMARYSURFACE) || dst.right - dst.left != src->width_ ||
        dst.bottom - dst.top != src->height_ || src->format_.dwRGBBitCount != primary->format_.dwRGBBitCount)
        return DDERR_INVALIDPARAMS;
    // A surface shown on another primary is first settled there, so its content is copied into
    // that primary before it is linked here.
    if (IDirectDrawSurface7* other = shownOn(src); other && other != primary) other->settle();
    Shown next{src, qv::ddraw::intersect(dst, clipRectOf(primary->clipper_, primary->width_, primary->height_)), {}};
    // from is the visible part in source coordinates. Example: dst 100,50,420,290 clipped to
    // 0,0,400,300 gives at 100,50,400,290 and from 0,0,300,240.
    next.from = next.at.right > next.at.left ? RECT{next.at.left - dst.left, next.at.top - dst.top,
                                                    next.at.right - dst.left, next.at.bottom - dst.top}
                                             : RECT{};
    // What was shown before stays on the primary where the new surface does not cover it.
    const Shown before = take(primary);
    if (before.src) {
        // If the new surface covers exactly the same rectangle, the old content would be hidden
        // anyway and is not copied in.
        if (std::memcmp(&before.at, &next.at, sizeof(RECT)) != 0) copyIn(primary, before);
        before.src->Release();
    }
    // A fully clipped surface is not linked, so no reference is held for it.
    if (next.at.right > next.at.left) link(primary, next);
    primary->shown();
    return DD_OK;
}

HRESULT IDirectDrawSurface7::Blt(RECT* dstRect, IDirectDrawSurface7* src, RECT* srcRect, DWORD flags, DDBLTFX* fx) {
    const RECT whole{0, 0, width_, height_};
    RECT d = dstRect ? *dstRect : whole;
    if (d.left > d.right || d.top > d.bottom) return DDERR_INVALIDRECT;
    const int bytes = int(format_.dwRGBBitCount / 8);
    const bool wait = !(flags & DDBLT_DONOTWAIT);

    RECT clip = whole;
    // With a clipper, a destination partly off the surface is clipped to the window rectangle
    // instead of being refused.
    if (clipper_)
        clip = clipRectOf(clipper_, width_, height_);
    else if (!validRect(d, width_, height_))
        return DDERR_INVALIDRECT;
    const RECT c = qv::ddraw::intersect(d, clip);

    if (flags & DDBLT_COLORFILL) {
        if (!fx) return DDERR_INVALIDPARAMS;
        // Nothing to fill: this returns success without settling or locking.
        if (c.left >= c.right || c.top >= c.bottom) return DD_OK;
        settle();
        if (!acquire(wait)) return DDERR_SURFACEBUSY;
        for (LONG y = c.top; y < c.bottom; ++y)
            fillRow(SurfaceAccess::at(this, c.left, y), c.right - c.left, bytes, fx->dwFillColor);
        releaseLock();
        shown();
        return DD_OK;
    }

    if (!src || !qv::ddraw::isLive(src)) return DDERR_INVALIDPARAMS;
    const RECT s = srcRect ? *srcRect : RECT{0, 0, src->width_, src->height_};
    if (!validRect(s, src->width_, src->height_)) return DDERR_INVALIDRECT;
    // Only bit counts are compared; masks may differ and are copied as raw bits.
    if (src->format_.dwRGBBitCount != format_.dwRGBBitCount) return DDERR_INVALIDPIXELFORMAT;
    const LONG dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return DD_OK;
    if (c.left >= c.right || c.top >= c.bottom) return DD_OK;
    settle();
    if (src->caps_ & DDSCAPS_PRIMARYSURFACE) src->settle();  // read: what it shows must be in its pixels
    const bool keyed = (flags & DDBLT_KEYSRC) && src->hasKey_;
    // Only the low value of the key is used, so a key range acts as a single colour.
    const DWORD key = src->key_.dwColorSpaceLowValue;

    if (!acquire(wait)) return DDERR_SURFACEBUSY;
    // The destination is locked before the source; if the source is busy the destination lock is
    // given back.
    if (src != this && !src->acquire(wait)) {
        releaseLock();
        return DDERR_SURFACEBUSY;
    }

    // A blit within one surface reads from a copy of the source rectangle.
    std::vector<std::uint8_t> copy;
    const std::uint8_t* sBase = SurfaceAccess::at(src, s.left, s.top);
    std::size_t sPitch = std::size_t(src->pitch_);
    // After the copy the source pitch becomes the packed row size, so the offsets below work on
    // the copy as on a surface.
    if (src == this) {
        const std::size_t rowBytes = std::size_t(sw) * std::size_t(bytes);
        copy.resize(rowBytes * std::size_t(sh));
        for (LONG y = 0; y < sh; ++y)
            std::memcpy(copy.data() + rowBytes * std::size_t(y), sBase + sPitch * std::size_t(y), rowBytes);
        sBase = copy.data();
        sPitch = rowBytes;
    }

    const int n = c.right - c.left;
    // Same-size keyed 32- or 16-bit blits go to one rectangle helper. Because c lies inside d, c -
    // d is the offset into the source.
    if (dw == sw && dh == sh && keyed && (bytes == 4 || bytes == 2)) {
        const std::uint8_t* sp = sBase + sPitch * std::size_t(c.top - d.top) + std::size_t(c.left - d.left) * bytes;
        std::uint8_t* dp = SurfaceAccess::at(this, c.left, c.top);
        const std::size_t rows = std::size_t(c.bottom - c.top);
        if (bytes == 4)
            qv::ddraw::keyedCopyRect32(dp, std::size_t(pitch_), sp, sPitch, std::size_t(n), rows, key);
        else
            qv::ddraw::keyedCopyRect16(dp, std::size_t(pitch_), sp, sPitch, std::size_t(n), rows, std::uint16_t(key));
    } else if (dw == sw && dh == sh) {
        for (LONG y = c.top; y < c.bottom; ++y) {
            const std::uint8_t* sp = sBase + sPitch * std::size_t(y - d.top) + std::size_t(c.left - d.left) * bytes;
            std::uint8_t* dp = SurfaceAccess::at(this, c.left, y);
            if (keyed)
                copyRowKeyed(dp, sp, n, bytes, key);
            else
                qv::ddraw::copy(dp, sp, std::size_t(n) * std::size_t(bytes));
        }
    } else {
        // Nearest-neighbour scaling. Example: dh 200 and sh 100 map destination row offset 3 to
        // source row 1. Offsets lie in [0, dw) and [0, dh), so sx and sy stay inside the source,
        // and 64-bit products keep large offsets from overflowing.
        for (LONG y = c.top; y < c.bottom; ++y) {
            const std::int64_t sy = std::int64_t(y - d.top) * sh / dh;
            const std::uint8_t* sRow = sBase + sPitch * std::size_t(sy);
            std::uint8_t* dp = SurfaceAccess::at(this, c.left, y);
            for (LONG x = c.left; x < c.right; ++x, dp += bytes) {
                const std::int64_t sx = std::int64_t(x - d.left) * sw / dw;
                const std::uint8_t* sp = sRow + std::size_t(sx) * std::size_t(bytes);
                if (!keyed || readPixel(sp, bytes) != key) std::memcpy(dp, sp, std::size_t(bytes));
            }
        }
    }
    // Locks are released in the reverse order they were taken, then the view is told.
    if (src != this) src->releaseLock();
    releaseLock();
    shown();
    return DD_OK;
}

namespace qv::ddraw {

// Null is never live; otherwise the registry, with its per-thread cache, decides.
bool isLive(const IDirectDrawSurface7* s) { return s && Live::instance().has(s); }
bool isLive(const IDirectDraw7* o) { return o && Live::instance().has(o); }
bool isLive(const IDirectDrawClipper* c) { return c && Live::instance().has(c); }

// Reads the registry size under its mutex.
std::size_t liveCount() {
    Live& l = Live::instance();
    std::lock_guard lk(l.m);
    return l.objects.size();
}

HRESULT present(IDirectDrawSurface7* primary, const RECT& dst, IDirectDrawSurface7* src) {
    return Presenting::present(primary, dst, src);
}

}  // namespace qv::ddraw
