#pragma once
// Pictures for the board as the game hands them over: memory device contexts over 32-bit bitmaps.
#include "win/gdi.h"

#include <cstdint>

namespace tobtest {

// A device context holding a fresh w x h picture painted by f(x, y) -> 0x00RRGGBB. The caller
// deletes the device context and its bitmap (deleteDC).
template <class F>
HDC pictureDC(int w, int h, F f) {
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, w, h, 32, &bits);
    auto* px = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[y * w + x] = f(x, y);
    SelectObject(dc, bmp);
    return dc;
}

inline bool deleteDC(HDC dc) {
    HGDIOBJ bmp = GetCurrentObject(dc, OBJ_BITMAP);
    return DeleteDC(dc) && DeleteObject(bmp);
}

}  // namespace tobtest
