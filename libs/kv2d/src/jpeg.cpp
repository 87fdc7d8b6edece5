// JPEG decoding with libjpeg-turbo. Its default error handler ends the process; here an error jumps
// back to the decoder's caller, which releases what was made and reports a code.
#include "internal.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace kv2d {
namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorManager*>(c->err)->jump, 1); }

void onMessage(j_common_ptr) {}

// Pictures above this many pixels are refused as too large to hold.
constexpr std::size_t kMaxPixels = std::size_t(1) << 26;

std::uint8_t clampByte(int v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Four channels without an Adobe marker are YCbCr and alpha; with one they are Adobe's (inverted)
// CMYK, which libjpeg has already turned from YCCK. Either way the row becomes blue, green, red,
// alpha: the byte order of a 32-bit DIB.
void convertFourChannels(std::uint8_t* row, std::size_t width, bool adobe) {
    for (std::size_t x = 0; x < width; ++x, row += 4) {
        int r, g, b, a;
        if (adobe) {
            const int k = row[3];
            r = row[0] * k / 255;
            g = row[1] * k / 255;
            b = row[2] * k / 255;
            a = 255;
        } else {
            const int y = row[0], cb = row[1] - 128, cr = row[2] - 128;
            r = y + ((91881 * cr + 32768) >> 16);
            g = y - ((22554 * cb + 46802 * cr - 32768) >> 16);
            b = y + ((116130 * cb + 32768) >> 16);
            a = row[3];
        }
        row[0] = clampByte(b);
        row[1] = clampByte(g);
        row[2] = clampByte(r);
        row[3] = std::uint8_t(a);
    }
}

// Kept out of line and free of C++ objects with destructors, since an error longjmps out of it.
HDC decode(const std::uint8_t* data, std::size_t size, HRESULT* error) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.output_message = onMessage;
    std::uint8_t* volatile buffer = nullptr;
    volatile int stage = 0;  // 0 header, 1 decoding
    if (setjmp(err.jump)) {
        *error = stage == 0 ? HRESULT(0x80040000u | (unsigned(err.pub.msg_code) & 0xFFFF)) : KV2D_E_OUTOFMEMORY;
        jpeg_destroy_decompress(&cinfo);
        std::free(buffer);
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    stage = 1;
    const std::size_t width = cinfo.image_width, height = cinfo.image_height;
    const int channels = cinfo.num_components;
    bool adobe = false;
    switch (channels) {
    case 1:
    case 3: cinfo.out_color_space = JCS_EXT_BGR; break;
    case 4:
        adobe = cinfo.saw_Adobe_marker;
        if (adobe) {
            cinfo.out_color_space = JCS_CMYK;
        } else {
            cinfo.jpeg_color_space = JCS_UNKNOWN;
            cinfo.out_color_space = JCS_UNKNOWN;
        }
        break;
    default:
        // Two or more than four channels: no picture format to put them in.
        jpeg_destroy_decompress(&cinfo);
        *error = KV2D_E_JPEGBITMAP;
        return nullptr;
    }
    const int outChannels = channels == 4 ? 4 : 3;
    if (width == 0 || height == 0 || width * height > kMaxPixels) {
        jpeg_destroy_decompress(&cinfo);
        *error = KV2D_E_OUTOFMEMORY;
        return nullptr;
    }
    const std::size_t rowBytes = width * std::size_t(outChannels);
    const std::size_t padded = (rowBytes + 3) & ~std::size_t(3);
    buffer = static_cast<std::uint8_t*>(std::calloc(height, padded));
    if (!buffer) {
        jpeg_destroy_decompress(&cinfo);
        *error = KV2D_E_OUTOFMEMORY;
        return nullptr;
    }
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != outChannels || cinfo.output_width != width || cinfo.output_height != height)
        onError(reinterpret_cast<j_common_ptr>(&cinfo));
    while (cinfo.output_scanline < height) {
        JSAMPROW row = buffer + padded * cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) onError(reinterpret_cast<j_common_ptr>(&cinfo));
        if (outChannels == 4) convertFourChannels(row, width, adobe);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);

    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = dc ? CreateDIBSection(dc, int(width), int(height), outChannels * 8, &bits) : nullptr;
    qv::win::BitmapBits bb;
    if (!bitmap || !bits || !qv::win::bitmapBits(bitmap, &bb) || std::size_t(bb.stride) != padded) {
        if (bitmap) DeleteObject(bitmap);
        if (dc) DeleteDC(dc);
        std::free(buffer);
        *error = KV2D_E_JPEGBITMAP;
        return nullptr;
    }
    // The decoder wrote rows top to bottom, as the DIB holds them.
    std::memcpy(bits, buffer, padded * height);
    std::free(buffer);
    SelectObject(dc, bitmap);
    return dc;
}

}  // namespace

HDC decodeJpeg(const std::uint8_t* data, std::size_t size, HRESULT* error) {
    *error = 0;
    if (!data || size == 0) {
        *error = HRESULT(0x80040000u | JERR_INPUT_EMPTY);
        return nullptr;
    }
    return decode(data, size, error);
}

}  // namespace kv2d
