// The custom word book's paste of 1 MB (about 185,000 tokens) converted and its words added, in the
// steps the manager's window runs, against a reference doing the same work with SQLite's C API in one
// transaction: every word found once (one trailing mark dropped, letters only, repeats compared in
// lower case), looked up with the columns the word list shows, looked up again and marked for the
// custom book when known, inserted when new.
// Targets: the manager within 1.5x of the reference; its longest step, the longest the window waits
// before it repaints, at most 40 ms.
#include "WordBook.h"
#include "WordBookStore.h"
#include "db/testdb.h"
#include "ratio.h"
#include "tsPublic.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace lintrel::wordbook;
using qvbench::median;

constexpr int kBuiltIn = 5000;       // about the shipped books
constexpr int kVocabulary = 40000;   // distinct spellings the text draws on
constexpr int kTextBytes = 1 << 20;  // 1 MB
constexpr double kStepTargetMs = 40;

QString randomWord(std::mt19937& rng) {
    QString w;
    const int len = 2 + int(rng() % 6);
    for (int k = 0; k < len; ++k) w += QChar(u'a' + int(rng() % 26));
    return w;
}

struct Fixture {
    qv::testdb::TempDatabase db;
    QString text;
    int tokens = 0;
};

// Built-in words in books 0..17; a text of words drawn with a skewed choice (frequent words
// repeat, rare ones appear once), with punctuation, capitals and line breaks as pasted prose has.
Fixture& fixture() {
    static std::unique_ptr<Fixture> f = [] {
        auto f = std::make_unique<Fixture>();
        std::mt19937 rng(7);
        std::vector<QString> vocabulary;
        f->db.begin();
        for (int i = 0; i < kVocabulary; ++i) {
            vocabulary.push_back(randomWord(rng));
            if (i < kBuiltIn)
                f->db.addWord({vocabulary.back(), QStringLiteral("意思"), int(rng() % 5), int(rng() % 18)});
        }
        f->db.commit();
        std::shuffle(vocabulary.begin(), vocabulary.end(), rng);
        std::geometric_distribution<int> rank(0.00012);
        while (f->text.size() < kTextBytes) {
            QString w = vocabulary[size_t(std::min(rank(rng), kVocabulary - 1))];
            if (rng() % 10 == 0) w[0] = w[0].toUpper();
            const unsigned mark = rng() % 20;
            if (mark == 0) w += QLatin1Char(',');
            if (mark == 1) w += QLatin1Char('.');
            f->text += w;
            f->text += (rng() % 15 == 0) ? QStringLiteral(" \n") : QStringLiteral(" ");
            ++f->tokens;
        }
        return f;
    }();
    return *f;
}

struct Run {
    double ms = 0;
    double longestStepMs = 0;
    size_t words = 0;  // distinct words
    size_t fresh = 0;  // of them new
};

double since(QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// What the window does: conversion steps, the user's meaning and class for every new word, adding
// steps, the adding in one transaction committed after its last step. The user's typing is not timed.
Run managerRun(Fixture& f) {
    Run run;
    DbWordStore store(f.db.connection());
    QElapsedTimer total, step;
    total.start();
    Conversion conversion(f.text);
    for (bool done = false; !done;) {
        step.start();
        done = conversion.step(store, kTokensPerStep);
        run.longestStepMs = std::max(run.longestStepMs, since(step));
    }
    std::vector<WordRow> rows = conversion.takeRows();
    double typing = 0;
    {
        QElapsedTimer t;
        t.start();
        for (WordRow& r : rows)
            if (r.isNew()) {
                ++run.fresh;
                r.meaning = QStringLiteral("新词");
                r.klass = QStringLiteral("名词");
            }
        typing = since(t);
    }
    run.words = rows.size();
    Adding adding(std::move(rows));
    for (bool done = false; !done;) {
        step.start();
        done = adding.step(store, kRowsPerStep);
        run.longestStepMs = std::max(run.longestStepMs, since(step));
    }
    run.ms = since(total) - typing;
    return run;
}

// The same work with SQLite's C API, in one transaction. The fixture's text is ASCII, so blanks and
// control bytes are all the separators it holds. A failed call throws with SQLite's message, so a
// reference that did no work never gives a ratio.
class Reference {
public:
    explicit Reference(const QString& path) : utf8_(fixture().text.toUtf8()) {
        try {
            check(sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr));
            check(sqlite3_prepare_v2(
                db_, "SELECT ID, 单词, 音标, 词意, Class, Tag FROM TWord WHERE 单词 = ? ORDER BY ID LIMIT 1", -1,
                &find_, nullptr));
            check(sqlite3_prepare_v2(db_, "UPDATE TWord SET isCus = 1 WHERE ID = ?", -1, &mark_, nullptr));
            check(sqlite3_prepare_v2(
                db_, "INSERT INTO TWord (单词, 音标, 词意, Tag, Class, isCus) VALUES (?, '', '新词', ?, 1, 1)", -1,
                &insert_, nullptr));
            // The user's book for every word added; a reset keeps the binding.
            check(sqlite3_bind_int(insert_, 2, qv::shared::UserBookTag));
        } catch (...) {
            close();
            throw;
        }
    }
    ~Reference() { close(); }

    Run run() {
        Run run;
        const auto start = std::chrono::steady_clock::now();
        std::unordered_set<std::string> seen;
        std::string key;
        check(sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr));
        const char* p = utf8_.constData();
        const char* const end = p + utf8_.size();
        auto separates = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; };
        auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
        while (p < end) {
            while (p < end && separates(*p)) ++p;
            const char* start = p;
            while (p < end && !separates(*p)) ++p;
            size_t length = size_t(p - start);
            if (length == 0) continue;
            if (length > 1 && !letter(start[length - 1])) {
                if (static_cast<unsigned char>(start[length - 1]) >= 0x80) continue;
                --length;
            }
            if (length > size_t(kMaxWordLength) || !std::all_of(start, start + length, letter)) continue;
            key.assign(start, length);
            for (char& c : key) c = char(c | 0x20);
            if (!seen.insert(key).second) continue;
            ++run.words;
            // A known word is looked up again before it is marked, as the manager's adding does.
            if (find(start, length) && find(start, length)) {
                check(sqlite3_bind_int64(mark_, 1, foundId_));
                check(sqlite3_step(mark_), SQLITE_DONE);
                sqlite3_reset(mark_);
            } else {
                ++run.fresh;
                check(sqlite3_bind_text(insert_, 1, start, int(length), SQLITE_STATIC));
                check(sqlite3_step(insert_), SQLITE_DONE);
                sqlite3_reset(insert_);
            }
        }
        check(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr));
        run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return run;
    }

private:
    void check(int rc, int expected = SQLITE_OK) const {
        if (rc != expected) throw std::runtime_error(db_ ? sqlite3_errmsg(db_) : "out of memory");
    }

    // Looks a word up with the columns the word list shows; its ID is kept for the mark.
    bool find(const char* word, size_t length) {
        check(sqlite3_bind_text(find_, 1, word, int(length), SQLITE_STATIC));
        const int rc = sqlite3_step(find_);
        if (rc != SQLITE_ROW) check(rc, SQLITE_DONE);
        if (rc == SQLITE_ROW) {
            foundId_ = sqlite3_column_int64(find_, 0);
            for (int c = 1; c <= 3; ++c) benchmark::DoNotOptimize(sqlite3_column_text(find_, c));
            benchmark::DoNotOptimize(sqlite3_column_int(find_, 4) + sqlite3_column_int(find_, 5));
        }
        sqlite3_reset(find_);
        return rc == SQLITE_ROW;
    }

    void close() {
        for (sqlite3_stmt* s : {find_, mark_, insert_}) sqlite3_finalize(s);
        sqlite3_close(db_);
    }

    QByteArray utf8_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* find_ = nullptr;
    sqlite3_stmt* mark_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_int64 foundId_ = 0;
};

// The two in turn within each iteration, so a busy machine slows them alike, after one untimed round
// that settles the files; the ratio is of the medians. A step's time includes the adding's commit,
// whose sync waits for whatever else the machine writes to the disk: the verdict takes the median of
// each run's longest step, and the worst of all runs is shown beside it.
void managerAgainstReference(benchmark::State& state) {
    Fixture& f = fixture();
    Reference reference(f.db.path());
    reference.run();
    removeAllCustomWords(f.db.connection());
    managerRun(f);
    removeAllCustomWords(f.db.connection());
    std::vector<double> ours, theirs, longest;
    Run last;
    for (auto _ : state) {
        const Run r = reference.run();
        removeAllCustomWords(f.db.connection());
        const Run m = managerRun(f);
        removeAllCustomWords(f.db.connection());
        if (m.words != r.words || m.fresh != r.fresh) {
            state.SkipWithError("the manager and the reference found different words");
            return;
        }
        theirs.push_back(r.ms);
        ours.push_back(m.ms);
        longest.push_back(m.longestStepMs);
        state.SetIterationTime(m.ms / 1000);
        last = m;
    }
    state.counters["tokens"] = f.tokens;
    state.counters["words"] = double(last.words);
    state.counters["new"] = double(last.fresh);
    state.counters["manager_ms"] = median(ours);
    state.counters["reference_ms"] = median(theirs);
    state.counters["step_ms"] = median(longest);
    state.counters["worst_step_ms"] = *std::max_element(longest.begin(), longest.end());
    qvbench::verdict(state, "word import, 1 MB", median(ours) / median(theirs), "x", "reference in SQLite's C API",
                     1.5);
    qvbench::verdict(state, "word import's longest step", median(longest), "ms", "", kStepTargetMs);
}

void BM_ManagerAgainstReference(benchmark::State& state) {
    try {
        managerAgainstReference(state);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

BENCHMARK(BM_ManagerAgainstReference)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace

int main(int argc, char** argv) { return qvbench::runWithRatios(argc, argv); }
