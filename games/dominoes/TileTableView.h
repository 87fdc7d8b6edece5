#pragma once
// The 25 tiles of a DominoTable as word tile controls on a table panel: made once per window, named
// "Word0" to "Word24", their mouse events passed on by tile index (the chord protocol's input), and
// kept in step with the table. Both dominoes windows show their table through it.
#include "DominoTable.h"
#include "tsControl.h"

#include <QColor>
#include <QFont>

#include <array>
#include <functional>

namespace qv::dominoes {

class TileTableView {
public:
    struct Colours {
        QColor table;    // a tile in the hand
        QColor pressed;  // held by the left button
        QColor placed;   // on the table
    };
    struct Handlers {
        std::function<void(int tile, tile::ShiftState shift, QPoint at)> press;
        std::function<void(QPoint at)> move;
        std::function<void()> release;
    };

    TileTableView(QWidget* panel, Handlers handlers) : panel_(panel), handlers_(std::move(handlers)) {}

    // Makes the tiles that do not exist yet (their handlers go on before their first words), hidden,
    // with the hand-point cursor and `font`.
    void create(const QFont& font);
    bool created() const { return tiles_[0] != nullptr; }
    qv::shared::TWordStyle* tile(int i) const { return tiles_[size_t(i)]; }
    // The tile a mouse event's sender belongs to, or -1.
    int indexOf(QWidget* sender) const;
    void setFont(const QFont& font);
    // Shows the table as it stands: words, blanks, layout, colour, position, visibility, stacking.
    void sync(const DominoTable& table, const Colours& colours);
    // The tiles go when control returns to the event loop: a close can come from inside a tile's
    // own press.
    void free();

private:
    QWidget* panel_;
    Handlers handlers_;
    std::array<qv::shared::TWordStyle*, kTileCount> tiles_{};
    std::array<unsigned, kTileCount> shownZ_{};
};

}  // namespace qv::dominoes
