// Windows bitmap files. Every size in the file is checked against the bytes actually present before
// anything is allocated or read, in size_t arithmetic, so a damaged file is refused instead of read
// past its end.
#include "gdi_internal.h"

#include "text/gb2312.h"
#include "win/gdi.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <bit>
#include <cstring>

namespace {

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;

struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    bool init(std::uint32_t m) {
        mask = m;
        if (m == 0)
            return true;
        shift = std::countr_zero(m);
        const std::uint32_t v = m >> shift;
        if ((v & (v + 1)) != 0)  // not one run of set bits
            return false;
        max = v;
        return true;
    }
    std::uint32_t get(std::uint32_t p) const {
        if (!mask)
            return 0;
        const std::uint64_t v = (p & mask) >> shift;
        return std::uint32_t((v * 255 + max / 2) / max);
    }
};

}  // namespace

namespace qv::win {

HBITMAP decodeBitmapFile(const std::uint8_t* data, std::size_t size) {
    using namespace gdi;
    if (!data || size < 14 + 40 || data[0] != 'B' || data[1] != 'M')
        return nullptr;
    const std::size_t offBits = le32(data + 10);
    const std::uint8_t* ih = data + 14;
    const std::size_t headerSize = le32(ih);
    if (headerSize < 40 || headerSize > size - 14)
        return nullptr;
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
    if (std::size_t(w) * std::size_t(h) > kMaxPixels)
        return nullptr;

    Channel r, g, b;
    std::size_t afterHeader = 14 + headerSize;
    if (compression == kBitFields) {
        if (bpp != 16 && bpp != 32)
            return nullptr;
        const std::uint8_t* masks = ih + 40;
        if (headerSize < 52) {
            if (size < afterHeader + 12)
                return nullptr;
            masks = data + afterHeader;
            afterHeader += 12;
        }
        if (!r.init(le32(masks)) || !g.init(le32(masks + 4)) || !b.init(le32(masks + 8)))
            return nullptr;
    } else if (compression == kRgb) {
        if (bpp == 16) {
            r.init(0x7C00);
            g.init(0x03E0);
            b.init(0x001F);
        } else if (bpp != 8 && bpp != 24 && bpp != 32) {
            return nullptr;
        }
    } else {
        return nullptr;
    }

    std::uint32_t palette[256] = {};
    if (bpp == 8) {
        if (colours == 0)
            colours = 256;
        if (colours > 256 || size < afterHeader || (size - afterHeader) / 4 < colours)
            return nullptr;
        for (std::uint32_t i = 0; i < colours; ++i)
            palette[i] = le32(data + afterHeader + 4 * i) & 0x00FFFFFF;
    }

    const std::size_t stride = ((std::size_t(w) * std::size_t(bpp) + 31) / 32) * 4;
    if (offBits > size || (size - offBits) / stride < std::size_t(h))
        return nullptr;

    void* bits = nullptr;
    HBITMAP out = makeDib(w, h, 32, &bits);
    if (!out)
        return nullptr;
    auto bm = findBitmap(out);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = data + offBits + stride * std::size_t(topDown ? y : h - 1 - y);
        auto* d = reinterpret_cast<std::uint32_t*>(bm->row(y));
        for (int x = 0; x < w; ++x) {
            std::uint32_t px;
            switch (bpp) {
            case 8:
                px = palette[s[x]];
                break;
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
    if (!gb2312Path || !*gb2312Path)
        return nullptr;
    const QString path = QString::fromStdString(qv::text::gb2312ToUtf8(gb2312Path));
    if (!QFileInfo(path).isFile())  // a FIFO or device would block or never end
        return nullptr;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    // A bitmap never needs more than its largest picture and palette; refuse anything bigger than that.
    constexpr qint64 kMaxFile = qint64(gdi::kMaxPixels) * 4 + 4096;
    if (!f.isSequential() && f.size() > kMaxFile)
        return nullptr;
    const QByteArray bytes = f.read(kMaxFile);
    return decodeBitmapFile(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
}

}  // namespace qv::win
