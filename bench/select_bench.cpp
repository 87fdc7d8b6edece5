// The graded word selection against one plain full read of TWord on the same connection (into a
// data set, and as a pass inside the database alone), on a generated database of 100,000 words
// with 20,000 status rows for the user. Target: each order mode within 3x the full read.
#include "db/testdb.h"
#include "tsPublic.h"
#include "ui/prompter.h"

#include "ratio.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kWords = 100000;
constexpr int kStatusRows = 20000;
constexpr int kUser = 1;

qv::testdb::TempDatabase& database() {
    static std::unique_ptr<qv::testdb::TempDatabase> t = [] {
        auto db = std::make_unique<qv::testdb::TempDatabase>();
        std::mt19937 rng(42);
        db->begin();
        for (int i = 0; i < kWords; ++i) {
            QString w;
            const int len = 3 + int(rng() % 10);
            for (int k = 0; k < len; ++k) w += QChar(u'a' + int(rng() % 26));
            db->addWord(
                {w, QStringLiteral("意思"), int(rng() % 5), int(rng() % 18), rng() % 50 == 0, double(rng() % 100000)});
        }
        // Grades spread over every band; words picked without repeats.
        std::vector<int> ids(kWords);
        for (int i = 0; i < kWords; ++i) ids[size_t(i)] = i + 1;
        std::shuffle(ids.begin(), ids.end(), rng);
        for (int i = 0; i < kStatusRows; ++i)
            db->addStatus({kUser, ids[size_t(i)], int(rng() % 26) - 5, 1, 1, QStringLiteral("2024-01-01 00:00:00")});
        db->commit();
        qv::shared::SetLauncherDir(db->dir());
        return db;
    }();
    return *t;
}

// Books and classes that take in every word: the worst case for the selection.
const QString kBooks = QStringLiteral("0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18");
const QString kClasses = QStringLiteral("0,1,2,3,4");

void FullScan(benchmark::State& state) {
    auto& t = database();
    qv::db::DataSet ds(&t.connection());
    for (auto _ : state) {
        ds.open(QStringLiteral("SELECT * FROM TWord"));
        benchmark::DoNotOptimize(ds.recordCount());
        ds.close();
    }
}

// The same full pass inside the database only, without bringing rows into memory.
void FullScanInDatabase(benchmark::State& state) {
    auto& t = database();
    qv::db::DataSet ds(&t.connection());
    for (auto _ : state) {
        ds.open(QStringLiteral("SELECT count(*) FROM TWord WHERE 词意 IS NOT NULL AND length(单词) > 0"));
        benchmark::DoNotOptimize(ds.value(0));
        ds.close();
    }
}

void GradedSelection(benchmark::State& state) {
    auto& t = database();
    qv::ui::ScriptedPrompter quiet;
    qv::db::DataSet ds(&t.connection());
    for (auto _ : state) {
        if (!qv::shared::SelectStudyWords(ds, kUser, int(state.range(0)), 30, kBooks, kClasses, true))
            state.SkipWithError("selection failed");
        benchmark::DoNotOptimize(ds.recordCount());
    }
    state.counters["rows"] = ds.recordCount();
}

BENCHMARK(FullScan)->Unit(benchmark::kMillisecond);
BENCHMARK(FullScanInDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(GradedSelection)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return qvbench::runWithRatios(
        argc, argv, {{"GradedSelection", "FullScanInDatabase", 3.0}, {"GradedSelection", "FullScan", 3.0}});
}
