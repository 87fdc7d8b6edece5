/*
 * Keeps the solo game's hand count. start sets it to kFirstDeal, each drawn tile adds one and each
 * laid tile takes one. Laying the last tile of the hand once all kTileCount tiles are dealt tells
 * the host the game is over.
 */
#include "DominoesModel.h"

namespace qv::dominoes {

bool DominoesModel::start() {
    const std::optional<Filler::Deal> deal = prepareDeal();
    if (!deal) return false;
    openDeal(*deal);
    hand_ = kFirstDeal;
    return true;
}

void DominoesModel::fetch() {
    if (drawForPlayer(table_, tableSize_))
        ++hand_;
    else
        host_.informAllDealt();
}

void DominoesModel::layTile(int s) {
    if (!firstPlaced_) {
        table_.layFirst(s);
        --hand_;
        firstPlaced_ = true;
        return;
    }
    // A tile that crosses nothing stays in the hand and leaves the count as it is.
    const std::optional<Hit> hit = table_.scan(s);
    if (!hit) return;
    const int filled = table_.lay(s, *hit);
    --hand_;
    recordRight(table_[filled].wordId);
    if (table_.dealCount() == kTileCount && hand_ == 0) host_.gameOver();
}

}  // namespace qv::dominoes
