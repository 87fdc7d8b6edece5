#include "BoardPainter.h"

#include "TextFit.h"
#include "mediapak/mediapak.h"
#include "ui/fonts.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>

namespace qv::tumbleduel {

using qv::fallboard::CellHeight;
using qv::fallboard::CellWidth;
using qv::fallboard::FallBoard;
using qv::fallboard::Picture;
using qv::fallboard::RowCount;
using qv::fallboard::VisibleRows;

namespace {

const QColor kActiveCaption(0x0a, 0x24, 0x6a);

// Each picture is decoded once per process.
const QPixmap& picture(const char* name) {
    static QHash<QByteArray, QPixmap> cache;
    auto it = cache.find(name);
    if (it == cache.end()) it = cache.insert(name, qv::media::jpegPicture(QString::fromLatin1(name)));
    return *it;
}

QFont songFont(int pointSize) {
    static const QString face = qv::ui::installedFace(QStringLiteral("宋体"));
    QFont f(face);
    f.setPointSize(pointSize);
    f.setBold(true);
    return f;
}

void cell(QPainter& p, const QRect& r, Picture pic, const QString& text, const QFont& font) {
    if (pic != Picture::None) p.drawPixmap(r, picture(qv::fallboard::pictureName(pic)));
    p.setFont(font);
    p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextWordWrap, text);
}

// A meaning inside its picture's frame, smaller or on more lines when long.
void meaningCell(QPainter& p, const QRect& r, Picture pic, const QString& text, const QFont& font) {
    if (pic != Picture::None) p.drawPixmap(r, picture(qv::fallboard::pictureName(pic)));
    using qv::fallboard::CellTextInsetX;
    using qv::fallboard::CellTextInsetY;
    qv::shared::drawFittedText(p, r.adjusted(CellTextInsetX, CellTextInsetY, -CellTextInsetX, -CellTextInsetY), text,
                               font);
}

}  // namespace

void paintBoard(QPainter& p, const FallBoard& board, const BoardGeometry& g, int height) {
    p.fillRect(0, 0, g.width, height, kActiveCaption);
    p.drawPixmap(QRect(g.backdropLeft(), 0, BoardGeometry::kBackdropWidth, height), picture("TumblePic"));
    p.setPen(Qt::black);
    const QFont meaningFont = songFont(9);
    for (int r = 0; r < VisibleRows; ++r) {
        if (!board.meaningShown(r)) continue;
        const QRect rect(g.meaningLeft(), qv::fallboard::meaningTop(r), CellWidth, CellHeight);
        meaningCell(p, rect, board.meaningPicture(r), board.meaningLabel(r).text, meaningFont);
    }
    for (int s = 0; s < RowCount; ++s) {
        if (!board.slotShown(s)) continue;
        const FallBoard::Slot& slot = board.slot(s);
        cell(p, QRect(g.wordLeft(), slot.top, CellWidth, CellHeight), board.slotPicture(s), slot.text,
             songFont(slot.fontSize));
    }
    if (board.bursting() && board.selMeaning() >= 0) {
        const bool second = board.burstFrame() != 0;
        p.drawPixmap(QRect(g.meaningLeft(), qv::fallboard::meaningTop(board.selMeaning()), CellWidth, CellHeight),
                     picture(second ? "dBurst1" : "dBurst"));
        p.drawPixmap(QRect(g.wordLeft(), board.slot(board.selWord()).top, CellWidth, CellHeight),
                     picture(second ? "fBurst1" : "fBurst"));
    }
}

BoardPanel::BoardPanel(const FallBoard& board, BoardGeometry geometry, QWidget* parent)
    : QWidget(parent), board_(board), geometry_(geometry) {
    setFixedWidth(geometry.width);
    setMinimumHeight(qv::fallboard::slotTop(0) + CellHeight + 5);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BoardPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBoard(p, board_, geometry_, height());
}

void BoardPanel::mouseReleaseEvent(QMouseEvent* e) {
    if (!onClick || e->button() != Qt::LeftButton) return;
    const QPoint at = e->position().toPoint();
    for (int r = 0; r < VisibleRows; ++r)
        if (board_.meaningShown(r) &&
            QRect(geometry_.meaningLeft(), qv::fallboard::meaningTop(r), CellWidth, CellHeight).contains(at))
            return onClick(0, r);
    for (int s = 0; s < RowCount; ++s)
        if (board_.slotShown(s) && QRect(geometry_.wordLeft(), board_.slot(s).top, CellWidth, CellHeight).contains(at))
            return onClick(1, s);
}

}  // namespace qv::tumbleduel
