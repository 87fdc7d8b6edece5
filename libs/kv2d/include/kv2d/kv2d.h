#pragma once
// kv2D: 2D surfaces for one window over DirectDraw 7 (here the software stand-in of platform/ddraw).
// Colours are COLORREF values (0x00BBGGRR), turned into pixel values by the library. Alphas are weights
// out of 256 of what is already in the destination. Text and file names are GB2312 bytes.
#include "ddraw/ddraw.h"
#include "win/gdi.h"
#include "win/types.h"

#define KV2D_API extern "C" __attribute__((visibility("default")))

// An opaque drawing instance, checked on every call.
struct KvDrawInstance;
using HKVDRAW = KvDrawInstance*;

// The instance's DirectDraw objects; the instance keeps ownership of them.
struct DrawInfo {
    HWND window = nullptr;
    IDirectDraw7* directDraw = nullptr;
    IDirectDrawSurface7* primary = nullptr;
    IDirectDrawSurface7* backBuffer = nullptr;
    IDirectDrawClipper* clipper = nullptr;  // null in full-screen mode
    int bitsPerPixel = 0;                   // 16 or 32
};

struct RleRun {
    int count;  // at least 1
    DWORD pixel;
    RleRun* next;
};

struct RleImage {
    int width;
    int height;
    RleRun* first;
};

constexpr HRESULT KV2D_E_FAULT = HRESULT(0x90260000u);
constexpr HRESULT KV2D_E_INSTANCE = HRESULT(0x90260001u);
constexpr HRESULT KV2D_E_WINDOW = HRESULT(0x90260002u);
constexpr HRESULT KV2D_E_MODE = DDERR_INVALIDMODE;
constexpr HRESULT KV2D_E_BITMAP = HRESULT(0x887600FFu);
constexpr HRESULT KV2D_E_JPEGBITMAP = HRESULT(0x88760037u);
constexpr HRESULT KV2D_E_OUTOFMEMORY = E_OUTOFMEMORY;

KV2D_API HRESULT kv_2D_AlphaDraw(IDirectDrawSurface7* dst, IDirectDrawSurface7* src, int x, int y, unsigned alpha,
                                 BOOL keyFill);
KV2D_API HRESULT kv_2D_AlphaFill(IDirectDrawSurface7* surface, COLORREF colour, RECT* rect, unsigned alpha);
KV2D_API HKVDRAW kv_2D_CreateInstance(HWND window, int width, int height, int bitsPerPixel, BOOL fullScreen);
KV2D_API HRESULT kv_2D_CreateSurface(HKVDRAW instance, int width, int height, IDirectDrawSurface7** out);
KV2D_API HRESULT kv_2D_DecodeRLE(HKVDRAW instance, const RleImage* image, IDirectDrawSurface7** out);
KV2D_API HRESULT kv_2D_DeleteRLE(RleImage* image);
KV2D_API HRESULT kv_2D_DeleteSurface(IDirectDrawSurface7** inOut);
KV2D_API HRESULT kv_2D_Draw(IDirectDrawSurface7* surface, int x, int y, HDC hdc);
KV2D_API HRESULT kv_2D_DrawFrame(IDirectDrawSurface7* surface, COLORREF colour);
KV2D_API HRESULT kv_2D_DrawText(IDirectDrawSurface7* surface, const char* text, HFONT font, COLORREF colour, int dx,
                                int dy, UINT format);
KV2D_API HRESULT kv_2D_DuplicateSurface(IDirectDrawSurface7* src, BOOL copyPixels, BOOL copyKey,
                                        IDirectDrawSurface7** out);
KV2D_API RleImage* kv_2D_EncodeRLE(IDirectDrawSurface7* surface);
KV2D_API HRESULT kv_2D_Fill(IDirectDrawSurface7* surface, RECT* rect, COLORREF colour);
KV2D_API HRESULT kv_2D_GDIToSurf(HKVDRAW instance, HDC hdc, IDirectDrawSurface7** out);
KV2D_API HRESULT kv_2D_GetDrawInfo(HKVDRAW instance, DrawInfo* out);
KV2D_API HRESULT kv_2D_GraySurface(IDirectDrawSurface7* surface, RECT* rect, int level);
KV2D_API HRESULT kv_2D_GridSurface(IDirectDrawSurface7* surface, int columns, int rows, IDirectDrawSurface7** out);
KV2D_API void kv_2D_HLS2RGB(double hue, double saturation, double lightness, BYTE* r, BYTE* g, BYTE* b);
KV2D_API HRESULT kv_2D_IntersectBlt(IDirectDrawSurface7* dst, int x, int y, RECT* dstClip, IDirectDrawSurface7* src,
                                    RECT* srcClip, BOOL keyed);
KV2D_API HRESULT kv_2D_IntersectRect(IDirectDrawSurface7* dst, int x, int y, RECT* dstClip, IDirectDrawSurface7* src,
                                     RECT* srcClip, RECT* outDst, RECT* outSrc);
KV2D_API HRESULT kv_2D_LoadBitmap(HKVDRAW instance, const char* fileName, IDirectDrawSurface7** out);
KV2D_API HDC kv_2D_LoadBitmapDC(const char* fileName);
KV2D_API HRESULT kv_2D_LoadJpeg(HKVDRAW instance, const char* fileName, IDirectDrawSurface7** out);
KV2D_API HDC kv_2D_LoadJpegDC(const char* fileName);
KV2D_API DWORD kv_2D_MaskColor(IDirectDrawSurface7* surface, COLORREF colour);
KV2D_API void kv_2D_RGB2HLS(double out[3], int r, int g, int b);
KV2D_API HRESULT kv_2D_Release(HKVDRAW instance);
KV2D_API HRESULT kv_2D_SetColorKey(IDirectDrawSurface7* surface, const COLORREF* key);
