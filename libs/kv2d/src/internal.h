#pragma once
// Shared helpers of the kv2D source files.
#include "kv2d/kv2d.h"

#include "win/lasterror.h"

#include <cstdint>
#include <exception>

namespace kv2d {

constexpr std::uint32_t kReadySignature = 28;

// What kv_2D_GetDrawInfo hands out, and whether creation has completed.
struct Instance : DrawInfo {
    std::uint32_t size = 0;  // 28 once creation has completed; 0 first thing on release
};

// The live instance behind a handle, or null for anything kv_2D_CreateInstance did not return or
// that has been released.
Instance* findInstance(HKVDRAW handle);

inline bool live(IDirectDrawSurface7* s) { return qv::ddraw::isLive(s); }

// 16 for RGB565, 32 for any 32-bit layout, 0 for anything else.
int depthOf(IDirectDrawSurface7* s);

// The source-blit key of a surface, if it has one.
bool keyOf(IDirectDrawSurface7* s, std::uint32_t* key);

inline void setLastResult(HRESULT hr) { SetLastError(DWORD(hr)); }

// The body of an export: every exception becomes the library's fault code.
template <class F>
HRESULT guarded(F&& f) {
    try {
        return f();
    } catch (...) {
        return KV2D_E_FAULT;
    }
}

// A locked rectangle that unlocks when it goes.
class Locked {
public:
    Locked(IDirectDrawSurface7* s, RECT* r) : s_(s) { hr_ = s->Lock(r, &desc_, DDLOCK_WAIT, nullptr); }
    ~Locked() {
        if (hr_ == DD_OK) s_->Unlock(nullptr);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    HRESULT result() const { return hr_; }
    std::uint8_t* bits() const { return static_cast<std::uint8_t*>(desc_.lpSurface); }
    std::size_t pitch() const { return std::size_t(desc_.lPitch); }
    std::uint8_t* row(int y) const { return bits() + pitch() * std::size_t(y); }

private:
    IDirectDrawSurface7* s_;
    DDSURFACEDESC2 desc_;
    HRESULT hr_;
};

// The DirectDraw object that made a surface and the surface's description, for making surfaces like
// it; the reference to the object goes with this.
class SurfaceMaker {
public:
    explicit SurfaceMaker(IDirectDrawSurface7* s);
    ~SurfaceMaker() {
        if (dd_) dd_->Release();
    }
    SurfaceMaker(const SurfaceMaker&) = delete;
    SurfaceMaker& operator=(const SurfaceMaker&) = delete;
    HRESULT result() const { return hr_; }
    const DDSURFACEDESC2& desc() const { return desc_; }
    // An off-screen system-memory surface of the same pixel format.
    HRESULT create(DWORD width, DWORD height, IDirectDrawSurface7** out);

private:
    IDirectDraw7* dd_ = nullptr;
    DDSURFACEDESC2 desc_;
    HRESULT hr_;
};

// JPEG bytes into a memory device context holding a DIB section; null with *error set on failure.
HDC decodeJpeg(const std::uint8_t* data, std::size_t size, HRESULT* error);

// The run list checked against the image size: each row filled by runs of count >= 1 before the list
// ends. Walks at most width x height runs, so a cycle cannot hold it.
bool validRle(const RleImage* image);
// Writes a checked image into width x height 32-bit pixels, rows pitch bytes apart.
void decodeRleInto(const RleImage* image, std::uint8_t* pixels, std::size_t pitch);

}  // namespace kv2d
