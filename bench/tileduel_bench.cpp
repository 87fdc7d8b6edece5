// Tileduel: the computer's search over a full table of 25 tiles (12 placed, 13 in its hand) beside
// one placement scan, a laid tile's scan against the same 12 placed tiles (target: within 3x, and
// far below a 16.7 ms frame). Two full tables: one where nothing fits, so both strategies visit
// every pair of letters, and one where every letter fits but every move would lie on other letters,
// so every candidate also pays the check that keeps the table readable.
#include "TileduelModel.h"
#include "ratio.h"

namespace {

using qv::dominoes::DominoTable;
using qv::dominoes::kTileCount;

constexpr int kPlaced = 12;

void put(DominoTable& t, int i, const QString& word, int blank, bool placed, bool vert, QPoint pos) {
    qv::dominoes::Tile& x = t[i];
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

void BM_ComputerSearch(benchmark::State& state) {
    const DominoTable t = nothingFits();
    for (auto _ : state) benchmark::DoNotOptimize(qv::tileduel::searchMove(t));
}
BENCHMARK(BM_ComputerSearch);

void BM_ComputerSearchEveryMoveCovers(benchmark::State& state) {
    const DominoTable t = everyMoveCovers();
    if (qv::tileduel::searchMove(t)) state.SkipWithError("a move was found");
    for (auto _ : state) benchmark::DoNotOptimize(qv::tileduel::searchMove(t));
}
BENCHMARK(BM_ComputerSearchEveryMoveCovers);

// The reference: one laid tile's scan, what a single placement by the player costs.
void BM_PlacementScanOneTile(benchmark::State& state) {
    const DominoTable t = nothingFits();
    for (auto _ : state) benchmark::DoNotOptimize(t.scan(kPlaced));
}
BENCHMARK(BM_PlacementScanOneTile);

// For scale: the scan run for each of the 13 tiles in hand.
void BM_PlacementScanPerHandTile(benchmark::State& state) {
    const DominoTable t = nothingFits();
    for (auto _ : state)
        for (int s = kPlaced; s < kTileCount; ++s) benchmark::DoNotOptimize(t.scan(s));
}
BENCHMARK(BM_PlacementScanPerHandTile);

}  // namespace

int main(int argc, char** argv) {
    return qvbench::runWithRatios(argc, argv, {{"BM_ComputerSearch", "BM_PlacementScanOneTile", 3.0}});
}
