/*
 * Carries out the steps both games share over their DominoTable: changing the cell size, preparing
 * a deal from the study records, opening it, clearing the table, recording a right answer and the
 * tiles-left hint. A deal is prepared before anything on the table changes, so a failed group
 * leaves the game as it was.
 */
#include "TileGame.h"

namespace qv::dominoes {

// Before the first deal only the size is stored; afterwards rescale re-centres the placed tiles on
// the current table size.
void TileGame::setCellSize(int cell) {
    if (created_)
        table_.rescale(cell, tableSize_);
    else
        table_.setCellSize(cell);
}

std::optional<Filler::Deal> TileGame::prepareDeal() {
    std::optional<qv::shared::StudyGroup> group = study_.newGroup();
    if (!group) return std::nullopt;
    // Each re-selection goes through tileWords like the first group, so words that cannot carry a
    // blank never reach Filler.
    auto reselect = [this] {
        std::optional<std::vector<TileWord>> again = study_.selectGroup();
        if (again) *again = tileWords(std::move(*again));
        return again;
    };
    Filler::Deal deal =
        Filler::prepare(tileWords(std::move(group->words)), reselect, [this](int n) { return random_.below(n); });
    // Only Empty fails here; a Stopped deal still opens with the tiles filled so far.
    if (deal.result == Filler::Result::Empty) {
        tileHost_.showEmptyGroup();
        return std::nullopt;
    }
    return deal;
}

void TileGame::openDeal(const Filler::Deal& deal) {
    created_ = true;
    dealOpening(table_, deal, tableSize_);
    protocol_.reset();
    firstPlaced_ = false;
    started_ = true;
}

void TileGame::clearTable() {
    for (Tile& t : table_.tiles()) {
        t.shown = false;
        t.pos.setY(0);
    }
}

void TileGame::recordRight(int wordId) { study_.recordAnswer(wordId, true); }

QString TileGame::hintText() const {
    if (!started_) return {};
    return QStringLiteral("剩余牌数：") + QString::number(kTileCount - table_.dealCount());
}

}  // namespace qv::dominoes
