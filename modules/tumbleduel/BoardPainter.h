#pragma once
// One falling-word board drawn in a single QPainter pass: the panel colour, the meaning backdrop,
// the meaning rows and word slots on their pictures, and the burst pictures. BoardPanel is the
// widget that shows it and turns clicks into cells.
#include "FallBoard.h"
#include "TextFit.h"

#include <QHash>
#include <QPixmap>
#include <QWidget>

#include <functional>

namespace qv::tumbleduel {

// Meaning and word columns of a board `width` wide whose backdrop lies along its left side (the
// mouse board) or its right side (the keyboard board): both word columns face the centre.
struct BoardGeometry {
    static constexpr int kPanelWidth = 340;
    static constexpr int kBackdropWidth = 160;
    bool backdropRight = false;
    int width = kPanelWidth;
    int backdropLeft() const { return backdropRight ? width - kBackdropWidth : 0; }
    int meaningLeft() const { return backdropLeft() + (kBackdropWidth - qv::fallboard::CellWidth) / 2; }
    int wordLeft() const {
        const int free = (width - kBackdropWidth - qv::fallboard::CellWidth) / 2;
        return backdropRight ? free : kBackdropWidth + free;
    }
};

// Paints boards, keeping what the next repaint can use again: the backdrop stretched to the board's
// height, a font for each size and each meaning fitted into its cell.
class BoardPainter {
public:
    void paint(QPainter& p, const qv::fallboard::FallBoard& board, const BoardGeometry& g, int height);

private:
    const QPixmap& backdrop(int height);
    const QFont& font(int pointSize);
    const qv::shared::FittedLayout& meaning(const QString& text);

    QPixmap backdrop_;
    QHash<int, QFont> fonts_;
    QHash<QString, qv::shared::FittedLayout> meanings_;
};

class BoardPanel : public QWidget {
public:
    BoardPanel(const qv::fallboard::FallBoard& board, BoardGeometry geometry, QWidget* parent);
    const BoardGeometry& geometry() const { return geometry_; }
    // Left clicks on a shown cell: column 0 a meaning row, 1 a word slot. None: the panel takes no
    // mouse input.
    std::function<void(int column, int index)> onClick;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    const qv::fallboard::FallBoard& board_;
    BoardGeometry geometry_;
    BoardPainter painter_;
};

}  // namespace qv::tumbleduel
