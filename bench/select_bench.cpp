// The graded word selection of 30 words on a generated database of 100,000 words with 20,000 status
// rows for the user, against the reads no selection can do without, made plainly through SQLite's C
// API on a connection of its own, each in the fastest plan SQLite offers: the user's status rows (word,
// grade, date) through the user's index or in one pass over the table, whichever the benchmark finds
// faster, then one pass over the words of the chosen books and classes reading each ID and the column
// the order mode sorts by.
// Target: each order mode within 3x those reads. For scale, a count(*) pass over TWord inside the
// database and a full read of TWord into a data set. Repetitions are interleaved by default.
#include "db/testdb.h"
#include "tsPublic.h"
#include "ui/prompter.h"

#include "ratio.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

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

// Books and classes that take in every word, the books from 0 up to the user's own: the worst case for
// the selection.
const QString kBooks = [] {
    QStringList books;
    for (int tag = 0; tag <= qv::shared::UserBookTag; ++tag) books << QString::number(tag);
    return books.join(QLatin1Char(','));
}();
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

// The column each order mode sorts by, after the ID (the random mode sorts by none).
const char* const kOrderColumns[] = {"", ", 单词", ", 单词", ", 逆序", ", 词频"};

// Steps every row of `sql`, with `value` bound to its parameter if it has one, reading every column as
// the selection's pass reads it.
void readRows(sqlite3* db, const std::string& sql, int value) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    if (sqlite3_bind_parameter_count(st) > 0) sqlite3_bind_int(st, 1, value);
    std::int64_t sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                sum += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c)[0]);
            else
                sum += sqlite3_column_int64(st, c);
        }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
}

// The fastest of `candidates` for the same rows, timed here, each at its best of three runs: the plan a
// user of SQLite would settle on after trying each.
std::string fastestOf(sqlite3* db, const std::vector<std::string>& candidates, int value) {
    std::string best;
    auto bestTime = std::chrono::steady_clock::duration::max();
    for (const std::string& sql : candidates)
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            readRows(db, sql, value);
            const auto spent = std::chrono::steady_clock::now() - start;
            if (spent < bestTime) {
                bestTime = spent;
                best = sql;
            }
        }
    return best;
}

void PlainReads(benchmark::State& state) {
    auto& t = database();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(t.path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the database");
        sqlite3_close(db);
        return;
    }
    try {
        // The user's status rows through the user's index or in one pass over the table, whichever is
        // faster here; the words of kBooks and kClasses (the books from 0 up to the user's own, the
        // last) in the one pass over the table the planner chooses for them.
        const std::string status = fastestOf(db,
                                             {"SELECT WordID, Grade, EndDate FROM TUserStatus WHERE UserID = ?",
                                              "SELECT WordID, Grade, EndDate FROM TUserStatus WHERE +UserID = ?"},
                                             kUser);
        const std::string words = std::string("SELECT ID") + kOrderColumns[state.range(0)] +
                                  " FROM TWord WHERE Class BETWEEN 0 AND 4 AND (Tag BETWEEN 0 AND ? OR isCus <> 0)";
        state.SetLabel(status.find('+') != std::string::npos ? "status rows: one pass" : "status rows: index");
        for (auto _ : state) {
            readRows(db, status, kUser);
            readRows(db, words, qv::shared::UserBookTag);
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    sqlite3_close(db);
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
BENCHMARK(PlainReads)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(GradedSelection)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<qvbench::RatioRule> rules;
    for (int mode = 0; mode <= 4; ++mode) {
        const std::string arg = "/" + std::to_string(mode);
        rules.push_back({"GradedSelection" + arg, "PlainReads" + arg, 3.0});
    }
    rules.push_back({"GradedSelection", "FullScanInDatabase", 0, qvbench::Goal::AtMost, false});
    rules.push_back({"GradedSelection", "FullScan", 0, qvbench::Goal::AtMost, false});
    return qvbench::runWithRatios(argc, argv, rules, qvbench::interleavedRepetitions(3));
}
