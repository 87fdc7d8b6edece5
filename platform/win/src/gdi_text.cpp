#include "gdi_internal.h"

#include "text/qgb2312.h"
#include "win/gdi.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>

using namespace qv::win::gdi;

HFONT CreateFontA(int height, int, int, int, int weight, DWORD italic, DWORD underline, DWORD strikeOut, DWORD, DWORD,
                  DWORD, DWORD quality, DWORD, const char* faceName) {
    auto f = std::make_shared<Font>();
    if (faceName && *faceName) f->font.setFamily(qv::text::fromGb2312(faceName));
    // A negative height is the character height, a positive one the cell height (a little more).
    if (height < 0)
        f->font.setPixelSize(std::clamp(-height, 1, 4096));
    else if (height > 0)
        f->font.setPixelSize(std::clamp(height * 7 / 8, 1, 4096));
    else
        f->font.setPixelSize(12);
    if (weight > 0) f->font.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    f->font.setItalic(italic != 0);
    f->font.setUnderline(underline != 0);
    f->font.setStrikeOut(strikeOut != 0);
    if (quality == NONANTIALIASED_QUALITY) f->font.setStyleStrategy(QFont::NoAntialias);
    return addFont(f);
}

namespace qv::win {

HFONT fontFromQFont(const QFont& font) {
    auto f = std::make_shared<Font>();
    f->font = font;
    return addFont(f);
}

}  // namespace qv::win

namespace {

int qtAlignment(UINT format) {
    int flags = 0;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    // The window system centres vertically only single lines.
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
        flags |= Qt::AlignVCenter;
    else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
        flags |= Qt::AlignBottom;
    else
        flags |= Qt::AlignTop;
    if (format & DT_SINGLELINE)
        flags |= Qt::TextSingleLine;
    else if (format & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    return flags;
}

}  // namespace

int DrawTextA(HDC hdc, const char* text, int count, RECT* rect, UINT format) {
    auto dc = findDc(hdc);
    if (!dc || !text || !rect) return 0;
    const std::size_t n = count < 0 ? std::strlen(text) : std::size_t(count);
    const QString s = qv::text::fromGb2312(QByteArray(text, qsizetype(n)));
    QFont font = dc->font ? dc->font->font : QFont();
    if (!dc->textAntialiasing) font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics fm(font);
    const int flags = qtAlignment(format);

    if (format & DT_CALCRECT) {
        QRect r;
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
            const int w = std::max<LONG>(1, rect->right - rect->left);
            r = fm.boundingRect(QRect(0, 0, w, 1 << 24), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, s);
        } else {
            r = fm.boundingRect(QRect(0, 0, 1 << 24, 1 << 24),
                                Qt::AlignLeft | Qt::AlignTop | (flags & Qt::TextSingleLine), s);
        }
        const int height = s.isEmpty() ? 0 : std::max(r.height(), fm.height());
        rect->right = rect->left + (s.isEmpty() ? 0 : r.width());
        rect->bottom = rect->top + height;
        return height;
    }
    if (dc->display) return fm.height();

    Bitmap& b = *dc->bitmap;
    const QRect target(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    QRect area = QRect(0, 0, b.width, b.height);
    if (!(format & DT_NOCLIP)) area &= target;
    if (area.isEmpty() || s.isEmpty()) return s.isEmpty() ? 0 : fm.height();

    // Glyph coverage goes to a mask first; the pixels are then written in the bitmap's own format, so
    // 16- and 24-bit bitmaps and the zero top byte of 32-bit pixels come out right.
    QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::TextAntialiasing, dc->textAntialiasing);
        p.setFont(font);
        p.setPen(Qt::white);
        p.translate(-area.topLeft());
        p.drawText(target, flags, s);
    }
    const std::uint32_t c = ((dc->textColor & 0xFF) << 16) | (dc->textColor & 0xFF00) | ((dc->textColor >> 16) & 0xFF);
    for (int y = 0; y < area.height(); ++y) {
        const auto* m = reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            const std::uint32_t a = m[x] >> 24;
            if (a == 0) continue;
            const int px = area.x() + x, py = area.y() + y;
            if (!dc->textAntialiasing || a == 255) {
                if (a >= 128) b.set(px, py, c);
                continue;
            }
            const std::uint32_t d = b.get(px, py);
            std::uint32_t out = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const std::uint32_t cc = (c >> shift) & 0xFF, dd = (d >> shift) & 0xFF;
                out |= ((cc * a + dd * (255 - a) + 127) / 255) << shift;
            }
            b.set(px, py, out);
        }
    }
    return fm.height();
}
