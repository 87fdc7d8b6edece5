/*
 * Builds the table's word tile controls on the panel and keeps them in step with a DominoTable.
 * create makes whichever tiles are missing and wires their mouse events to the Handlers by tile
 * index. indexOf maps an event's sender back to that index through the tile's object name, and
 * sync copies each Tile's state onto its control. free schedules the controls' deletion and
 * empties the slots, so a later create makes them anew.
 */
#include "TileTableView.h"

namespace qv::dominoes {

using qv::shared::TWordStyle;

void TileTableView::create(const QFont& font) {
    for (int i = 0; i < kTileCount; ++i) {
        TWordStyle*& t = tiles_[size_t(i)];
        if (!t) {
            t = new TWordStyle(panel_);
            t->setObjectName(QStringLiteral("Word%1").arg(i));
            t->setCursor(Qt::PointingHandCursor);
            t->OnMouseDown = [this](QWidget* sender, Qt::MouseButton, tile::ShiftState shift, int x, int y) {
                // The index is found from the sender when the event comes, not captured, and a
                // press from anything that is not one of this view's tiles is dropped.
                const int i = indexOf(sender);
                if (i >= 0 && handlers_.press) handlers_.press(i, shift, {x, y});
            };
            t->OnMouseMove = [this](QWidget*, tile::ShiftState, int x, int y) {
                if (handlers_.move) handlers_.move({x, y});
            };
            t->OnMouseUp = [this](QWidget*, Qt::MouseButton, tile::ShiftState, int, int) {
                if (handlers_.release) handlers_.release();
            };
            // A new tile's stacking record starts at 0, so the first sync raises it only if its z
            // differs.
            shownZ_[size_t(i)] = 0;
        }
        t->setFont(font);
        t->hide();
    }
}

int TileTableView::indexOf(QWidget* sender) const {
    TWordStyle* t = TWordStyle::TileOf(sender);
    if (!t) return -1;
    bool ok = false;
    // mid(4) skips the "Word" prefix, so "Word12" gives 12; the tiles_ check rejects a control
    // whose name parses but is not this view's tile.
    const int i = t->objectName().mid(4).toInt(&ok);
    return ok && i >= 0 && i < kTileCount && tiles_[size_t(i)] == t ? i : -1;
}

void TileTableView::setFont(const QFont& font) {
    for (TWordStyle* t : tiles_)
        if (t) t->setFont(font);
}

void TileTableView::sync(const DominoTable& table, const Colours& colours) {
    for (int i = 0; i < kTileCount; ++i) {
        TWordStyle* w = tiles_[size_t(i)];
        if (!w) continue;
        const Tile& t = table[i];
        w->SetGrade_Size(table.cellSize());
        if (w->Vert() != t.vert) w->SetVert(t.vert);
        if (w->Words() != t.words) {
            w->SetWords(t.words);
            if (!t.faceUp) w->SetVisWord(false);
        }
        if (w->VisWord() != t.faceUp) w->SetVisWord(t.faceUp);
        w->SetWordId(t.wordId);
        w->SetId(t.id);
        w->SetBlankChar(t.blankChar);
        w->SetStatus(t.status);
        if (w->Source() != t.source) w->SetSource(t.source);
        if (w->Acceptation() != t.acceptation) {
            w->SetAcceptation(t.acceptation);
            w->setToolTip(t.acceptation);
        }
        w->SetColor(t.look == Look::Placed    ? colours.placed
                    : t.look == Look::Pressed ? colours.pressed
                                              : colours.table);
        if (w->pos() != t.pos) w->move(t.pos);
        if (w->isVisibleTo(panel_) != t.shown) w->setVisible(t.shown);
        // raise puts the tile above all its siblings, so tiles whose z changed in one sync end up
        // stacked in index order.
        if (shownZ_[size_t(i)] != t.z) {
            shownZ_[size_t(i)] = t.z;
            w->raise();
        }
    }
}

void TileTableView::free() {
    for (TWordStyle*& t : tiles_) {
        if (t) t->deleteLater();
        t = nullptr;
    }
}

}  // namespace qv::dominoes
