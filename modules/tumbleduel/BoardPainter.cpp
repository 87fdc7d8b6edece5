/*
 * Draws one falling-word board and maps left clicks onto its cells. BoardPainter::paint covers the
 * whole panel in one pass: the caption colour first, then the backdrop, each shown meaning row and
 * word slot on its picture, and the burst pictures over the selected pair. The painter keeps
 * several caches: decoded pictures for the whole process, and per painter the stretched backdrop,
 * bold fonts by size and fitted meaning layouts. BoardPanel holds only a reference to the
 * FallBoard, so the board must outlive the panel. It repaints from the board's current state on
 * every paint event.
 */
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

// Fills the full panel width before the backdrop, so it shows wherever the backdrop and cells
// leave space.
const QColor kActiveCaption(0x0a, 0x24, 0x6a);

// Each picture is decoded once per process.
const QPixmap& picture(const char* name) {
    // Entries are never evicted, and whatever jpegPicture returns for a name is kept, so each name
    // is decoded at most once.
    static QHash<QByteArray, QPixmap> cache;
    auto it = cache.find(name);
    if (it == cache.end()) it = cache.insert(name, qv::media::jpegPicture(QString::fromLatin1(name)));
    return *it;
}

}  // namespace

// Rebuilt only when the height changes, so a resize costs one scaling and ordinary repaints cost
// none; the width stays kBackdropWidth.
const QPixmap& BoardPainter::backdrop(int height) {
    // Stretched as a plain scaled drawPixmap stretches it, so the board looks as it did when that ran
    // on every repaint.
    if (backdrop_.height() != height) {
        backdrop_ = QPixmap(BoardGeometry::kBackdropWidth, height);
        QPainter p(&backdrop_);
        p.drawPixmap(backdrop_.rect(), picture("TumblePic"));
    }
    return backdrop_;
}

// One bold font per point size. The face lookup runs once per process through the function-local
// static.
const QFont& BoardPainter::font(int pointSize) {
    auto it = fonts_.find(pointSize);
    if (it == fonts_.end()) {
        static const QString face = qv::ui::installedFace(QStringLiteral("宋体"));
        QFont f(face);
        f.setPointSize(pointSize);
        f.setBold(true);
        it = fonts_.insert(pointSize, f);
    }
    return *it;
}

const qv::shared::FittedLayout& BoardPainter::meaning(const QString& text) {
    using qv::fallboard::CellTextInsetX;
    using qv::fallboard::CellTextInsetY;
    auto it = meanings_.find(text);
    if (it == meanings_.end()) {
        // Clearing the whole cache at 256 entries bounds its size; texts needed again are simply
        // fitted again. A reference from an earlier call must not be kept past the next call.
        if (meanings_.size() >= 256) meanings_.clear();  // the meanings of a few groups at most
        // The text is fitted into the cell less its inset on each side, in the bold 9-point font.
        it = meanings_.insert(
            text, qv::shared::fitIntoBox(QSize(CellWidth - 2 * CellTextInsetX, CellHeight - 2 * CellTextInsetY), text,
                                         font(9)));
    }
    return *it;
}

void BoardPainter::paint(QPainter& p, const FallBoard& board, const BoardGeometry& g, int height) {
    using qv::fallboard::CellTextInsetX;
    using qv::fallboard::CellTextInsetY;
    // The panel sets WA_OpaquePaintEvent, so this fill must cover every pixel; otherwise stale
    // content would show through.
    p.fillRect(0, 0, g.width, height, kActiveCaption);
    p.drawPixmap(g.backdropLeft(), 0, backdrop(height));
    p.setPen(Qt::black);
    for (int r = 0; r < VisibleRows; ++r) {
        // Hidden rows draw nothing, neither picture nor text.
        if (!board.meaningShown(r)) continue;
        const QRect rect(g.meaningLeft(), qv::fallboard::meaningTop(r), CellWidth, CellHeight);
        const Picture pic = board.meaningPicture(r);
        if (pic != Picture::None) p.drawPixmap(rect, picture(qv::fallboard::pictureName(pic)));
        qv::shared::drawFitted(p, rect.topLeft() + QPoint(CellTextInsetX, CellTextInsetY),
                               meaning(board.meaningLabel(r).text));
    }
    for (int s = 0; s < RowCount; ++s) {
        if (!board.slotShown(s)) continue;
        const FallBoard::Slot& slot = board.slot(s);
        const QRect r(g.wordLeft(), slot.top, CellWidth, CellHeight);
        if (board.slotPicture(s) != Picture::None)
            p.drawPixmap(r, picture(qv::fallboard::pictureName(board.slotPicture(s))));
        p.setFont(font(slot.fontSize));
        // A 2-pixel margin on each side; the text is centred and wrapped at word boundaries.
        p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextWordWrap, slot.text);
    }
    // Both halves of the burst use the same frame. A nonzero burstFrame picks the "1" pictures for
    // the meaning and the word together.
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
    // The smallest height that still shows all of slot 0 plus 5 pixels.
    setMinimumHeight(qv::fallboard::slotTop(0) + CellHeight + 5);
    // Tells Qt that paint fills the whole widget, so no background is erased before each repaint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BoardPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    painter_.paint(p, board_, geometry_, height());
}

void BoardPanel::mouseReleaseEvent(QMouseEvent* e) {
    // A panel without onClick ignores every release. Only a left-button release selects a cell.
    if (!onClick || e->button() != Qt::LeftButton) return;
    const QPoint at = e->position().toPoint();
    // Meaning rows are checked before word slots, and the first shown cell containing the point
    // gets the click, as column 0 for a meaning or column 1 for a word.
    for (int r = 0; r < VisibleRows; ++r)
        if (board_.meaningShown(r) &&
            QRect(geometry_.meaningLeft(), qv::fallboard::meaningTop(r), CellWidth, CellHeight).contains(at))
            return onClick(0, r);
    for (int s = 0; s < RowCount; ++s)
        if (board_.slotShown(s) && QRect(geometry_.wordLeft(), board_.slot(s).top, CellWidth, CellHeight).contains(at))
            return onClick(1, s);
}

}  // namespace qv::tumbleduel
