// Tileduel: the computer's search over a full table of 25 tiles (12 placed, 13 in its hand, none
// fitting, so both of its steps compare every pair of letters they look at) against a plain loop
// making the same comparisons over the same table: the placed tile's open blank against every letter
// in the hand, then every hand tile's blank against every letter on the table. A second full table,
// where every letter fits but every move would lie on other tiles' letters, has every candidate pay the
// check that keeps the table readable; its reference is a plain loop making the same comparisons and,
// for each candidate, testing every one of its cells against every letter cell on the table. Targets:
// within 3x each. One search's time is shown beside the 16.7 ms of a frame, and for scale the placement
// scan a laid tile runs (of one tile, and of each of the 13), which compares cell positions instead.
#include <benchmark/benchmark.h>

#include "TileduelModel.h"
#include "ratio.h"

#include <QRect>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using qv::dominoes::DominoTable;
using qv::dominoes::kTileCount;
using qv::dominoes::Tile;

constexpr int kPlaced = 12;

void put(DominoTable& t, int i, const QString& word, int blank, bool placed, bool vert, QPoint pos) {
    Tile& x = t[i];
    x.source = word;
    x.words = word;
    x.id = blank;
    x.blankChar = word[blank > 0 ? blank - 1 : 0];
    if (blank) x.words[blank - 1] = u' ';
    x.status = placed ? 1 : 0;
    x.shown = true;
    x.placed = placed;
    x.vert = vert;
    x.pos = pos;
}

// Placed tiles of "abcdefgh" with their blanks filled but one; the hand holds "stuvwxyz" tiles
// whose letters and blanks fit nothing, lying off the table so no cell is close to a placed one.
DominoTable nothingFits() {
    DominoTable t;
    for (int i = 0; i < kTileCount; ++i) {
        const bool placed = i < kPlaced;
        put(t, i, placed ? QStringLiteral("abcdefgh") : QStringLiteral("stuvwxyz"), placed && i > 0 ? 0 : 3, placed,
            i % 2, placed ? QPoint(100 + (i % 4) * 60, 100 + (i / 4) * 60) : QPoint(2000 + i * 300, 2000));
    }
    t.setDealCount(kTileCount);
    return t;
}

// The 12 placed rows "abcdefgh" lie one under another, the first with its 'c' open. Each tile in
// the hand, "zcczzzzz" with its first 'c' blank, can fill that blank with its other 'c' or lay its
// blank on the 'c' of any row; as a column it would lie on the rows above or below either way.
DominoTable everyMoveCovers() {
    DominoTable t;
    const int pitch = qv::shared::tile::pitch(t.cellSize());
    for (int i = 0; i < kTileCount; ++i) {
        const bool placed = i < kPlaced;
        put(t, i, placed ? QStringLiteral("abcdefgh") : QStringLiteral("zcczzzzz"), placed ? (i == 0 ? 3 : 0) : 2,
            placed, false, placed ? QPoint(100, 100 + i * pitch) : QPoint(2000 + i * 300, 2000));
    }
    t.setDealCount(kTileCount);
    return t;
}

constexpr double kFrameMs = 1000.0 / 60;

// The search's time per call, shown against a frame's 16.7 ms.
template <class Search>
void timeSearches(benchmark::State& state, const char* what, const DominoTable& t, Search search) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(search(t));
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    if (state.iterations() > 0)
        qvbench::ratio(state, what, spent.count() / double(state.iterations()), "a 16.7 ms frame", "ms");
}

void BM_ComputerSearch(benchmark::State& state) {
    timeSearches(state, "BM_ComputerSearch: one search", nothingFits(), qv::tileduel::searchMove);
}
BENCHMARK(BM_ComputerSearch);

// Every candidate found and refused for lying on other tiles' letters: the search's worst case.
void BM_CoveringMovesRefused(benchmark::State& state) {
    const DominoTable t = everyMoveCovers();
    if (qv::tileduel::searchMove(t)) state.SkipWithError("a move was found");
    timeSearches(state, "BM_CoveringMovesRefused: one search", t, qv::tileduel::searchMove);
}
BENCHMARK(BM_CoveringMovesRefused);

// ASCII letters compared without case, as the games compare them.
QChar upper(QChar c) { return c >= u'a' && c <= u'z' ? QChar(c.unicode() - u'a' + u'A') : c; }

int plainPairLoop(const DominoTable& t) {
    auto inHand = [&t](const Tile& x) { return !x.placed && x.status != 1; };
    // A tile's letters: its open blank shows a space but is none.
    auto holds = [](const Tile& x, QChar letter) {
        for (int k = 0; k < x.cells(); ++k)
            if (!x.blankAt(k) && upper(x.words[k]) == letter) return true;
        return false;
    };
    for (const Tile& a : t.tiles()) {
        if (!a.placed || a.id == 0) continue;
        const QChar blank = upper(a.blankChar);
        for (int c = 0; c < kTileCount; ++c)
            if (inHand(t[c]) && holds(t[c], blank)) return c;
        break;
    }
    for (int c = 0; c < kTileCount; ++c) {
        if (!inHand(t[c]) || t[c].id == 0) continue;
        const QChar blank = upper(t[c].blankChar);
        for (const Tile& p : t.tiles())
            if (p.placed && holds(p, blank)) return c;
    }
    return -1;
}

void BM_PlainPairLoop(benchmark::State& state) {
    const DominoTable t = nothingFits();
    for (auto _ : state) benchmark::DoNotOptimize(plainPairLoop(t));
}
BENCHMARK(BM_PlainPairLoop);

// The covering table's search done plainly: the letter cells of the placed tiles marked once in a grid
// of the lattice they lie on (a laid tile's cells lie exactly on the cells it crosses), then the same
// letter comparisons in the same order, and each candidate's cells, laid crosswise on the letter it
// fits, looked up in the grid. Returns the first candidate that lies clear, or -1.
int plainCoveringLoop(const DominoTable& t) {
    const int pitch = qv::shared::tile::pitch(t.cellSize());
    auto inHand = [&t](int c) { return !t[c].placed && t[c].status != 1; };
    // Lattice steps across and down from the cell i of tile q.
    auto step = [&t](int q, int i) { return t[q].vert ? QPoint(0, i) : QPoint(i, 0); };
    QPoint origin(-1, -1);
    for (int q = 0; q < kTileCount && origin.x() < 0; ++q)
        if (t[q].placed) origin = t.cellPos(q, 0);
    auto latticeOf = [&](int q, int i) { return (t.cellPos(q, 0) - origin) / pitch + step(q, i); };
    int left = 0, top = 0, right = 0, bottom = 0;
    for (int q = 0; q < kTileCount; ++q)
        if (t[q].placed)
            for (int i : {0, t[q].cells() - 1}) {
                const QPoint at = latticeOf(q, i);
                left = std::min(left, at.x()), right = std::max(right, at.x());
                top = std::min(top, at.y()), bottom = std::max(bottom, at.y());
            }
    const int width = right - left + 1;
    std::vector<char> letter(std::size_t(width) * std::size_t(bottom - top + 1), 0);
    auto at = [&](QPoint p) -> char* {
        return p.x() < left || p.x() > right || p.y() < top || p.y() > bottom
                   ? nullptr
                   : &letter[std::size_t(p.y() - top) * std::size_t(width) + std::size_t(p.x() - left)];
    };
    for (int q = 0; q < kTileCount; ++q)
        if (t[q].placed)
            for (int i = 0; i < t[q].cells(); ++i) *at(latticeOf(q, i)) = 1;
    // Tile c laid crosswise on cell `onCell` of placed tile q with its own cell `cellC`.
    auto liesClear = [&](int c, int cellC, int q, int onCell) {
        const QPoint crossed = latticeOf(q, onCell);
        const QPoint along = t[q].vert ? QPoint(1, 0) : QPoint(0, 1);
        for (int i = 0; i < t[c].cells(); ++i) {
            const char* cellThere = at(crossed + along * (i - cellC));
            if (i != cellC && cellThere && *cellThere) return false;
        }
        return true;
    };
    for (int a = 0; a < kTileCount; ++a) {
        if (!t[a].placed || t[a].id == 0) continue;
        for (int c = 0; c < kTileCount; ++c)
            if (inHand(c))
                for (int p = 0; p < t[c].cells(); ++p)
                    if (upper(t[c].words[p]) == upper(t[a].blankChar) && liesClear(c, p, a, t[a].id - 1)) return c;
        break;
    }
    for (int c = 0; c < kTileCount; ++c) {
        if (!inHand(c) || t[c].id == 0) continue;
        for (int q = 0; q < kTileCount; ++q)
            if (t[q].placed)
                for (int k = 0; k < t[q].cells(); ++k)
                    if (upper(t[q].words[k]) == upper(t[c].blankChar) && liesClear(c, t[c].id - 1, q, k)) return c;
    }
    return -1;
}

void BM_PlainCoveringLoop(benchmark::State& state) {
    const DominoTable t = everyMoveCovers();
    if (plainCoveringLoop(t) >= 0) state.SkipWithError("the plain loop found a move");
    for (auto _ : state) benchmark::DoNotOptimize(plainCoveringLoop(t));
}
BENCHMARK(BM_PlainCoveringLoop);

void BM_PlacementScanPerHandTile(benchmark::State& state) {
    const DominoTable t = nothingFits();
    for (auto _ : state)
        for (int s = kPlaced; s < kTileCount; ++s) benchmark::DoNotOptimize(t.scan(s));
}
BENCHMARK(BM_PlacementScanPerHandTile);

// One laid tile's scan: what a single placement by the player costs.
void BM_PlacementScanOneTile(benchmark::State& state) {
    const DominoTable t = nothingFits();
    for (auto _ : state) benchmark::DoNotOptimize(t.scan(kPlaced));
}
BENCHMARK(BM_PlacementScanOneTile);

}  // namespace

int main(int argc, char** argv) {
    return qvbench::runWithRatios(
        argc, argv,
        {{"BM_ComputerSearch", "BM_PlainPairLoop", 3.0},
         {"BM_CoveringMovesRefused", "BM_PlainCoveringLoop", 3.0},
         {"BM_ComputerSearch", "BM_PlacementScanOneTile", 0, qvbench::Goal::AtMost, false},
         {"BM_ComputerSearch", "BM_PlacementScanPerHandTile", 0, qvbench::Goal::AtMost, false},
         {"BM_CoveringMovesRefused", "BM_PlacementScanOneTile", 0, qvbench::Goal::AtMost, false}},
        qvbench::interleavedRepetitions());
}
