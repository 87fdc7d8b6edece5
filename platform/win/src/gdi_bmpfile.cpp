// Windows bitmap files. Every size in the file is checked against the bytes actually present before
// anything is allocated or read, in size_t arithmetic, so a damaged file is refused instead of read
// past its end.
#include "gdi_internal.h"

#include "text/gb2312.h"
#include "win/gdi.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

namespace {

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
// A run-length picture may not claim more pixels than its data could describe with runs (255 pixels
// for every two bytes), so a few bytes never make us allocate a huge bitmap.
constexpr std::size_t kRlePixelsPerByte = 128;

struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    bool init(std::uint32_t m) {
        mask = m;
        if (m == 0) return true;
        shift = std::countr_zero(m);
        const std::uint32_t v = m >> shift;
        if ((v & (v + 1)) != 0)  // not one run of set bits
            return false;
        max = v;
        return true;
    }
    std::uint32_t get(std::uint32_t p) const {
        if (!mask) return 0;
        const std::uint64_t v = (p & mask) >> shift;
        return std::uint32_t((v * 255 + max / 2) / max);
    }
};

// Decodes run-length rows (RLE8 or RLE4, bottom-up) into the 32-bit bitmap. As on Windows, pixels of
// runs and deltas that reach past the right edge or the top are dropped (common encoders pad each row to
// a multiple of 4 or 16 pixels), and pixels that the data skips stay 0. Data that ends without its
// end-of-bitmap mark is a damaged file.
bool decodeRle(const std::uint8_t* p, std::size_t n, int bpp, const std::uint32_t* palette, qv::win::gdi::Bitmap& bm) {
    const std::size_t w = std::size_t(bm.width), h = std::size_t(bm.height);
    std::size_t x = 0, y = 0;  // y counts rows from the bottom, as they are stored
    auto put = [&](std::uint32_t index) {
        if (x < w && y < h) reinterpret_cast<std::uint32_t*>(bm.row(int(h - 1 - y)))[x] = palette[index];
        ++x;
    };
    std::size_t i = 0;
    while (i + 2 <= n) {
        const unsigned count = p[i], value = p[i + 1];
        i += 2;
        if (count > 0) {  // a run: one index, or two alternating nibbles
            for (unsigned k = 0; k < count; ++k) put(bpp == 8 ? value : (k % 2 == 0 ? value >> 4 : value & 15));
            continue;
        }
        switch (value) {
        case 0:  // end of line
            x = 0;
            ++y;
            break;
        case 1:  // end of bitmap
            return true;
        case 2:  // delta: right and up
            if (n - i < 2) return false;
            x += p[i];
            y += p[i + 1];
            i += 2;
            break;
        default: {  // absolute: `value` indexes, padded to a 16-bit boundary
            const std::size_t bytes = bpp == 8 ? value : (value + 1) / 2;
            if (n - i < bytes) return false;
            for (unsigned k = 0; k < value; ++k)
                put(bpp == 8 ? p[i + k] : (k % 2 == 0 ? p[i + k / 2] >> 4 : p[i + k / 2] & 15));
            i += std::min(n - i, bytes + (bytes & 1));
            break;
        }
        }
    }
    return false;
}

}  // namespace

namespace qv::win {

HBITMAP decodeBitmapFile(const std::uint8_t* data, std::size_t size) {
    using namespace gdi;
    if (!data || size < kFileHeaderSize + kInfoHeaderSize || data[0] != 'B' || data[1] != 'M') return nullptr;
    const std::size_t offBits = le32(data + 10);
    const std::uint8_t* ih = data + kFileHeaderSize;
    const std::size_t headerSize = le32(ih);
    if (headerSize < kInfoHeaderSize || headerSize > size - kFileHeaderSize) return nullptr;
    const std::int32_t w = std::int32_t(le32(ih + 4));
    const std::int32_t hRaw = std::int32_t(le32(ih + 8));
    const int planes = le16(ih + 12);
    const int bpp = le16(ih + 14);
    const std::uint32_t compression = le32(ih + 16);
    std::uint32_t colours = le32(ih + 32);
    if (planes != 1 || w <= 0 || w > kMaxDimension || hRaw == 0 || hRaw < -kMaxDimension || hRaw > kMaxDimension)
        return nullptr;
    const bool topDown = hRaw < 0;
    const int h = topDown ? -hRaw : hRaw;
    const std::size_t pixels = std::size_t(w) * std::size_t(h);
    if (pixels > kMaxPixels) return nullptr;

    Channel r, g, b;
    std::size_t afterHeader = kFileHeaderSize + headerSize;
    const bool rle = compression == kRle8 || compression == kRle4;
    if (compression == kBitFields) {
        if (bpp != 16 && bpp != 32) return nullptr;
        const std::uint8_t* masks = ih + 40;
        if (headerSize < 52) {
            if (size < afterHeader + 12) return nullptr;
            masks = data + afterHeader;
            afterHeader += 12;
        }
        if (!r.init(le32(masks)) || !g.init(le32(masks + 4)) || !b.init(le32(masks + 8))) return nullptr;
    } else if (compression == kRgb) {
        if (bpp == 16) {
            r.init(0x7C00);
            g.init(0x03E0);
            b.init(0x001F);
        } else if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) {
            return nullptr;
        }
    } else if (rle) {
        // Compressed rows are stored bottom-up only.
        if (topDown || bpp != (compression == kRle8 ? 8 : 4)) return nullptr;
    } else {
        return nullptr;
    }

    std::uint32_t palette[256] = {};
    if (bpp <= 8) {
        const std::uint32_t most = 1u << bpp;
        if (colours == 0) colours = most;
        if (colours > most || size < afterHeader || (size - afterHeader) / 4 < colours) return nullptr;
        for (std::uint32_t i = 0; i < colours; ++i) palette[i] = le32(data + afterHeader + 4 * i) & 0x00FFFFFF;
    }

    if (offBits > size) return nullptr;
    const std::size_t stride = ((std::size_t(w) * std::size_t(bpp) + 31) / 32) * 4;
    if (rle ? (size - offBits) < pixels / kRlePixelsPerByte : (size - offBits) / stride < std::size_t(h))
        return nullptr;

    void* bits = nullptr;
    HBITMAP out = makeDib(w, h, 32, &bits);
    if (!out) return nullptr;
    auto bm = findBitmap(out);
    if (rle) {
        if (!decodeRle(data + offBits, size - offBits, bpp, palette, *bm)) {
            DeleteObject(out);
            return nullptr;
        }
        return out;
    }
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = data + offBits + stride * std::size_t(topDown ? y : h - 1 - y);
        auto* d = reinterpret_cast<std::uint32_t*>(bm->row(y));
        for (int x = 0; x < w; ++x) {
            std::uint32_t px;
            switch (bpp) {
            case 1: px = palette[(s[x / 8] >> (7 - x % 8)) & 1]; break;
            case 4: px = palette[x % 2 == 0 ? s[x / 2] >> 4 : s[x / 2] & 15]; break;
            case 8: px = palette[s[x]]; break;
            case 16: {
                const std::uint32_t v = le16(s + 2 * std::size_t(x));
                px = r.get(v) << 16 | g.get(v) << 8 | b.get(v);
                break;
            }
            case 24: {
                const std::uint8_t* p = s + 3 * std::size_t(x);
                px = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
                break;
            }
            default: {
                const std::uint32_t v = le32(s + 4 * std::size_t(x));
                px = compression == kBitFields ? (r.get(v) << 16 | g.get(v) << 8 | b.get(v)) : (v & 0x00FFFFFF);
                break;
            }
            }
            d[x] = px;
        }
    }
    return out;
}

HBITMAP loadBitmapFile(const char* gb2312Path) {
    if (!gb2312Path || !*gb2312Path) return nullptr;
    const QString path = QString::fromStdString(qv::text::gb2312ToUtf8(gb2312Path));
    if (!QFileInfo(path).isFile())  // a FIFO or device would block or never end
        return nullptr;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return nullptr;
    // Only what the file holds is read, and only after its header has named where the picture lies
    // within it; no file is larger than the largest picture with its headers and palette.
    constexpr qint64 kMaxFile = qint64(gdi::kMaxPixels) * 4 + 4096;
    const qint64 size = f.size();
    std::uint8_t head[kFileHeaderSize];
    if (size < qint64(kFileHeaderSize + kInfoHeaderSize) || size > kMaxFile ||
        f.read(reinterpret_cast<char*>(head), qint64(sizeof head)) != qint64(sizeof head) || head[0] != 'B' ||
        head[1] != 'M' || le32(head + 10) > std::uint64_t(size))
        return nullptr;
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(std::size_t(size));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::memcpy(bytes.data(), head, sizeof head);
    const qint64 rest = size - qint64(sizeof head);
    if (f.read(reinterpret_cast<char*>(bytes.data() + sizeof head), rest) != rest) return nullptr;
    return decodeBitmapFile(bytes.data(), bytes.size());
}

}  // namespace qv::win
