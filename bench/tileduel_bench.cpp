// Tileduel: the computer's search over a full table of 25 tiles (12 placed, 13 in its hand, none
// fitting, so both of its steps compare every pair of letters they look at) against a plain loop
// making the same comparisons over the same table: the placed tile's open blank against every letter
// in the hand, then every hand tile's blank against every letter on the table. Targets: within 3x,
// and far below a 16.7 ms frame. For scale, the placement scan a laid tile runs (of one tile, and of
// each of the 13), which compares cell positions instead.
#include <benchmark/benchmark.h>

#include "TileduelModel.h"
#include "ratio.h"

#include <chrono>

namespace {

using qv::dominoes::DominoTable;
using qv::dominoes::kTileCount;
using qv::dominoes::Tile;

constexpr int kPlaced = 12;

// Placed tiles of "abcdefgh" with their blanks filled but one; the hand holds "stuvwxyz" tiles
// whose letters and blanks fit nothing, lying off the table so no cell is close to a placed one.
DominoTable fullTable() {
    DominoTable t;
    for (int i = 0; i < kTileCount; ++i) {
        Tile& x = t[i];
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
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(qv::tileduel::searchMove(t));
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    if (state.iterations() > 0)
        qvbench::verdict("BM_ComputerSearch: one search", spent.count() / double(state.iterations()), "ms", "",
                         1000.0 / 60);
}
BENCHMARK(BM_ComputerSearch);

// ASCII letters compared without case, as the games compare them.
QChar upper(QChar c) { return c >= u'a' && c <= u'z' ? QChar(c.unicode() - u'a' + u'A') : c; }

int plainPairLoop(const DominoTable& t) {
    auto inHand = [&t](const Tile& x) { return !x.placed && x.status != 1; };
    auto letters = [](const Tile& x) { return QStringView(x.words).left(x.cells()); };
    for (const Tile& a : t.tiles()) {
        if (!a.placed || a.id == 0) continue;
        const QChar blank = upper(a.blankChar);
        for (int c = 0; c < kTileCount; ++c)
            if (inHand(t[c]))
                for (QChar ch : letters(t[c]))
                    if (upper(ch) == blank) return c;
        break;
    }
    for (int c = 0; c < kTileCount; ++c) {
        if (!inHand(t[c]) || t[c].id == 0) continue;
        const QChar blank = upper(t[c].blankChar);
        for (const Tile& p : t.tiles())
            if (p.placed)
                for (QChar ch : letters(p))
                    if (upper(ch) == blank) return c;
    }
    return -1;
}

void BM_PlainPairLoop(benchmark::State& state) {
    const DominoTable t = fullTable();
    for (auto _ : state) benchmark::DoNotOptimize(plainPairLoop(t));
}
BENCHMARK(BM_PlainPairLoop);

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

int main(int argc, char** argv) {
    return qvbench::runWithRatios(
        argc, argv,
        {{"BM_ComputerSearch", "BM_PlainPairLoop", 3.0},
         {"BM_ComputerSearch", "BM_PlacementScanOneTile", 0, qvbench::Goal::AtMost, false},
         {"BM_ComputerSearch", "BM_PlacementScanPerHandTile", 0, qvbench::Goal::AtMost, false}},
        {"--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true"});
}
