// The custom word book's paste of 1 MB (about 180,000 tokens) converted and its new words added,
// in the steps the manager's window runs, against the plain work: tokenising at blanks and one
// indexed look-up and one prepared insert per distinct token, in one transaction (SQLite's C API).
// Target: within 2x of the plain work. The counter max_step_ms is the longest step, the longest
// the window waits before it repaints (max_convert_step_ms of the conversion alone).
#include "WordBook.h"
#include "WordBookStore.h"
#include "db/testdb.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>

namespace {

using namespace lintrel::wordbook;

constexpr int kBuiltIn = 5000;       // about the shipped books
constexpr int kVocabulary = 40000;   // distinct spellings the text draws on
constexpr int kTextBytes = 1 << 20;  // 1 MB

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

void resetCustomBook(qv::db::Connection& c) {
    qv::db::exec(c, QStringLiteral("DELETE FROM TWord WHERE Tag = 18; UPDATE TWord SET isCus = 0 WHERE isCus <> 0"));
}

// What the window does: conversion steps, the user's meaning and class for every new word, adding
// steps; each step one transaction.
void Manager(benchmark::State& state) {
    Fixture& f = fixture();
    qint64 longest = 0, longestConversion = 0;
    size_t rowsOut = 0, fresh = 0;
    for (auto _ : state) {
        DbWordStore store(f.db.connection());
        QElapsedTimer step;
        Conversion conversion(f.text);
        for (bool done = false; !done;) {
            step.start();
            done = conversion.step(store, kTokensPerStep);
            longestConversion = std::max(longestConversion, step.elapsed());
        }
        std::vector<WordRow> rows = conversion.takeRows();
        state.PauseTiming();
        fresh = 0;
        for (WordRow& r : rows)
            if (r.isNew()) {
                ++fresh;
                r.meaning = QStringLiteral("新词");
                r.klass = QStringLiteral("名词");
            }
        state.ResumeTiming();
        Adding adding(std::move(rows));
        for (bool done = false; !done;) {
            step.start();
            done = adding.step(store, kRowsPerStep);
            longest = std::max(longest, step.elapsed());
        }
        rowsOut = size_t(adding.added());
        state.PauseTiming();
        resetCustomBook(f.db.connection());
        state.ResumeTiming();
    }
    state.counters["tokens"] = f.tokens;
    state.counters["distinct"] = double(rowsOut);
    state.counters["new"] = double(fresh);
    state.counters["max_step_ms"] = double(std::max(longest, longestConversion));
    state.counters["max_convert_step_ms"] = double(longestConversion);
}

// The plain work on the same file and data.
void Plain(benchmark::State& state) {
    Fixture& f = fixture();
    const QByteArray utf8 = f.text.toUtf8();
    sqlite3* db = nullptr;
    sqlite3_open_v2(f.db.path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "SELECT ID FROM TWord WHERE 单词 = ?", -1, &find, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO TWord (单词, Tag, isCus) VALUES (?, 18, 1)", -1, &insert, nullptr);
    size_t distinct = 0;
    for (auto _ : state) {
        std::unordered_set<std::string_view> seen;
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        const char* p = utf8.constData();
        const char* end = p + utf8.size();
        while (p < end) {
            while (p < end && static_cast<unsigned char>(*p) <= ' ') ++p;
            const char* start = p;
            while (p<end&& static_cast<unsigned char>(*p)> ' ') ++p;
            if (p == start) continue;
            const std::string_view token(start, size_t(p - start));
            if (!seen.insert(token).second) continue;
            sqlite3_bind_text(find, 1, token.data(), int(token.size()), SQLITE_STATIC);
            benchmark::DoNotOptimize(sqlite3_step(find));
            sqlite3_reset(find);
            sqlite3_bind_text(insert, 1, token.data(), int(token.size()), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        distinct = seen.size();
        state.PauseTiming();
        sqlite3_exec(db, "DELETE FROM TWord WHERE Tag = 18", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    sqlite3_finalize(find);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.counters["distinct"] = double(distinct);
}

BENCHMARK(Plain)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Manager)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
