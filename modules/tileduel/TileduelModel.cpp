#include "TileduelModel.h"

#include <cstdlib>

namespace qv::tileduel {

using qv::dominoes::drawForPlayer;
using qv::dominoes::Filler;
using qv::dominoes::FoldChar;
using qv::dominoes::kFirstDeal;
using qv::dominoes::kTileCount;
using qv::dominoes::Look;
using qv::dominoes::PlacedLetters;
using qv::dominoes::SameChar;

namespace {

bool inComputerHand(const DominoTable& table, int i) {
    const Tile& t = table[i];
    return i < table.dealCount() && t.status != 1 && !t.placed;
}

}  // namespace

std::optional<ComputerMove> searchMove(const DominoTable& table) {
    const int dealt = table.dealCount() < kTileCount ? table.dealCount() : kTileCount;
    // C laid crosswise on T with its cell `cellC` on T's cell `cellT` must leave every other letter in view.
    const PlacedLetters letters(table);
    auto clear = [&table, &letters](int c, int cellC, int t, int cellT) {
        const bool vert = !table[t].vert;
        return letters.clear(table[c].cells(), vert, table.posOnto(vert, cellC, t, cellT), t, cellT);
    };
    // The table's one open blank: fill it with a letter of a tile in hand.
    int open = -1;
    for (int i = 0; i < dealt && open < 0; ++i)
        if (table[i].placed && table[i].blankOpen()) open = i;
    if (open >= 0) {
        const Tile& A = table[open];
        for (int c = 0; c < dealt; ++c) {
            if (!inComputerHand(table, c)) continue;
            const Tile& C = table[c];
            for (int p = 0; p < C.cells(); ++p)
                if (!C.blankAt(p) && SameChar(A.blankChar, C.words[p]) && clear(c, p, open, A.id - 1))
                    return ComputerMove{c, open, p, A.id - 1, true};
        }
    }
    // Else lay a tile's own blank on a letter of any placed tile: the placed letters in scan order
    // (tile, then cell), folded once for every tile of the hand. The open blank is no letter.
    struct Letter {
        char16_t folded;
        int tile, cell;
    };
    std::vector<Letter> onTable;
    onTable.reserve(size_t(dealt) * 16);
    for (int q = 0; q < dealt; ++q)
        if (table[q].placed)
            for (int p = 0; p < table[q].cells(); ++p)
                if (!table[q].blankAt(p)) onTable.push_back({FoldChar(table[q].words[p]), q, p});
    for (int c = 0; c < dealt; ++c) {
        if (!inComputerHand(table, c) || !table[c].blankOpen()) continue;
        const Tile& C = table[c];
        const char16_t blank = FoldChar(C.blankChar);
        for (const Letter& l : onTable)
            if (l.folded == blank && clear(c, C.id - 1, l.tile, l.cell))
                return ComputerMove{c, l.tile, C.id - 1, l.cell, false};
    }
    return std::nullopt;
}

std::vector<QPoint> glidePath(QPoint from, QPoint dest) {
    // A tenth of the distance, truncated toward zero (QPoint's own division would round).
    const int sx = (dest.x() - from.x()) / 10, sy = (dest.y() - from.y()) / 10;
    std::vector<QPoint> path;
    if (sx == 0 || sy == 0) return path;
    // Distances are compared as magnitudes, so a glide to the left or upwards glides too.
    QPoint at = from;
    while (std::abs(dest.x() - at.x()) > 2 * std::abs(sx) && std::abs(dest.y() - at.y()) > 2 * std::abs(sy)) {
        at += QPoint(sx, sy);
        path.push_back(at);
    }
    return path;
}

bool TileduelModel::start() {
    const std::optional<Filler::Deal> deal = prepareDeal();
    if (!deal) return false;
    abandonMove();
    openDeal(*deal);
    const int cell = table_.cellSize();
    // The computer's hand: a face-down column at the table's left edge.
    for (int j = kFirstDeal; j < 2 * kFirstDeal; ++j)
        table_.deal(j, QPoint(0, (cell + 5) * (j - kFirstDeal)), 0, false);
    table_.setDealCount(2 * kFirstDeal);
    playerHand_ = computerHand_ = kFirstDeal;
    playerScore_ = computerScore_ = 0;
    clockOn_ = true;
    beginPlayerTurn();
    return true;
}

void TileduelModel::renew() {
    abandonMove();
    clearTable();
}

bool TileduelModel::newGameAsked() {
    if (computerMoving() || !started_) return false;
    return askNewGame(4);
}

void TileduelModel::fetch() {
    if (computerMoving() || !started_) return;
    if (drawForPlayer(table_, tableSize_))
        ++playerHand_;
    else
        host_.informAllDealt();
}

void TileduelModel::pass() {
    if (computerMoving() || !passEnabled_ || turn_ != Turn::Player) return;
    beginComputerTurn();
}

void TileduelModel::surrender() {
    if (computerMoving() || !surrenderEnabled_) return;
    askNewGame(3);
}

bool TileduelModel::holdClock() {
    const bool was = clockOn_;
    clockOn_ = false;
    return was;
}

void TileduelModel::tick() {
    if (!clockOn_ || !started_) return;
    if (seconds_ > 0) --seconds_;
    // A running move ends with the player's turn; the clock never starts a second one inside it.
    if (seconds_ > 0 || computerMoving()) return;
    if (turn_ == Turn::Player)
        beginComputerTurn();
    else
        beginPlayerTurn();
}

void TileduelModel::beginPlayerTurn() {
    host_.turnSound();
    seconds_ = moveSeconds_;
    turn_ = Turn::Player;
    surrenderEnabled_ = true;
    passEnabled_ = table_.dealCount() >= kTileCount;
}

void TileduelModel::beginComputerTurn() {
    if (computerMoving()) return;
    host_.turnSound();
    seconds_ = moveSeconds_;
    turn_ = Turn::Computer;
    passEnabled_ = false;
    if (!table_.anyPlaced()) {
        computerFirstTile();
        return;
    }
    std::optional<ComputerMove> found = searchMove(table_);
    while (!found && table_.dealCount() < kTileCount) {
        computerDraws();
        found = searchMove(table_);
    }
    if (!found) {
        schedule(Phase::GivingUp, kTurnPauseMs);
        return;
    }
    move_ = *found;
    Tile& C = table_[move_.tile];
    C.faceUp = true;
    if (C.vert == table_[move_.target].vert) table_.turn(move_.tile);
    table_.bringToFront(move_.tile);
    glide_.clear();
    schedule(Phase::Turned, kTurnPauseMs);
}

// The glide from where the tile lies after its pause, each position kept as its offset from the
// destination: the tile follows the table when the player drags it or changes the cell size.
void TileduelModel::planGlide() {
    const QPoint dest = destination();
    glide_ = glidePath(table_[move_.tile].pos, dest);
    for (QPoint& at : glide_) at -= dest;
    glideAt_ = 0;
}

QPoint TileduelModel::destination() const {
    return table_.posOnto(table_[move_.tile].vert, move_.tileCell, move_.target, move_.targetCell);
}

void TileduelModel::computerFirstTile() {
    const int dealt = table_.dealCount();
    int r = random_.below(dealt);
    // Step r-1, r+1, r-2, r+2, ... past the player's tiles; the bound only guards a hand the walk
    // cannot reach, which the deal never makes.
    for (int i = 1; table_[r].status == 1 && i <= 4 * kTileCount; ++i) {
        r = i % 2 ? r - i : r + i;
        r = r < 0 ? 0 : (r > dealt - 1 ? dealt - 1 : r);
    }
    for (int i = 0; table_[r].status == 1 && i < dealt; ++i) r = i;
    Tile& t = table_[r];
    const QSize size = table_.tileSize(r);
    t.pos = QPoint((tableSize_.width() - size.width()) / 2, (tableSize_.height() - size.height()) / 2);
    t.faceUp = true;
    table_.layFirst(r);
    firstPlaced_ = true;
    --computerHand_;
    ++computerScore_;
    beginPlayerTurn();
}

void TileduelModel::computerDraws() {
    const int next = table_.dealCount();
    ++computerHand_;
    table_.setDealCount(next + 1);
    table_.deal(next, QPoint(table_[next].pos.x(), 0), 0, false);
}

void TileduelModel::schedule(Phase next, int ms) {
    phase_ = next;
    host_.scheduleStep(ms);
}

void TileduelModel::step() {
    switch (phase_) {
    case Phase::Idle: return;
    case Phase::Turned: planGlide(); [[fallthrough]];
    case Phase::Gliding:
        if (glideAt_ < glide_.size()) {
            table_[move_.tile].pos = destination() + glide_[glideAt_++];
            schedule(Phase::Gliding, kGlideStepMs);
        } else {
            finishMove();
        }
        return;
    case Phase::GivingUp: giveUp(); return;
    }
}

void TileduelModel::abandonMove() {
    phase_ = Phase::Idle;
    glide_.clear();
}

void TileduelModel::finishMove() {
    Tile& C = table_[move_.tile];
    C.pos = destination();
    Tile& F = move_.fillsTarget ? table_[move_.target] : C;
    F.words = F.source;
    F.id = 0;
    C.placed = true;
    C.look = Look::Placed;
    --computerHand_;
    ++computerScore_;
    phase_ = Phase::Idle;
    beginPlayerTurn();
}

void TileduelModel::giveUp() {
    if (computerHand_ == 0 && playerHand_ > 0) {
        // The move lasts until the box is closed, so a tick meanwhile cannot begin another one.
        host_.informOpponentPass();
        phase_ = Phase::Idle;
        beginPlayerTurn();
        return;
    }
    phase_ = Phase::Idle;
    askNewGame(computerHand_ == 0 ? 1 : 2);
}

void TileduelModel::layTile(int s) {
    if (!table_.anyPlaced()) {
        table_.layFirst(s);
        firstPlaced_ = true;
        --playerHand_;
        ++playerScore_;
        beginComputerTurn();
        return;
    }
    const std::optional<qv::dominoes::Hit> hit = table_.scan(s);
    if (!hit) return;
    const int filled = table_.lay(s, *hit);
    --playerHand_;
    ++playerScore_;
    recordRight(table_[filled].wordId);
    if (playerHand_ == 0) {
        if (table_.dealCount() >= kTileCount && computerHand_ == 0) {
            askNewGame(1);
            return;
        }
        fetch();
    }
    beginComputerTurn();
}

bool TileduelModel::askNewGame(int kind) {
    clockOn_ = false;
    const bool ok = host_.askNewGame(askTitle(kind), scoreText());
    if (ok) host_.renewGame();
    return ok;
}

QString TileduelModel::askTitle(int kind) {
    switch (kind) {
    case 1: return QStringLiteral("游戏结束...");
    case 2: return QStringLiteral("对手投降...");
    case 3: return QStringLiteral("玩家投降...");
    case 4: return QStringLiteral("重新游戏...");
    default: return {};
    }
}

QString TileduelModel::scoreText() const {
    return QStringLiteral("玩家答对 %1，余牌 %2\n对手答对 %3，余牌 %4\n\n是否进行新游戏？")
        .arg(playerScore_)
        .arg(playerHand_)
        .arg(computerScore_)
        .arg(computerHand_);
}

QString TileduelModel::turnText() const {
    switch (turn_) {
    case Turn::Player: return QStringLiteral("你走");
    case Turn::Computer: return QStringLiteral("对手走");
    default: return {};
    }
}

}  // namespace qv::tileduel
