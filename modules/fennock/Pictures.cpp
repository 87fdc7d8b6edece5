/*
 * Paints the game's pictures at run time with QPainter into RGB32 images. Each strip or picture is
 * first filled with the magenta key, so keyed() can later make its unpainted pixels transparent.
 * The strips hold equal-width cells side by side. The background is painted over every pixel and
 * uses no key.
 */
#include "Pictures.h"

#include <QLinearGradient>
#include <QPainter>

namespace qv::fennock {

namespace {

// Any pixel left at this colour is turned transparent by keyed().
const QColor kKey(255, 0, 255);

// One card cell at x: a top-to-bottom gradient inside a rounded outline, inset by one pixel, so a
// 136-wide cell holds a 133 by 41 card.
void card(QPainter& p, int x, const QColor& top, const QColor& bottom) {
    QLinearGradient g(0, 0, 0, 44);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(x + 1, 1, 133, 41), 5, 5);
}

void label(QPainter& p, const QRect& r, const QString& text, const QColor& colour, int px) {
    QFont f(QString::fromUtf8("SimSun"));  // a copy: Qt's font cache outlives this library
    f.setPixelSize(px);
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

}  // namespace

QImage cardStrip() {
    // Four 136-pixel cells, 544 wide: meaning at 0, word at 136, marker at 272, shadow at 408.
    QImage img(4 * 136, 44, QImage::Format_RGB32);
    img.fill(kKey);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    card(p, 0, QColor(255, 250, 215), QColor(240, 215, 150));    // meaning
    card(p, 136, QColor(225, 240, 255), QColor(160, 200, 240));  // word
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 200, 40));
    // The apex sits at 272 + 68, the middle of the third cell.
    p.drawPolygon(QPolygon({QPoint(272 + 48, 40), QPoint(272 + 68, 4), QPoint(272 + 88, 40)}));  // base marker
    p.setBrush(QColor(20, 20, 20));
    p.drawRect(408 + 1, 1, 133, 41);  // shadow
    return img;
}

QImage resultStrip() {
    // Four 187-pixel cells, 748 wide: won at 0, lost at 187, and the dark shadows at 374 and 561.
    QImage img(4 * 187, 57, QImage::Format_RGB32);
    img.fill(kKey);
    QPainter p(&img);
    p.setPen(QColor(80, 40, 0));
    p.setBrush(QColor(255, 215, 60));
    p.drawRoundedRect(QRect(1, 1, 184, 54), 8, 8);
    label(p, QRect(0, 0, 187, 57), QStringLiteral("胜利!"), QColor(160, 20, 20), 32);
    p.setBrush(QColor(150, 170, 200));
    p.setPen(QColor(30, 30, 60));
    p.drawRoundedRect(QRect(187 + 1, 1, 184, 54), 8, 8);
    label(p, QRect(187, 0, 187, 57), QStringLiteral("失败"), QColor(20, 20, 80), 32);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(10, 10, 10));
    p.drawRoundedRect(QRect(374 + 1, 1, 184, 54), 8, 8);
    p.drawRoundedRect(QRect(561 + 1, 1, 184, 54), 8, 8);
    return img;
}

QImage readyPicture() {
    QImage img(104, 32, QImage::Format_RGB32);
    img.fill(kKey);
    QPainter p(&img);
    p.setPen(QColor(0, 90, 0));
    p.setBrush(QColor(120, 220, 120));
    p.drawRoundedRect(QRect(1, 1, 101, 29), 6, 6);
    label(p, QRect(0, 0, 104, 32), QStringLiteral("准备"), QColor(0, 60, 0), 20);
    return img;
}

QImage background(int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, height);
    g.setColorAt(0, QColor(30, 60, 110));
    g.setColorAt(1, QColor(10, 25, 55));
    p.fillRect(img.rect(), g);
    p.setPen(QColor(255, 255, 255, 25));
    // A faint line every 136 pixels marks the card columns. A width of 816 gives lines at 136,
    // 272, 408, 544 and 680.
    for (int x = 136; x < width; x += 136) p.drawLine(x, 0, x, height);
    return img;
}

QImage keyed(const QImage& picture) {
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = kKey.rgb();
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((row[x] | 0xff000000u) == key) row[x] = 0;
    }
    return out;
}

}  // namespace qv::fennock
