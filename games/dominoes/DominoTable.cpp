/*
 * Keeps the table of a word-domino game, where each tile shows a word with one letter blanked.
 * Filler::prepare picks words and blank positions, Filler::apply writes them into the tiles, and
 * dealOpening and drawForPlayer put tiles on the table. TileProtocol turns mouse presses into
 * selection, dragging and turning, and hands lay requests to its host. scan looks for a placed
 * tile whose letter fits a blank, PlacedLetters makes sure the move covers nothing else, and lay
 * snaps the tile into place and fills the blank. All of these share the tile array, the cell size
 * and the number of dealt tiles.
 */
#include "DominoTable.h"

#include <cstdlib>
#include <utility>

namespace qv::dominoes {

QSize DominoTable::tileSize(int t) const {
    const Tile& x = (*this)[t];
    return tile::tileSize(cell_, x.vert, x.cells());
}

bool DominoTable::anyPlaced() const {
    for (const Tile& t : tiles_)
        if (t.placed) return true;
    return false;
}

// Every tile is hidden and turned back to horizontal through turn, so its position is adjusted
// too. placed is cleared later by Filler::apply.
void DominoTable::gather() {
    for (int i = 0; i < kTileCount; ++i) {
        Tile& t = (*this)[i];
        t.shown = false;
        t.look = Look::Table;
        if (t.vert) turn(i);
    }
}

void DominoTable::deal(int t, QPoint pos, int status, bool faceUp) {
    Tile& x = (*this)[t];
    x.pos = pos;
    x.status = status;
    x.shown = true;
    x.faceUp = faceUp;
}

// z grows with each call, so the most recently pressed tile has the highest z.
void DominoTable::bringToFront(int t) { (*this)[t].z = ++zTop_; }

// The size is read before vert flips, so turnedPos sees the tile as it lies before the turn.
void DominoTable::turn(int t) {
    Tile& x = (*this)[t];
    x.pos = tile::turnedPos(x.pos, tileSize(t));
    x.vert = !x.vert;
}

// The first tile is laid with no match to check.
void DominoTable::layFirst(int s) {
    (*this)[s].placed = true;
    (*this)[s].look = Look::Placed;
}

// Two cells touch when both coordinate gaps are at most half a cell (cell 40 allows 20 px).
// Exactly one of them must be blank, and the other's letter must pass SameChar against that blank.
// filled names the tile whose blank is filled. shift moves S so its cell j lies exactly on P's
// cell k. The first match in tile order is returned, and only dealt tiles are searched.
std::optional<Hit> DominoTable::scan(int s) const {
    const Tile& S = (*this)[s];
    const int h = cell_ / 2;
    for (int p = 0; p < deal_ && p < kTileCount; ++p) {
        const Tile& P = (*this)[p];
        if (!P.placed || p == s) continue;
        for (int j = 0; j < S.cells(); ++j) {
            const QPoint sc = cellPos(s, j);
            for (int k = 0; k < P.cells(); ++k) {
                const QPoint pc = cellPos(p, k);
                if (std::abs(pc.x() - sc.x()) > h || std::abs(pc.y() - sc.y()) > h) continue;
                const bool pBlank = P.blankAt(k);
                const bool sBlank = S.blankAt(j);
                int filled = -1;
                if (pBlank && !sBlank && SameChar(P.blankChar, S.words[j])) filled = p;
                if (!pBlank && sBlank && SameChar(S.blankChar, P.words[k])) filled = s;
                if (filled >= 0 && liesClear(s, S.vert, S.pos + pc - sc, p, k)) return Hit{p, j, k, filled, pc - sc};
            }
        }
    }
    return std::nullopt;
}

int DominoTable::lay(int s, const Hit& hit) {
    Tile& S = (*this)[s];
    S.look = Look::Placed;
    S.pos += hit.shift;
    // Restoring the source text fills the blank, and id 0 marks the tile as having no blank; apply
    // keeps the blank position in id.
    Tile& F = (*this)[hit.filled];
    F.words = F.source;
    F.id = 0;
    S.placed = true;
    return hit.filled;
}

bool DominoTable::liesClear(int s, bool vert, QPoint pos, int p, int cellP) const {
    // S itself is left out, so its old position never blocks its new one.
    return PlacedLetters(*this, s).clear((*this)[s].cells(), vert, pos, p, cellP);
}

PlacedLetters::PlacedLetters(const DominoTable& table, int except) : cell_(table.cellSize()) {
    for (int q = 0; q < table.dealCount() && q < kTileCount; ++q) {
        const Tile& Q = table[q];
        // Only dealt, placed tiles with cells count as obstacles.
        if (Q.placed && Q.cells() > 0 && q != except) lines_[size_t(count_++)] = line(q, Q.cells(), Q.vert, Q.pos);
    }
}

namespace {

// Floor division: a place can begin before a line's first cell.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The cells i (0 .. n-1, from `first`, a pitch apart, each `cell` long) that reach into [from, to).
std::pair<int, int> cellsWithin(int first, int n, int cell, int pitch, int from, int to) {
    // Cell i spans [first + i*pitch, first + i*pitch + cell). lo is the first cell ending after
    // from, and hi the last starting before to. With first 0, cell 40, pitch 42 and [50, 90): lo =
    // 10/42 + 1 = 1 and hi = 89/42 = 2. lo > hi means no cell.
    const int lo = floorDiv(from - first - cell, pitch) + 1;
    const int hi = floorDiv(to - first - 1, pitch);
    return {lo < 0 ? 0 : lo, hi > n - 1 ? n - 1 : hi};
}

}  // namespace

// A cell is far wider than the 2-pixel line between two cells, so a cell that reaches into the
// span of a tile's cells always lies on one of them: two tiles whose spans meet have letters on
// each other, and only the crossed tile needs to know which of its cells S lies on.
bool PlacedLetters::clear(int n, bool vert, QPoint pos, int p, int cellP) const {
    // A tile with no cells cannot collide.
    if (n <= 0) return true;
    const Line S = line(-1, n, vert, pos);
    for (int i = 0; i < count_; ++i) {
        const Line& L = lines_[size_t(i)];
        // Half-open bounding boxes: tiles whose edges only touch do not overlap.
        if (L.x >= S.right || S.x >= L.right || L.y >= S.bottom || S.y >= L.bottom) continue;
        // Any overlap with a tile other than the matched one rejects the position.
        if (L.tile != p) return false;
        const auto [k0, k1] = L.vert ? cellsWithin(L.y, L.n, cell_, tile::pitch(cell_), S.y, S.bottom)
                                     : cellsWithin(L.x, L.n, cell_, tile::pitch(cell_), S.x, S.right);
        // On the matched tile, S may cover only one cell, and it must be cellP; k0 < k1 means two
        // or more cells.
        if (k0 < k1 || (k0 == k1 && k0 != cellP)) return false;
    }
    return true;
}

namespace {

// The multiple of `step` nearest to d: placed tiles lie exactly on the lattice, and a pixel of
// stray offset must not push a tile a whole cell away.
int cellsIn(int d, int step) {
    // Rounds half away from zero: d = -64 with step 42 gives (64 + 21) / 42 = 2, so -2; d = 20
    // gives 0.
    const int n = (std::abs(d) + step / 2) / step;
    return d < 0 ? -n : n;
}

}  // namespace

void DominoTable::rescale(int cell, QSize table) {
    const int old = cell_;
    int anchor = -1;
    // The anchor is the placed tile with the lowest index.
    for (int i = 0; i < kTileCount && anchor < 0; ++i)
        if ((*this)[i].placed) anchor = i;
    // With no placed tile or no change of size, only the cell size is updated and no tile moves.
    if (anchor < 0 || old == cell) {
        cell_ = cell;
        return;
    }
    // Cell 0 of every placed tile lies on one lattice of pitch old + 2 through the anchor's cell 0.
    std::array<QPoint, kTileCount> lattice{};
    const QPoint origin = cellPos(anchor, 0);
    for (int i = 0; i < kTileCount; ++i) {
        const QPoint d = cellPos(i, 0) - origin;
        lattice[size_t(i)] = QPoint(cellsIn(d.x(), tile::pitch(old)), cellsIn(d.y(), tile::pitch(old)));
    }
    // The new size must be set before tileSize and cellPos are used below, so they measure at the
    // new scale.
    cell_ = cell;
    Tile& a = (*this)[anchor];
    const QSize size = tileSize(anchor);
    // The anchor is centred on the table; the other placed tiles follow it.
    a.pos = QPoint((table.width() - size.width()) / 2, (table.height() - size.height()) / 2);
    const QPoint newOrigin = cellPos(anchor, 0);
    for (int i = 0; i < kTileCount; ++i) {
        Tile& t = (*this)[i];
        if (!t.placed || i == anchor) continue;
        // cellOffset is subtracted, so the tile's cell 0, not its corner, lands on the lattice
        // point. Unplaced tiles keep their positions.
        t.pos = newOrigin + lattice[size_t(i)] * tile::pitch(cell) - tile::cellOffset(cell, t.vert, 0);
    }
}

std::vector<TileWord> tileWords(std::vector<TileWord> group) {
    // Order is kept; only words with empty text are removed.
    std::erase_if(group, [](const TileWord& w) { return w.word.isEmpty(); });
    return group;
}

Filler::Deal Filler::prepare(const std::vector<TileWord>& group, const Reselect& reselect,
                             const RandomBelow& randomBelow) {
    Deal deal;
    std::vector<TileWord> words = group;
    size_t at = 0;
    for (int i = 0; i < kTileCount; ++i) {
        // When the words run out, reselect supplies a new list. No reselect, or nullopt, stops
        // with the fills made so far. An empty list gives Empty with no fills.
        if (at >= words.size()) {
            std::optional<std::vector<TileWord>> again = reselect ? reselect() : std::nullopt;
            if (!again) {
                deal.result = Result::Stopped;
                return deal;
            }
            if (again->empty()) return Deal{Result::Empty, {}};
            words = std::move(*again);
            at = 0;
        }
        const TileWord& w = words[at++];
        const int len = int(w.word.size());
        // The blank is a 1-based position from randomBelow(len) + 1; 0 means an empty word with no
        // blank. len counts UTF-16 units.
        deal.fills.push_back({w.id, w.word, w.meaning, len > 0 ? randomBelow(len) + 1 : 0});
    }
    return deal;
}

void Filler::apply(DominoTable& table, const Deal& deal) {
    // Only as many tiles as there are fills are rewritten; after a Stopped deal, the later tiles
    // keep their earlier words.
    for (size_t i = 0; i < deal.fills.size() && i < size_t(kTileCount); ++i) {
        const TileFill& f = deal.fills[i];
        Tile& t = table[int(i)];
        t.wordId = f.wordId;
        t.source = f.source;
        t.acceptation = f.acceptation;
        t.id = f.blank;
        // blankChar holds the hidden letter, and words shows a space in its place; the blank
        // position goes in id.
        t.blankChar = f.blank > 0 ? f.source[f.blank - 1] : QChar();
        t.words = f.source;
        if (f.blank > 0) t.words[f.blank - 1] = u' ';
        t.placed = false;
    }
}

void dealOpening(DominoTable& table, const Filler::Deal& deal, QSize tableSize) {
    // gather must come first: apply clears placed, and the tiles must already be hidden and
    // horizontal.
    table.gather();
    Filler::apply(table, deal);
    const int cell = table.cellSize();
    for (int i = 0; i < kFirstDeal; ++i)
        table.deal(i, QPoint(kDealLeft, tableSize.height() - (cell + 5) * (i + 1)), 1, true);
    table.setDealCount(kFirstDeal);
}

bool drawForPlayer(DominoTable& table, QSize tableSize) {
    const int next = table.dealCount();
    // Returns false once every tile is dealt, and the count is left unchanged.
    if (next >= kTileCount) return false;
    table.setDealCount(next + 1);
    table.deal(next, QPoint(kDealLeft, tableSize.height() - table.cellSize()), 1, true);
    return true;
}

void TileProtocol::press(int t, tile::ShiftState shift, QPoint at) {
    // Presses outside the tile range, or ones the host ignores, change nothing, not even the
    // selection.
    if (t < 0 || t >= kTileCount || host_.ignoresPress(t)) return;
    selected_ = t;
    table_.bringToFront(t);
    Tile& x = table_[t];
    // A left press on a face-up tile reads its word aloud even when moves are not allowed.
    if (shift == tile::ssLeft && x.faceUp) {
        host_.speak(x.source);
        x.look = Look::Pressed;
    }
    if (!host_.mayMove()) return;
    // A left press on a placed tile starts dragging every placed tile together.
    if (shift == tile::ssLeft && x.placed) {
        drag_ = Drag::Table;
        grab_ = at;
    }
    // Placed tiles can't be dragged alone, turned or laid again.
    if (x.placed) return;
    if (shift == tile::ssLeft) {
        drag_ = Drag::Tile;
        grab_ = at;
    } else if (shift == tile::ssRight) {
        table_.turn(t);
    } else if (shift == (tile::ssLeft | tile::ssRight)) {
        // Pressing both buttons asks the host to lay the tile.
        host_.layTile(t);
    }
}

bool TileProtocol::move(QPoint at) {
    const QPoint by = at - grab_;
    // Returns whether any position changed; a move with no offset changes nothing.
    if (by.isNull()) return false;
    if (drag_ == Drag::Tile && selected_ >= 0 && !table_[selected_].placed) {
        table_[selected_].pos += by;
        return true;
    }
    if (drag_ == Drag::Table) {
        for (Tile& x : table_.tiles())
            if (x.placed) x.pos += by;
        return true;
    }
    return false;
}

void TileProtocol::release() {
    drag_ = Drag::None;
    if (selected_ < 0) return;
    Tile& x = table_[selected_];
    // The look falls back to the tile's state, undoing the Pressed look set in press.
    x.look = x.placed ? Look::Placed : Look::Table;
}

}  // namespace qv::dominoes
