/*
 * Paints a BoardModel's state, read only through its const accessors: the tiled backdrop, the
 * beam, the shown board cells offset by scroll_, the burst pictures, the hand stacked above the
 * base under the current column, and the hint. Pointer moves and presses are only forwarded
 * through the onMove and onPress callbacks; the owner changes the model and asks for a repaint.
 */
#include "BoardView.h"

#include "TextFit.h"
#include "mediapak/mediapak.h"
#include "ui/fonts.h"

#include <QMouseEvent>
#include <QPainter>

namespace qv::cobbleton {

namespace {

// The base strip under the hand is one cell high.
constexpr int kBaseHeight = kCellH;

QFont cellFont(int size) {
    QFont f(qv::ui::installedFace(QStringLiteral("宋体")));
    f.setBold(true);
    f.setPointSize(size);
    return f;
}

}  // namespace

BoardView::BoardView(const BoardModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("pBack"));
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    // Beside the 180-pixel side column a 1024-pixel-wide desktop leaves a few pixels less than the six
    // columns: the board may lose that strip of its last column, its cells keep their places.
    setMinimumSize(kCols * kCellW - kCellW / 4, kRows * kCellH + kBaseHeight);
    bottom_ = qv::media::bitmapPicture(QStringLiteral("Bottom"));
    beam_ = qv::media::jpegPicture(QStringLiteral("BeamPic"));
    word_ = qv::media::jpegPicture(QStringLiteral("wBack"));
    meaning_ = qv::media::jpegPicture(QStringLiteral("sBack"));
    burstUp_[0] = qv::media::jpegPicture(QStringLiteral("dBurst"));
    burstDown_[0] = qv::media::jpegPicture(QStringLiteral("fBurst"));
    burstUp_[1] = qv::media::jpegPicture(QStringLiteral("dBurst1"));
    burstDown_[1] = qv::media::jpegPicture(QStringLiteral("fBurst1"));
}

void BoardView::setBurst(int row, int column, int frame) {
    burstRow_ = row;
    burstCol_ = column;
    burstFrame_ = frame;
}

QRect BoardView::baseRect() const {
    // The base sits at the widget's bottom under the current column, so it follows the pointer's
    // column.
    return {model_.currentColumn() * kCellW, height() - kBaseHeight, kCellW, kBaseHeight};
}

// Slot n lies n cells above the base: hand cell 1 sits directly on it, and cell 3 sits three rows
// up.
QRect BoardView::slotRect(int n) const { return baseRect().translated(0, -n * kCellH); }

int BoardView::cellFontSize(const Cell& cell, int limit) const {
    // Meanings use a fixed 9 points; words start at 14 and shrink one point at a time until their
    // width is under limit, never going below 1.
    if (cell.status != kWord) return 9;
    const auto measure = [this](const QString& text, int size) {
        return QFontMetrics(cellFont(size)).horizontalAdvance(text);
    };
    int size = 14;
    while (size > 1 && measure(cell.text, size) >= limit) --size;
    return size;
}

void BoardView::drawCell(QPainter& p, const QRect& r, const Cell& cell) {
    const QPixmap& pic = cell.status == kWord ? word_ : meaning_;
    if (!pic.isNull())
        p.drawPixmap(r, pic);
    else
        p.fillRect(r, cell.status == kWord ? QColor(0xC8, 0xDC, 0xF0) : QColor(0xF0, 0xE6, 0xC8));
    p.setFont(cellFont(cellFontSize(cell)));
    p.setPen(Qt::black);
    p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextWordWrap, cell.text);
}

void BoardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The backdrop tile by tile: each is a plain copy, where one tiled fill of the whole board is split
    // among Qt's painting threads and waited for, which a busy machine makes the window wait on.
    if (!bottom_.isNull())
        for (int y = 0; y < height(); y += bottom_.height())
            for (int x = 0; x < width(); x += bottom_.width()) p.drawPixmap(x, y, bottom_);
    else
        p.fillRect(rect(), QColor(0x20, 0x30, 0x50));
    const int held = int(model_.hand().size());
    const QRect base = baseRect();
    // The beam from the current column's lowest cell down to the hand, behind the cells.
    if (model_.running()) {
        const int top = std::max(0, model_.beamTop());
        // The beam runs from the lowest cell's top down to the top of the highest hand slot; with
        // nothing held, slotRect(0) is the base itself, so the beam reaches the base.
        const QRect beam(base.left(), top, kCellW, slotRect(held).top() - top);
        if (beam.height() > 0) {
            if (!beam_.isNull())
                p.drawPixmap(beam, beam_);
            else
                p.fillRect(beam, QColor(255, 255, 255, 60));
        }
    }
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            if (model_.cell(r, c).shown) drawCell(p, cellRect(r, c).translated(0, scroll_), model_.cell(r, c));
    if (scroll_ < 0)  // the row entering at the top
        for (int c = 0; c < kCols; ++c) drawCell(p, cellRect(-1, c).translated(0, scroll_), model_.cell(0, c));
    if (burstFrame_ > 0) {
        // Frames 1 and 2 pick the first or the second pair of pictures, the upper one over the
        // matched upper cell and the lower one a row below; frame 0 draws none.
        const int f = burstFrame_ - 1;
        p.drawPixmap(cellRect(burstRow_, burstCol_), burstUp_[f]);
        p.drawPixmap(cellRect(burstRow_ + 1, burstCol_), burstDown_[f]);
    }
    for (int n = 1; n <= held; ++n) drawCell(p, slotRect(n), model_.hand()[size_t(n - 1)]);
    if (model_.running()) {
        p.fillRect(base, QColor(0x3A, 0x6E, 0xA5));
        p.setPen(Qt::red);
        p.fillRect(QRect(0, base.top() - 2, width(), 2), Qt::red);
    }
    if (!model_.hint().isEmpty()) {
        QFont f(qv::ui::installedFace(QStringLiteral("楷体_GB2312")));
        f.setPointSize(12);
        p.setFont(f);
        p.setPen(Qt::yellow);
        // With the base in columns 3 to 5 (left edge 420 and up), the hint fits to its left;
        // otherwise it spans the width over the base.
        p.drawText(QRect(4, base.top(), base.left() > 300 ? base.left() - 8 : width() - 8, kBaseHeight),
                   Qt::AlignVCenter | Qt::AlignLeft, model_.hint());
    }
}

void BoardView::mouseMoveEvent(QMouseEvent* e) {
    // Only the x coordinate is passed on; the model picks the column from it.
    if (onMove) onMove(int(e->position().x()));
}

void BoardView::mousePressEvent(QMouseEvent* e) {
    if (!onPress) return;
    // Any button other than left or right is passed on as Middle.
    const auto b = e->button() == Qt::LeftButton    ? BoardModel::Button::Left
                   : e->button() == Qt::RightButton ? BoardModel::Button::Right
                                                    : BoardModel::Button::Middle;
    onPress(b);
}

}  // namespace qv::cobbleton
