#include "DominoesModel.h"

namespace qv::dominoes {

void DominoesModel::setCellSize(int cell) {
    if (created_)
        table_.rescale(cell, tableSize_);
    else
        table_.setCellSize(cell);
}

bool DominoesModel::start(const std::vector<TileWord>& group) {
    // The words are found before anything on the table changes, so a deal that fails leaves the
    // game as it was.
    const Filler::Deal deal = Filler::prepare(
        group, [this] { return host_.reselect(); }, [this](int n) { return host_.randomBelow(n); });
    if (deal.result == Filler::Result::Empty) {
        host_.showEmptyGroup();
        return false;
    }
    created_ = true;
    dealOpening(table_, deal, tableSize_);
    protocol_.reset();
    firstPlaced_ = false;
    started_ = true;
    hand_ = kFirstDeal;
    return true;
}

void DominoesModel::renew() {
    for (Tile& t : table_.tiles()) {
        t.shown = false;
        t.pos.setY(0);
    }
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
    const std::optional<Hit> hit = table_.scan(s);
    if (!hit) return;
    const int filled = table_.lay(s, *hit);
    --hand_;
    host_.recordRight(table_[filled].wordId);
    if (table_.dealCount() == kTileCount && hand_ == 0) host_.gameOver();
}

QString DominoesModel::hintText() const {
    if (!started_) return {};
    return QStringLiteral("剩余牌数：") + QString::number(kTileCount - table_.dealCount());
}

}  // namespace qv::dominoes
