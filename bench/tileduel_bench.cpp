// Tileduel: the computer's search over a full table of 25 tiles (12 placed, 13 in its hand, none
// fitting, so both strategies visit every pair of cells) beside the placement scan alone run for
// each of those 13 tiles against the same table (target: within 3x, and far below a 16.7 ms frame).
#include <benchmark/benchmark.h>

#include "TileduelModel.h"

namespace {

using qv::dominoes::DominoTable;
using qv::dominoes::kTileCount;

constexpr int kPlaced = 12;

// Placed tiles of "abcdefgh" with their blanks filled but one; the hand holds "stuvwxyz" tiles
// whose letters and blanks fit nothing, lying off the table so no cell is close to a placed one.
DominoTable fullTable() {
    DominoTable t;
    for (int i = 0; i < kTileCount; ++i) {
        qv::dominoes::Tile& x = t[i];
        const bool placed = i < kPlaced;
        x.source = placed ? QStringLiteral("abcdefgh") : QStringLiteral("stuvwxyz");
        x.words = x.source;
        x.id = placed && i > 0 ? 0 : 3;
        x.blankChar = x.source[2];
        if (x.id) x.words[2] = u' ';
        x.status = placed ? 1 : 0;
        x.shown = true;
        x.placed = placed;
        x.vert = i % 2;
        x.pos = placed ? QPoint(100 + (i % 4) * 60, 100 + (i / 4) * 60) : QPoint(2000 + i * 300, 2000);
    }
    t.setDealCount(kTileCount);
    return t;
}

void BM_ComputerSearch(benchmark::State& state) {
    const DominoTable t = fullTable();
    for (auto _ : state) benchmark::DoNotOptimize(qv::tileduel::searchMove(t));
}
BENCHMARK(BM_ComputerSearch);

void BM_PlacementScanPerHandTile(benchmark::State& state) {
    const DominoTable t = fullTable();
    for (auto _ : state)
        for (int s = kPlaced; s < kTileCount; ++s) benchmark::DoNotOptimize(t.scan(s));
}
BENCHMARK(BM_PlacementScanPerHandTile);

// One laid tile's scan: what a single placement by the player costs.
void BM_PlacementScanOneTile(benchmark::State& state) {
    const DominoTable t = fullTable();
    for (auto _ : state) benchmark::DoNotOptimize(t.scan(kPlaced));
}
BENCHMARK(BM_PlacementScanOneTile);

}  // namespace

BENCHMARK_MAIN();
