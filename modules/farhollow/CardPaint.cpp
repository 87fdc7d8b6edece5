/*
 * Builds the card game's pictures from CardGame state with QPainter: faces from a cell's text and
 * status, the hint image from Hint, the table picture with the red link line, and one fade frame
 * per face. Each function paints into the image or pixmap it is given or returns; none keeps
 * state.
 */
#include "CardPaint.h"

#include "TextFit.h"
#include "ui/fonts.h"

#include <QFontMetrics>
#include <QPainter>

namespace qv::farhollow {

namespace {

constexpr int kWordPoints = 14;
constexpr int kMeaningPoints = 10;

// Draws `lines` centred across the image, each in its band of the height.
void drawLines(QPainter& p, const QStringList& lines, int width, int height) {
    const QFontMetrics fm = p.fontMetrics();
    for (int k = 0; k < lines.size(); ++k) {
        const int x = (width - fm.horizontalAdvance(lines[k])) / 2;
        // lineTop gives the top of line k in its band of the height; adding the ascent turns that
        // top into the baseline drawText expects.
        const int y = qv::shared::lineTop(k, int(lines.size()), height, fm.height());
        p.drawText(x, y + fm.ascent(), lines[k]);
    }
}

}  // namespace

QImage paintFace(const QString& text, int status, int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    // Any status other than kWordCard, kUnfilled included, gets the meaning colour; with empty
    // text the card stays that plain colour.
    img.fill(status == kWordCard ? kWordColor : kMeaningColor);
    if (text.isEmpty()) return img;
    QPainter p(&img);
    QFont font = p.font();
    if (status == kWordCard) {
        // The size is measured in the regular style; bold comes after the size is chosen.
        font.setPointSize(qv::shared::fitFontSize(text, kWordPoints, width, qv::shared::widthAt(font)));
        font.setBold(true);
        p.setFont(font);
        drawLines(p, {text}, width, height);
    } else {
        font.setPointSize(kMeaningPoints);
        p.setFont(font);
        drawLines(p, qv::shared::meaningLines(text, width, qv::shared::widthIn(font)), width, height);
    }
    return img;
}

void paintHint(QImage& image, const CardGame::Hint& hint, const QColor& back, const QColor& text) {
    image.fill(back);
    QPainter p(&image);
    p.setPen(text);
    QFont font(qv::ui::installedFace(QStringLiteral("楷体_GB2312")));
    font.setBold(true);
    const struct {
        const QString& line;
        int points, y;
    } lines[] = {{hint.title, 12, 5}, {hint.word, 20, 30}, {hint.meaning, 14, 65}};
    for (const auto& l : lines) {
        font.setPointSize(l.points);
        p.setFont(font);
        const QFontMetrics fm(font);
        p.drawText((image.width() - fm.horizontalAdvance(l.line)) / 2, l.y + fm.ascent(), l.line);
    }
    // The sweep blanks from clearedFrom to the right edge: on a 400-pixel image step 9 gives 360
    // and blanks the last 40 pixels, while step 10 gives 400 and blanks nothing.
    if (hint.clearedFrom >= 0 && hint.clearedFrom < image.width())
        p.fillRect(hint.clearedFrom, 0, image.width() - hint.clearedFrom, image.height(), back);
}

QPixmap tablePicture(const QPixmap& bottom, const std::optional<CardGame::Line>& line, int tableW, int tableH) {
    QPixmap pic = bottom;
    if (!line || pic.isNull()) return pic;
    QPainter p(&pic);
    p.setPen(QPen(Qt::red, 3));
    // Each axis scales separately: x 300 on an 800-pixel table becomes 150 on a 400-pixel picture.
    const Point a = CardGame::toPicture(line->from, tableW, tableH, pic.width(), pic.height());
    const Point b = CardGame::toPicture(line->to, tableW, tableH, pic.width(), pic.height());
    p.drawLine(a.x, a.y, b.x, b.y);
    return pic;
}

// Source over with a constant alpha, no per-pixel alpha: QPainter's opacity does exactly this, on
// its vectorised paths.
void blendPiece(QImage& face, const QImage& table, QPoint at, int alpha) {
    // Frame 32 gives alpha 0 (256 masked to 8 bits), so it draws nothing; alpha above 255 is held
    // at full opacity.
    if (alpha <= 0 || face.isNull()) return;
    QPainter p(&face);
    p.setOpacity(std::min(alpha, 255) / 255.0);
    p.drawImage(QPoint(0, 0), table, QRect(at, face.size()));
}

}  // namespace qv::farhollow
