#pragma once
// The board panel (pBack): paints BoardModel's cells, the base under the current column, the beam and
// the hand, and turns the pointer into the model's column choice, takes and put-backs.
#include "BoardModel.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

namespace qv::cobbleton {

class BoardView : public QWidget {
    Q_OBJECT
public:
    explicit BoardView(const BoardModel& model, QWidget* parent = nullptr);

    std::function<void(int x)> onMove;
    std::function<void(BoardModel::Button)> onPress;

    // The push animation: the board drawn `offset` px (-45..0) from its place, the rows entering from the top.
    void setScroll(int offset) { scroll_ = offset; }
    // The burst frames over the matched pair (upper row, column); frame 0 hides them.
    void setBurst(int row, int column, int frame);

    // Where the cell (r, c) and the hand's slot n (1..3) lie.
    static QRect cellRect(int r, int c) { return {c * kCellW, r * kCellH, kCellW, kCellH}; }
    QRect baseRect() const;
    QRect slotRect(int n) const;
    // Font size for a cell's text: a word 14 pt lowered until it fits, a meaning 9 pt.
    int cellFontSize(const Cell& cell, int limit = kCellW) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void drawCell(QPainter& p, const QRect& r, const Cell& cell);

    const BoardModel& model_;
    QPixmap bottom_, beam_, word_, meaning_, burstUp_[2], burstDown_[2];
    int scroll_ = 0;
    int burstRow_ = -1, burstCol_ = -1, burstFrame_ = 0;
};

}  // namespace qv::cobbleton
