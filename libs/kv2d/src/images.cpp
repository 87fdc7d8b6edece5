// Pictures from device contexts and files, and text.
#include "internal.h"

#include "text/gb2312.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

using namespace kv2d;

namespace {

constexpr HRESULT kFileNotFound = HRESULT(0x80070002u);
// A JPEG file is compressed: anything beyond this would decode to more pixels than we accept anyway.
constexpr qint64 kMaxJpegFile = qint64(1) << 28;

bool readFile(const char* gbPath, QByteArray* out) {
    if (!gbPath || !*gbPath) return false;
    const QString path = QString::fromStdString(qv::text::gb2312ToUtf8(gbPath));
    if (!QFileInfo(path).isFile())  // a FIFO or device would block or never end
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxJpegFile) return false;
    *out = f.readAll();
    return true;
}

void deleteDcAndBitmap(HDC dc) {
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

// A surface from a picture loader's device context, which goes afterwards; failed() is the code when
// the loader gives none.
template <class Load, class Failed>
HRESULT loadSurface(HKVDRAW instance, IDirectDrawSurface7** out, Load load, Failed failed) {
    if (!out) return KV2D_E_FAULT;
    return guarded([&] {
        *out = nullptr;
        HDC dc = load();
        if (!dc) return failed();
        const HRESULT hr = kv_2D_GDIToSurf(instance, dc, out);
        deleteDcAndBitmap(dc);
        return *out ? HRESULT(0) : hr;
    });
}

}  // namespace

HRESULT kv_2D_GDIToSurf(HKVDRAW instance, HDC hdc, IDirectDrawSurface7** out) {
    if (!out) return KV2D_E_FAULT;
    return guarded([&] {
        RECT box;
        if (GetClipBox(hdc, &box) == 0) return KV2D_E_FAULT;
        HRESULT hr = kv_2D_CreateSurface(instance, box.right, box.bottom, out);
        if (hr != 0) return hr;
        if ((hr = kv_2D_Draw(*out, 0, 0, hdc)) != 0) {
            kv_2D_DeleteSurface(out);
            *out = nullptr;
        }
        return hr;
    });
}

HDC kv_2D_LoadBitmapDC(const char* fileName) {
    try {
        HBITMAP bitmap = qv::win::loadBitmapFile(fileName);
        HDC dc = bitmap ? CreateCompatibleDC(nullptr) : nullptr;
        if (!dc) {
            if (bitmap) DeleteObject(bitmap);
            setLastResult(KV2D_E_BITMAP);
            return nullptr;
        }
        SelectObject(dc, bitmap);
        return dc;
    } catch (...) {
        setLastResult(KV2D_E_FAULT);
        return nullptr;
    }
}

HRESULT kv_2D_LoadBitmap(HKVDRAW instance, const char* fileName, IDirectDrawSurface7** out) {
    return loadSurface(
        instance, out, [&] { return kv_2D_LoadBitmapDC(fileName); }, [] { return KV2D_E_BITMAP; });
}

HDC kv_2D_LoadJpegDC(const char* fileName) {
    try {
        QByteArray bytes;
        if (!readFile(fileName, &bytes)) {
            setLastResult(kFileNotFound);
            return nullptr;
        }
        HRESULT error = 0;
        HDC dc =
            decodeJpeg(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()), &error);
        if (!dc) setLastResult(error);
        return dc;
    } catch (...) {
        setLastResult(KV2D_E_OUTOFMEMORY);
        return nullptr;
    }
}

HRESULT kv_2D_LoadJpeg(HKVDRAW instance, const char* fileName, IDirectDrawSurface7** out) {
    return loadSurface(
        instance, out, [&] { return kv_2D_LoadJpegDC(fileName); }, [] { return HRESULT(GetLastError()); });
}

HRESULT kv_2D_DrawText(IDirectDrawSurface7* surface, const char* text, HFONT font, COLORREF colour, int dx, int dy,
                       UINT format) {
    if (!live(surface) || !text) return KV2D_E_FAULT;
    return guarded([&] {
        HDC dc = nullptr;
        const HRESULT hr = surface->GetDC(&dc);
        if (hr != DD_OK) return hr;
        HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
        // A blended fringe would never match the key of a keyed picture.
        std::uint32_t key;
        if (keyOf(surface, &key)) qv::win::setTextAntialiasing(dc, false);
        RECT box{};
        GetClipBox(dc, &box);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, colour);
        const int n = int(std::strlen(text));
        RECT r{};
        if (format & DT_WORDBREAK) {
            r = box;
            DrawTextA(dc, text, n, &r, DT_CALCRECT | DT_WORDBREAK);
        } else {
            DrawTextA(dc, text, n, &r, DT_CALCRECT | DT_SINGLELINE);
        }
        if (format & DT_VCENTER) {
            const LONG shift = (box.bottom - r.bottom) >> 1;
            r.top += shift;
            r.bottom += shift;
        }
        if (format & DT_CENTER) {
            const LONG shift = (box.right - r.right) >> 1;
            r.left += shift;
            r.right += shift;
        }
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
        DrawTextA(dc, text, n, &r, format);
        if (previous) SelectObject(dc, previous);
        surface->ReleaseDC(dc);
        return HRESULT(0);
    });
}
