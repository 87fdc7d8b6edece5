#pragma once
// What the word tile control (TWordStyle) and the dominoes rules agree on without widgets: where a
// tile's letter cells lie, how a tile turns about its centre, and the shift state of a mouse event.
// The rules compute cell positions on the table from these, so a snapped tile lies exactly on the
// cells the control draws.
#include <QPoint>
#include <QSize>

namespace qv::shared::tile {

// A tile holds at most this many cells; longer text is cut.
constexpr int kMaxCells = 100;

// The pitch of the cell lattice: a cell and the frame line between two cells.
constexpr int pitch(int cell) { return cell + 2; }

// Size of a tile of n cells of edge `cell`. The two layouts are not mirror images: cells start 2
// pixels from the left edge but 3 from the top edge.
constexpr QSize tileSize(int cell, bool vert, int n) {
    return vert ? QSize(cell + 5, n * pitch(cell) + 3) : QSize(n * pitch(cell) + 3, cell + 5);
}

// Top-left corner of cell i within its tile.
constexpr QPoint cellOffset(int cell, bool vert, int i) {
    return vert ? QPoint(2, i * pitch(cell) + 3) : QPoint(i * pitch(cell) + 2, 2);
}

// Truncating division, as the layout arithmetic is defined (toward zero, also for negatives).
constexpr int divTrunc(int a, int b) { return a / b; }

// Where a tile at `pos` of size `size` goes when it turns: about its centre, so turning twice puts it
// back on the same pixels.
constexpr QPoint turnedPos(QPoint pos, QSize size) {
    return QPoint(pos.x() + divTrunc(size.width(), 2) - divTrunc(size.height(), 2),
                  pos.y() + divTrunc(size.height(), 2) - divTrunc(size.width(), 2));
}

// The buttons and keys down at a mouse event, compared as a whole set ("exactly the left button").
enum Shift : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,  // the second press of a double-click
};
using ShiftState = unsigned;

}  // namespace qv::shared::tile
