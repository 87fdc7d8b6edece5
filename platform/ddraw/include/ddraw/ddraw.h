#pragma once
// DirectDraw 7 in software: offscreen surfaces in system memory (RGB565 or 0x00RRGGBB, other layouts
// only when asked for explicitly), source colour keys, Lock/Unlock with a pitch, Blt (colour fill,
// keyed, stretched, clipped by a clipper), BltFast, GetDC/ReleaseDC into the GDI stand-in, reference
// counts, a clipper bound to a window, and a primary surface bound to a registered window: the part of
// the primary under that window is what the window shows.
//
// The windowed display format is the desktop format of the GDI stand-in (qv::win::setDesktopFormat);
// SetDisplayMode only records the requested mode, which the primary of an exclusive object then uses.
// Objects are meant for one thread at a time; blits onto a primary belong to its window's thread.
#include "win/gdi.h"
#include "win/types.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#define QV_DDRAW_API __attribute__((visibility("default")))

constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DDERR_UNSUPPORTED = HRESULT(0x80004001u);
constexpr HRESULT DDERR_INVALIDMODE = HRESULT(0x88760078u);
constexpr HRESULT DDERR_INVALIDOBJECT = HRESULT(0x88760082u);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = HRESULT(0x88760091u);
constexpr HRESULT DDERR_INVALIDRECT = HRESULT(0x88760096u);
constexpr HRESULT DDERR_NOCOLORKEY = HRESULT(0x887600D7u);
constexpr HRESULT DDERR_SURFACEBUSY = HRESULT(0x887601AEu);
constexpr HRESULT DDERR_CANTCREATEDC = HRESULT(0x887601BBu);
constexpr HRESULT DDERR_NOTLOCKED = HRESULT(0x887602ACu);
constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = HRESULT(0x887600D4u);

// Surface description fields.
constexpr DWORD DDSD_CAPS = 0x00000001;
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
constexpr DWORD DDSD_CKSRCBLT = 0x00010000;

constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x00000800;

constexpr DWORD DDPF_RGB = 0x00000040;

constexpr DWORD DDCKEY_SRCBLT = 0x00000008;

constexpr DWORD DDBLT_COLORFILL = 0x00000400;
constexpr DWORD DDBLT_KEYSRC = 0x00008000;
constexpr DWORD DDBLT_WAIT = 0x01000000;
constexpr DWORD DDBLT_DONOTWAIT = 0x08000000;

constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x00000000;
constexpr DWORD DDBLTFAST_SRCCOLORKEY = 0x00000001;
constexpr DWORD DDBLTFAST_WAIT = 0x00000010;
constexpr DWORD DDBLTFAST_DONOTWAIT = 0x00000020;

constexpr DWORD DDLOCK_WAIT = 0x00000001;
constexpr DWORD DDLOCK_DONOTWAIT = 0x00004000;

constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
constexpr DWORD DDSCL_NORMAL = 0x00000008;
constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;

struct DDPIXELFORMAT {
    DWORD dwSize = sizeof(DDPIXELFORMAT);
    DWORD dwFlags = 0;
    DWORD dwRGBBitCount = 0;
    DWORD dwRBitMask = 0;
    DWORD dwGBitMask = 0;
    DWORD dwBBitMask = 0;
    DWORD dwRGBAlphaBitMask = 0;
};

struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue = 0;
    DWORD dwColorSpaceHighValue = 0;
};

struct DDSCAPS2 {
    DWORD dwCaps = 0;
};

struct DDSURFACEDESC2 {
    DWORD dwSize = sizeof(DDSURFACEDESC2);
    DWORD dwFlags = 0;
    DWORD dwHeight = 0;
    DWORD dwWidth = 0;
    LONG lPitch = 0;
    void* lpSurface = nullptr;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
};

struct DDBLTFX {
    DWORD dwSize = sizeof(DDBLTFX);
    DWORD dwFillColor = 0;
};

class IDirectDraw7;
class IDirectDrawSurface7;
class PrimaryView;

class QV_DDRAW_API IDirectDrawClipper {
public:
    ULONG AddRef();
    ULONG Release();
    HRESULT SetHWnd(DWORD flags, HWND hwnd);
    HRESULT GetHWnd(HWND* out);

private:
    friend class IDirectDraw7;
    friend class IDirectDrawSurface7;
    IDirectDrawClipper() = default;
    ~IDirectDrawClipper() = default;
    ULONG refs_ = 1;
    HWND hwnd_ = nullptr;
};

class QV_DDRAW_API IDirectDrawSurface7 {
public:
    ULONG AddRef();
    ULONG Release();
    // dst null: the whole surface; src null with DDBLT_COLORFILL: fill with fx->dwFillColor. Rectangles
    // exclude their right column and bottom row; different sizes stretch (nearest pixel). Without a
    // clipper the rectangles must lie inside their surfaces; with one the destination is cut to it.
    HRESULT Blt(RECT* dst, IDirectDrawSurface7* src, RECT* srcRect, DWORD flags, DDBLTFX* fx);
    HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7* src, RECT* srcRect, DWORD flags);
    // rect null: the whole surface. lpSurface points at the rectangle's first pixel.
    HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, void* unused);
    HRESULT Unlock(RECT* rect);
    HRESULT GetDC(HDC* out);
    HRESULT ReleaseDC(HDC hdc);
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc);
    HRESULT GetPixelFormat(DDPIXELFORMAT* format);
    // The DirectDraw object that made the surface, with a reference the caller releases.
    HRESULT GetDDInterface(void** out);
    // key null clears the key.
    HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key);
    HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key);
    HRESULT SetClipper(IDirectDrawClipper* clipper);
    HRESULT GetClipper(IDirectDrawClipper** out);

private:
    friend class IDirectDraw7;
    friend class PrimaryView;
    friend struct SurfaceAccess;
    friend struct Presenting;
    IDirectDrawSurface7() = default;
    ~IDirectDrawSurface7();
    bool acquire(bool wait);
    void releaseLock();
    void shown();  // after pixels of a primary changed
    // Before the pixels of a primary or of a surface shown on one are touched: what is shown there
    // without being copied is copied in first.
    void settle();

    ULONG refs_ = 1;
    IDirectDraw7* owner_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int pitch_ = 0;
    DDPIXELFORMAT format_;
    DWORD caps_ = 0;
    std::vector<std::uint8_t> storage_;
    std::uint8_t* pixels_ = nullptr;  // inside storage_, on a 64-byte boundary
    bool hasKey_ = false;
    DDCOLORKEY key_;
    IDirectDrawClipper* clipper_ = nullptr;
    bool shownInWindow_ = false;  // a primary bound to its DirectDraw object's window
    // A primary: the surface shown at presentedAt_ instead of its own pixels, with a reference. That
    // surface: the primary it is shown on.
    IDirectDrawSurface7* presented_ = nullptr;
    RECT presentedAt_{};    // on the primary, already cut by its clipper
    RECT presentedFrom_{};  // the part of presented_ shown there
    IDirectDrawSurface7* presentedOn_ = nullptr;
    // Either link is set: only then does touching the surface take the lock that guards them.
    std::atomic<bool> presenting_{false};
    std::vector<HDC> dcs_;
    // Lock state: one thread at a time, nested locks of that thread allowed. Every blit takes and
    // drops two locks, so an uncontended one is a single atomic exchange; only a thread that has to
    // wait goes through the mutex.
    std::atomic<std::thread::id> lockOwner_{};
    int lockCount_ = 0;  // touched only by the owner
    std::atomic<int> lockWaiters_{0};
    std::mutex lockMutex_;
    std::condition_variable lockFree_;
};

class QV_DDRAW_API IDirectDraw7 {
public:
    ULONG AddRef();
    ULONG Release();
    HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags);
    // Recorded, not switched: the primary of an exclusive object takes this size and depth.
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate, DWORD flags);
    HRESULT GetDisplayMode(DDSURFACEDESC2* desc);
    HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** out, void* outer);
    HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** out, void* outer);

private:
    friend class IDirectDrawSurface7;
    friend QV_DDRAW_API HRESULT DirectDrawCreateEx(void* driver, IDirectDraw7** out);
    IDirectDraw7() = default;
    ~IDirectDraw7() = default;
    DDPIXELFORMAT displayFormat() const;

    ULONG refs_ = 1;
    HWND hwnd_ = nullptr;
    DWORD level_ = 0;
    bool modeSet_ = false;
    DWORD modeWidth_ = 0;
    DWORD modeHeight_ = 0;
    DWORD modeBpp_ = 0;
    DDPIXELFORMAT desktop_;  // the desktop's format when the object was made
};

// driver must be null (the default display driver).
QV_DDRAW_API HRESULT DirectDrawCreateEx(void* driver, IDirectDraw7** out);

namespace qv::ddraw {

// Whether the pointer is a live object of this library; callers that get handles from outside use it
// to refuse a stale or made-up one instead of touching it.
QV_DDRAW_API bool isLive(const IDirectDrawSurface7* surface);
QV_DDRAW_API bool isLive(const IDirectDraw7* object);
QV_DDRAW_API bool isLive(const IDirectDrawClipper* clipper);
// Shows `src` on `primary` at `dst` without copying it, as a display shows a flipped buffer: reading the
// primary there, or drawing on either surface, first copies src in as Blt would (cut by the primary's
// clipper), and the window paints straight from src until then. src must be dst's size and depth.
// Showing another surface at the same place replaces it without a copy.
QV_DDRAW_API HRESULT present(IDirectDrawSurface7* primary, const RECT& dst, IDirectDrawSurface7* src);
// How many objects of this library are alive (DirectDraw objects, surfaces and clippers).
QV_DDRAW_API std::size_t liveCount();

// The part two rectangles share (right column and bottom row outside); all zero when there is none.
inline RECT intersect(const RECT& a, const RECT& b) {
    const RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return r.left >= r.right || r.top >= r.bottom ? RECT{} : r;
}

// Copies between surfaces' rows that do not overlap, one table per instruction set; `plain` is the
// per-pixel routine every other table must match byte for byte. A keyed copy covers w x h pixels of 16 or
// 32 bits, rows dstPitch and srcPitch bytes apart, and leaves the destination alone under key pixels of
// the source. Each rectangle is one call: its row loop runs inside the table's routine.
struct PixelCopies {
    void (*copy)(std::uint8_t* dst, const std::uint8_t* src, std::size_t bytes);
    void (*keyed32)(std::uint8_t* dst, std::size_t dstPitch, const std::uint8_t* src, std::size_t srcPitch,
                    std::size_t w, std::size_t h, std::uint32_t key);
    void (*keyed16)(std::uint8_t* dst, std::size_t dstPitch, const std::uint8_t* src, std::size_t srcPitch,
                    std::size_t w, std::size_t h, std::uint16_t key);
};
QV_DDRAW_API extern const PixelCopies plainCopies;
QV_DDRAW_API extern const PixelCopies sse2Copies;
QV_DDRAW_API extern const PixelCopies avx2Copies;    // AVX2 keyed copies and the aligned row copy
QV_DDRAW_API extern const PixelCopies avx512Copies;  // AVX-512 keyed copies, AVX2's row copy
QV_DDRAW_API bool haveAvx2();
QV_DDRAW_API bool haveAvx512();
// The widest table the processor runs, chosen once when the library is loaded.
QV_DDRAW_API const PixelCopies& pixelCopies();

// The chosen table's routines.
QV_DDRAW_API void copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t bytes);
QV_DDRAW_API void keyedCopy32(std::uint32_t* dst, const std::uint32_t* src, std::size_t n, std::uint32_t key);
QV_DDRAW_API void keyedCopy16(std::uint16_t* dst, const std::uint16_t* src, std::size_t n, std::uint16_t key);
QV_DDRAW_API void keyedCopyRect32(std::uint8_t* dst, std::size_t dstPitch, const std::uint8_t* src,
                                  std::size_t srcPitch, std::size_t w, std::size_t h, std::uint32_t key);
QV_DDRAW_API void keyedCopyRect16(std::uint8_t* dst, std::size_t dstPitch, const std::uint8_t* src,
                                  std::size_t srcPitch, std::size_t w, std::size_t h, std::uint16_t key);

}  // namespace qv::ddraw
