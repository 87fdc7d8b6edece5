/*
 * Tests how study words are chosen from the word database. GradeQuotas splits a count among seven
 * grade bands, and SelectStudyWords fills each band from the user's graded or never-answered words
 * in one of the order modes; on failure it must show a prompt box and leave the data set closed.
 * The SelectTest fixture gives each test a temporary database with two users, points the launcher
 * directory at it, and records every box shown through a scripted prompter. Two tests check the
 * selection against independent models: referenceSelection rebuilds it as plain SQL, and a C++
 * sort rebuilds it from each mode's keys. The last tests cover the number-list parser and the
 * launcher directory.
 */
#include "db/schema.h"
#include "db/testdb.h"
#include "StudyWords.h"
#include "tsPublic.h"
#include "ui/prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

using namespace qv::shared;
using qv::db::DataSet;
using qv::testdb::TempDatabase;
using qv::ui::ScriptedPrompter;

namespace {

// The band of a grade as the database compares it (a text ranks above every number); 0 for none.
int bandOfGrade(const QVariant& g) {
    if (g.isNull()) return 7;
    if (g.typeId() == QMetaType::QString) return 1;
    const double v = g.toDouble();
    // Null is the never-answered band 7. A number at or above 5 is band 1, and at or below 0 it is
    // band 6. A whole number between gives 6 minus it, so grade 4 is band 2 and grade 1 is band 5,
    // while 2.5 matches no band and yields 0.
    return v >= 5 ? 1 : v <= 0 ? 6 : v == int(v) ? 6 - int(v) : 0;
}

// Each test gets a fresh temporary database with its own users, data set and prompter, so no box
// from an earlier test is seen.
class SelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The word database path is built from the launcher directory, so it must point at the
        // temporary database before any selection; TearDown resets it to the program's own
        // directory for the next test.
        SetLauncherDir(t.dir());
        user = t.addUser({QStringLiteral("me")});
        other = t.addUser({QStringLiteral("other")});
    }
    void TearDown() override { SetLauncherDir({}); }

    // `n` words in book 4 with the given grade for `user` (nullopt: never answered).
    std::vector<int> words(int n, std::optional<int> grade, const QString& prefix) {
        std::vector<int> ids;
        for (int i = 0; i < n; ++i) {
            const int id = t.addWord({prefix + QString::number(i), QStringLiteral("意")});
            // Only answered words get a status row, with one right answer, no mistakes and a fixed
            // last date; a word without one reads back with a null grade, which is band 7.
            if (grade) t.addStatus({user, id, *grade, 1, 0, QStringLiteral("2024-01-01 00:00:00")});
            ids.push_back(id);
        }
        return ids;
    }

    // Grade band (1..7) -> number of selected words.
    std::map<int, int> bandsOf(DataSet& ds) {
        std::map<int, int> out;
        for (ds.first(); !ds.eof(); ds.next()) {
            // A grade between two bands is counted under key 0, so such a row shows up as an extra
            // entry in the map.
            ++out[bandOfGrade(ds.value(QStringLiteral("Grade")))];
        }
        return out;
    }

    std::set<QString> wordsOf(DataSet& ds) {
        std::set<QString> out;
        // Collecting into a set drops order and duplicates, so tests that need the row count check
        // recordCount separately.
        for (ds.first(); !ds.eof(); ds.next()) out.insert(ds.text(QStringLiteral("单词")));
        return out;
    }

    TempDatabase t;
    // Declared after t because members are built in declaration order and the data set needs t's
    // connection.
    DataSet ds{&t.connection()};
    ScriptedPrompter prompts;
    int user = 0, other = 0;
};

}  // namespace

TEST(Quotas, ShortfallsPassDownward) {
    struct Case {
        int count;
        std::vector<int> found;
        std::vector<int> quota;
    };
    // With count 30 the base share is 3, so quotas start at 3, 3, 3, 6, 6, 6 and 30 - 27 = 3. In
    // the fourth case band 3 finds 0 and passes 3 to band 4 (9), which finds 7 and passes 2 on;
    // bands 5 and 6 each pass 2 more, leaving 5 for the last band.
    const Case cases[] = {
        {30, {99, 99, 99, 99, 99, 99}, {3, 3, 3, 6, 6, 6, 3}},
        {30, {1, 10, 99, 99, 99, 99}, {1, 5, 3, 6, 6, 6, 3}},  // the worked example
        {30, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 30}},      // no status rows at all
        {30, {3, 3, 0, 7, 6, 6}, {3, 3, 0, 7, 6, 6, 5}},       // band 3 short, band 4 takes one more
        {9, {99, 99, 99, 99, 99, 99}, {0, 0, 0, 0, 0, 0, 9}},  // q = 0
        {100, {99, 99, 99, 99, 99, 99}, {10, 10, 10, 20, 20, 20, 10}},
    };
    // found holds six counts, one per graded band; the seventh quota takes whatever the graded
    // bands leave.
    for (const Case& c : cases) EXPECT_EQ(GradeQuotas(c.count, c.found), c.quota) << c.count;
}

TEST_F(SelectTest, WorkedExampleFillsEachBandToItsQuota) {
    t.begin();
    words(1, 7, "g5-");
    words(10, 4, "g4-");
    words(10, 3, "g3-");
    words(10, 2, "g2-");
    words(10, 1, "g1-");
    words(10, -3, "g0-");
    words(10, std::nullopt, "new-");
    t.commit();
    // Found counts are 1, 10, 10, 10, 10, 10 for bands 1 to 6. Band 1 takes its single word and
    // passes 2 to band 2, giving quotas 1, 5, 3, 6, 6, 6 and 3 new words: 30 rows in all.
    ASSERT_TRUE(SelectStudyWords(ds, user, woAlphabet, 30, QStringLiteral("4"), QStringLiteral("0"), true));
    EXPECT_EQ(ds.recordCount(), 30);
    EXPECT_EQ(bandsOf(ds), (std::map<int, int>{{1, 1}, {2, 5}, {3, 3}, {4, 6}, {5, 6}, {6, 6}, {7, 3}}));
    // A successful selection shows no box.
    EXPECT_TRUE(prompts.shown.empty());
    // The graded form's columns, in the database's order.
    EXPECT_EQ(ds.fieldNames(), QStringList({"ID", "isCus", "单词", "词意", "Class", "词频", "逆序", "Tag", "UserID",
                                            "Grade", "RightTime", "MistakeTime", "EndDate", "TLen"}));
}

TEST_F(SelectTest, ShortBandsPassTheirShareDownToNewWords) {
    words(2, 4, "g4-");
    words(50, std::nullopt, "new-");
    // Another user's grades do not count for this one.
    for (int id = 3; id <= 20; ++id) t.addStatus({other, id, 9});
    ASSERT_TRUE(SelectStudyWords(ds, user, woRandom, 30, QStringLiteral("4"), QStringLiteral("0"), true));
    // Band 1 finds none and passes 3 down, so band 2 takes its 2 of 6. Every later graded band is
    // empty, so the shortfall reaches the new words as 3 + 25 = 28.
    EXPECT_EQ(bandsOf(ds), (std::map<int, int>{{2, 2}, {7, 28}}));
}

TEST_F(SelectTest, AWordMarkedMasteredMovesToTheTopBand) {
    const std::vector<int> ids = words(3, std::nullopt, "new-");
    SetWordMastered(t.connection(), user, ids[1]);
    ASSERT_TRUE(SelectStudyWords(ds, user, woAlphabet, 10, QStringLiteral("4"), QStringLiteral("0"), true));
    ASSERT_TRUE(ds.locate(QStringLiteral("ID"), ids[1]));
    // The marked word reads back with MasteredGrade, and the band map places it in band 1 while
    // the other two stay in band 7.
    EXPECT_EQ(ds.integer(QStringLiteral("Grade")), MasteredGrade);
    EXPECT_EQ(bandsOf(ds), (std::map<int, int>{{1, 1}, {7, 2}}));
}

TEST_F(SelectTest, CountBelowTenTakesOnlyNeverAnsweredWords) {
    words(10, 2, "g2-");
    words(10, std::nullopt, "new-");
    // With count 7 the base share 7 / 10 is 0, so every graded band has quota 0 and all seven rows
    // come from the never-answered words.
    ASSERT_TRUE(SelectStudyWords(ds, user, woAlphabet, 7, QStringLiteral("4"), QStringLiteral("0"), true));
    EXPECT_EQ(bandsOf(ds), (std::map<int, int>{{7, 7}}));
}

TEST_F(SelectTest, FewerWordsThanTheCountGiveFewerRows) {
    words(4, std::nullopt, "new-");
    ASSERT_TRUE(SelectStudyWords(ds, user, woFrequency, 30, QStringLiteral("4"), QStringLiteral("0"), true));
    EXPECT_EQ(ds.recordCount(), 4);
}

TEST_F(SelectTest, OrderModeDecidesWhichWordsABandGives) {
    struct W {
        const char* word;
        double freq;
    };
    // None of these words has a status row, so all fall in band 7; with count 2 every graded quota
    // is 0, and the order mode alone decides which two come first.
    for (W w : {W{"Zebra", 5}, W{"ant", 1}, W{"bee", 50}, W{"mantis", 9}, W{"Ox", 2}, W{"crab", 30}})
        t.addWord({QString::fromLatin1(w.word), QStringLiteral("意"), 0, 4, false, w.freq});
    struct Case {
        int mode;
        std::set<QString> expected;
    };
    const Case cases[] = {
        {woAlphabet, {"ant", "bee"}},    // case-insensitive
        {woLength, {"Ox", "ant"}},       // then alphabetical: "ant" before "bee"
        {woReverse, {"Zebra", "crab"}},  // endings: "arbez", "barc"
        {woFrequency, {"bee", "crab"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SelectStudyWords(ds, user, c.mode, 2, QStringLiteral("4"), QStringLiteral("0"), true));
        EXPECT_EQ(wordsOf(ds), c.expected) << c.mode;
    }
    // Random order is only checked for size here; later tests check what it draws.
    ASSERT_TRUE(SelectStudyWords(ds, user, woRandom, 3, QStringLiteral("4"), QStringLiteral("0"), true));
    EXPECT_EQ(ds.recordCount(), 3);
}

// The selection as plain SQL over the whole word table with its grades: a counting query per band,
// then a union of the first rows of each band that has any (one band alone keeps its order). Equal
// sort values are taken in ID order.
std::vector<std::vector<QVariant>> referenceSelection(qv::db::Connection& c, int user, int mode, int count,
                                                      const QString& books, const QString& classes) {
    // The user's condition sits inside the LEFT JOIN. A word without a row for this user still
    // appears, with null status columns, and other users' rows never join.
    const QString temp = QStringLiteral(
        "(SELECT TWord.ID, TWord.isCus, TWord.单词, TWord.词意, TWord.Class, TWord.词频, TWord.逆序, TWord.Tag, "
        "S.UserID, S.Grade, S.RightTime, S.MistakeTime, S.EndDate "
        "FROM TWord LEFT JOIN TUserStatus AS S ON S.WordID = TWord.ID AND S.UserID = :UserId) AS Temp");
    // Index b holds band b + 1 as bandOfGrade numbers them.
    const QStringList bands = {"Grade >= 5", "Grade = 4",  "Grade = 3",    "Grade = 2",
                               "Grade = 1",  "Grade <= 0", "Grade IS NULL"};
    // order[mode] picks the clause, so this list follows the order of the mode constants; each
    // part then adds ID as the final tiebreak.
    const QStringList order = {"random()", "单词 COLLATE NOCASE, EndDate", "TLen, EndDate, (+单词) COLLATE NOCASE",
                               "逆序 COLLATE NOCASE, EndDate", "词频 DESC, EndDate"};
    QString cond = QStringLiteral("Class IN (%1) AND (Tag IN (%2)").arg(classes, books);
    // Books are matched as whole numbers after splitting on commas, so "180" or "1,8" adds no
    // custom words; naming 18 also admits every word flagged isCus.
    cond += books.split(u',').contains(QStringLiteral("18")) ? QStringLiteral(" OR isCus <> 0)") : QStringLiteral(")");
    const qv::db::Params user_{{"UserId", user}};
    std::vector<int> found;
    // Only the six graded bands are counted: GradeQuotas takes their counts and gives the
    // never-answered band whatever is left.
    for (int b = 0; b < 6; ++b)
        found.push_back(
            qv::db::scalar(c, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 AND %3").arg(temp, bands[b], cond),
                           user_)
                .toInt());
    const std::vector<int> quota = GradeQuotas(count, found);
    QStringList parts;
    for (int b = 0; b < 7; ++b) {
        // A band with no quota contributes no part to the union.
        if (quota[size_t(b)] <= 0) continue;
        // Each band is ordered and limited inside its own subquery, since a compound select takes
        // ORDER BY and LIMIT only at its end; TLen is computed here so the length order can use
        // it.
        const QString part = QStringLiteral(
                                 "SELECT * FROM (SELECT Temp.*, length(单词) AS TLen FROM %1 WHERE %2 AND %3 "
                                 "ORDER BY %4, ID LIMIT %5) AS T")
                                 .arg(temp, bands[b], cond, order[mode])
                                 .arg(quota[size_t(b)]);
        if (qv::db::scalar(c, QStringLiteral("SELECT count(*) FROM (%1)").arg(part), user_).toInt() > 0) parts << part;
    }
    // When no band yields rows, a query that matches nothing still gives the same columns, so the
    // data set opens empty.
    if (parts.isEmpty()) parts << QStringLiteral("SELECT Temp.*, length(单词) AS TLen FROM %1 WHERE 0").arg(temp);
    DataSet ds(&c);
    ds.open(parts.join(QStringLiteral(" UNION ")), user_);
    std::vector<std::vector<QVariant>> rows;
    for (ds.first(); !ds.eof(); ds.next()) {
        rows.emplace_back();
        // Values are copied by position, the same way rowsOf reads the selection, so the two
        // vectors compare column for column.
        for (int i = 0; i < ds.fieldCount(); ++i) rows.back().push_back(ds.value(i));
    }
    return rows;
}

std::vector<std::vector<QVariant>> rowsOf(DataSet& ds) {
    std::vector<std::vector<QVariant>> rows;
    for (ds.first(); !ds.eof(); ds.next()) {
        rows.emplace_back();
        for (int i = 0; i < ds.fieldCount(); ++i) rows.back().push_back(ds.value(i));
    }
    return rows;
}

// Many words with equal sort values (words that differ only in case, equal lengths, frequencies
// and dates), odd values (no word, a text frequency, no date, a grade between two bands, a status
// row without a grade) and another user's grades: the ranking outside the database must choose
// exactly the rows that the plain SQL chooses, in the same order.
TEST_F(SelectTest, ChoosesTheRowsOfThePlainSqlInEveryOrderMode) {
    // The fixed seed makes the 1500 words and their grades the same on every run, so a failure can
    // be reproduced.
    std::mt19937 rng(7);
    // A few letters in both cases make many words equal once case is ignored, which forces ties on
    // the first sort key.
    const QString letters = QStringLiteral("abcAB");
    const QStringList odd = {QStringLiteral("é"), QStringLiteral("É"), QStringLiteral("中文"),
                             QStringLiteral("Straße")};
    const QStringList dates = {QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("2024-03-05 10:00:00"),
                               QStringLiteral("2023-12-31 23:59:59")};
    std::vector<qv::testdb::StatusRow> status;
    t.begin();
    for (int i = 0; i < 1500; ++i) {
        QString w;
        if (rng() % 40 == 0) {
            w = odd[int(rng() % odd.size())];
        } else {
            for (int k = 0, n = 1 + int(rng() % 4); k < n; ++k) w += letters[int(rng() % letters.size())];
        }
        // One frequency in ten is null and some are halves, so frequencies tie often and the nulls
        // show where the descending order puts them.
        const QVariant freq = rng() % 10 == 0 ? QVariant() : QVariant(double(rng() % 4) + (rng() % 3 == 0 ? 0.5 : 0.0));
        const int tags[] = {1, 2, 3, 18};
        const int id = t.addWord({w, QStringLiteral("意"), int(rng() % 5), tags[rng() % 4], rng() % 20 == 0, freq});
        const int r = int(rng() % 100);
        if (r < 60) {
            // Among all words, 2 in 100 get a status row with a null grade and 2 get 2.5, which no
            // band accepts; the other answered words range from -4 to 21.
            const QVariant grade = r < 2 ? QVariant() : r < 4 ? QVariant(2.5) : QVariant(int(rng() % 26) - 4);
            const QVariant date = rng() % 8 == 0 ? QVariant() : QVariant(dates[int(rng() % dates.size())]);
            status.push_back({user, id, grade, 1, 0, date});
        }
        // About one word in three also gets a grade from the other user, which must not change
        // this user's bands.
        if (rng() % 3 == 0) status.push_back({other, id, int(rng() % 20), 1, 0, dates[0]});
    }
    // Answered in any order, as words are.
    std::shuffle(status.begin(), status.end(), rng);
    for (const qv::testdb::StatusRow& row : status) t.addStatus(row);
    // Null words and reverse keys, a text frequency and text grades are forced in after the random
    // rows; bandOfGrade puts the text grades in band 1.
    qv::db::exec(t.connection(), QStringLiteral("UPDATE TWord SET 单词 = NULL, 逆序 = NULL WHERE ID IN (5, 77)"));
    qv::db::exec(t.connection(), QStringLiteral("UPDATE TWord SET 词频 = 'often' WHERE ID IN (9, 300)"));
    qv::db::exec(t.connection(), QStringLiteral("UPDATE TUserStatus SET Grade = 'x' WHERE WordID IN (12, 13, 14)"));
    t.commit();

    // ASSERT failures inside this lambda return from the lambda only, so the second call still
    // runs after a failure in the first.
    const auto compareAll = [&](const char* when) {
        for (const auto& [books, classes] :
             {std::pair{"1,2,3,18", "0,1,2,3,4"}, {"2", "1,3"}, {"18", "0,2"}, {"3,1", "4"}}) {
            const QString b = QString::fromLatin1(books), c = QString::fromLatin1(classes);
            for (int count : {3, 10, 30, 100}) {
                const std::string where =
                    std::string(when) + ": " + books + " / " + classes + " count " + std::to_string(count);
                for (int mode : {woAlphabet, woLength, woReverse, woFrequency}) {
                    ASSERT_TRUE(SelectStudyWords(ds, user, mode, count, b, c, true));
                    // The four non-random modes must match the reference row for row, order
                    // included.
                    EXPECT_EQ(rowsOf(ds), referenceSelection(t.connection(), user, mode, count, b, c))
                        << where << " mode " << mode;
                }
                // Random order: as many words of each band, and only words of the books and classes.
                ASSERT_TRUE(SelectStudyWords(ds, user, woRandom, count, b, c, true));
                std::map<int, int> expectedBands;
                for (const auto& row : referenceSelection(t.connection(), user, woRandom, count, b, c))
                    ++expectedBands[bandOfGrade(row[9])];
                EXPECT_EQ(bandsOf(ds), expectedBands) << where;
                // Every list passed here is well formed, so the optional results hold values.
                const std::vector<int> bookList = *ParseNumberList(b), classList = *ParseNumberList(c);
                const auto has = [](const std::vector<int>& list, int n) {
                    return std::count(list.begin(), list.end(), n) > 0;
                };
                std::set<int> ids;
                for (ds.first(); !ds.eof(); ds.next()) {
                    ids.insert(ds.integer(QStringLiteral("ID")));
                    // A word qualifies by its own book or, when the custom book is named, by its
                    // isCus flag.
                    EXPECT_TRUE(has(bookList, ds.integer(QStringLiteral("Tag"))) ||
                                (has(bookList, UserBookTag) && ds.integer(QStringLiteral("isCus"))))
                        << where;
                    EXPECT_TRUE(has(classList, ds.integer(QStringLiteral("Class")))) << where;
                }
                // Equal sizes mean no word appears twice.
                EXPECT_EQ(int(ids.size()), ds.recordCount()) << where;
            }
        }
    };
    compareAll("the user's rows are most of the status table");
    t.begin();
    for (int u = 0; u < 3; ++u) {
        const int more = t.addUser({QStringLiteral("more%1").arg(u)});
        // Three more users, each with a row for every ID up to 1500, make this user's rows a small
        // share of TUserStatus; the results must not change with that share.
        for (int id = 1; id <= 1500; ++id) t.addStatus({more, id, id % 7});
    }
    t.commit();
    compareAll("the user's rows are few of the status table");
}

// Every row is in band 1 (grade 5), whose quota is count / 10, so that band gives the whole group:
// the words come in the order mode's order, equal keys by the oldest answer (no date first), then
// by ID. Each case has a book of its own; the words are added out of that order.
TEST_F(SelectTest, LastAnswerDateOrdersEqualKeysWithinABand) {
    struct Row {
        const char* word;
        double freq;
        const char* date;  // nullptr: no date (a word marked mastered before any answer)
    };
    struct Case {
        int mode;
        int count;
        std::vector<Row> rows;
        std::vector<int> expected;  // indices into rows, in the order they come
    };
    // In the first case count 30 gives quota 3: "Ant" comes first, then the cats by date with no
    // date first. That gives indices 3, 2, 1, and the cat answered on 03-01 is cut; count 10 in
    // the next case leaves quota 1, so only the older cat comes.
    const Case cases[] = {
        // Word first, then the oldest answer; no date sorts before any date.
        {woAlphabet,
         30,
         {{"cat", 1, "2024-03-01 00:00:00"},
          {"cat", 1, "2024-01-01 00:00:00"},
          {"cat", 1, nullptr},
          {"Ant", 1, "2024-09-01 00:00:00"}},
         {3, 2, 1}},
        {woAlphabet, 10, {{"cat", 1, "2024-03-01 00:00:00"}, {"cat", 1, "2024-01-01 00:00:00"}}, {1}},
        // Words that differ only in case tie on the word.
        {woAlphabet,
         40,
         {{"may", 1, "2024-03-01 00:00:00"},
          {"zoo", 1, "2024-01-01 00:00:00"},
          {"May", 1, "2024-02-01 00:00:00"},
          {"apple", 1, "2024-05-01 00:00:00"}},
         {3, 2, 0, 1}},
        // Length, then date before the word itself.
        {woLength,
         30,
         {{"bee", 1, "2024-05-01 00:00:00"},
          {"cat", 1, "2024-01-01 00:00:00"},
          {"ox", 1, "2024-09-01 00:00:00"},
          {"ant", 1, nullptr}},
         {2, 3, 1}},
        {woLength, 10, {{"bee", 1, "2024-01-01 00:00:00"}, {"ant", 1, "2024-01-01 00:00:00"}}, {1}},
        {woReverse,
         30,
         {{"cat", 1, "2024-03-01 00:00:00"},
          {"cat", 1, "2024-01-01 00:00:00"},
          {"cat", 1, nullptr},
          {"dog", 1, "2024-09-01 00:00:00"}},
         {3, 2, 1}},
        // Frequency descending, then date ascending.
        {woFrequency,
         30,
         {{"a", 5, "2024-03-01 00:00:00"},
          {"b", 5, "2024-01-01 00:00:00"},
          {"c", 5, nullptr},
          {"d", 9, "2024-09-01 00:00:00"}},
         {3, 2, 1}},
        {woFrequency,
         20,
         {{"a", 5, "2024-03-01 00:00:00"}, {"b", 5, "2024-02-01 00:00:00"}, {"c", 5, "2024-01-01 00:00:00"}},
         {2, 1}},
        {woFrequency,
         40,
         {{"may", 5, "2024-03-01 00:00:00"},
          {"can", 2, "2024-01-01 00:00:00"},
          {"May", 5, "2024-02-01 00:00:00"},
          {"will", 8, "2024-05-01 00:00:00"}},
         {3, 2, 0, 1}},
    };
    int book = 20;
    for (const Case& c : cases) {
        // Each case selects only its own book, because the words of earlier cases stay in the
        // database.
        ++book;
        std::map<int, int> rowOf;  // word ID -> row index
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const Row& r = c.rows[i];
            const int id = t.addWord({QString::fromLatin1(r.word), QStringLiteral("意"), 0, book, false, r.freq});
            // Grade 5 puts every row of the case in band 1.
            t.addStatus({user, id, 5, 1, 0, r.date ? QVariant(QString::fromLatin1(r.date)) : QVariant()});
            rowOf[id] = int(i);
        }
        ASSERT_TRUE(SelectStudyWords(ds, user, c.mode, c.count, QString::number(book), QStringLiteral("0"), true));
        std::vector<int> got;
        // at() throws for an ID outside this case, so a word from another book fails the test
        // instead of being counted.
        for (ds.first(); !ds.eof(); ds.next()) got.push_back(rowOf.at(ds.integer(QStringLiteral("ID"))));
        EXPECT_EQ(got, c.expected) << "mode " << c.mode << " count " << c.count;
    }
}

// The selection against a plain model of the rules: per band, the first quota rows in the order
// mode's keys. The rows are drawn so that no two rows of a band tie on every key of a mode.
TEST_F(SelectTest, EveryBandGivesItsFirstRowsInTheOrderMode) {
    struct Row {
        int id;
        QString word;
        QVariant freq, reverse, grade, date;
        int band;
    };
    std::vector<Row> rows;
    std::mt19937 rng(2024);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    // Grades fall on both sides of every band edge, and the list also holds MasteredGrade and
    // null.
    const std::vector<QVariant> grades = {QVariant(), -2, 0, 1, 2, 3, 4, 5, 6, MasteredGrade};
    auto bandOf = [](const QVariant& g) {
        // Mirrors bandOfGrade for whole numbers, the only grades drawn here.
        return g.isNull() ? 7 : g.toInt() >= 5 ? 1 : g.toInt() <= 0 ? 6 : 6 - g.toInt();
    };
    auto lower = [](const QVariant& v) { return v.isNull() ? v : QVariant(v.toString().toLower()); };
    // Null sorts before every value, as the database sorts it.
    auto less = [](const QVariant& a, const QVariant& b) {
        if (a.isNull() || b.isNull()) return a.isNull() && !b.isNull();
        return QVariant::compare(a, b) == QPartialOrdering::Less;
    };
    using Keys = std::vector<QVariant>;
    // Each mode's keys follow the reference SQL's ORDER BY minus its final ID, which the no-tie
    // rule below makes unneeded. Frequency is negated to sort descending, and 1e9 puts a null
    // after every drawn value, all of which stay below 30.
    auto keys = [&](const Row& r, int mode) -> Keys {
        switch (mode) {
        case woAlphabet: return {lower(r.word), r.date};
        case woLength: return {int(r.word.size()), r.date, lower(r.word)};
        case woReverse: return {lower(r.reverse), r.date};
        // Descending, so an empty frequency comes last.
        default: return {QVariant(r.freq.isNull() ? 1e9 : -r.freq.toDouble()), r.date};
        }
    };
    auto keysLess = [&](const Keys& a, const Keys& b) {
        for (size_t i = 0; i < a.size(); ++i) {
            if (less(a[i], b[i])) return true;
            if (less(b[i], a[i])) return false;
        }
        return false;
    };
    // Two rows tie when they compare equal on every key of any one mode.
    auto tie = [&](const Row& a, const Row& b) {
        for (int mode : {woAlphabet, woLength, woReverse, woFrequency})
            if (!keysLess(keys(a, mode), keys(b, mode)) && !keysLess(keys(b, mode), keys(a, mode))) return true;
        return false;
    };

    t.begin();
    for (int tries = 0; tries < 3000 && rows.size() < 160; ++tries) {
        Row r;
        const int len = 1 + pick(4);
        for (int i = 0; i < len; ++i) r.word += QChar(u'a' + pick(3));
        if (pick(3) == 0) r.word[0] = r.word[0].toUpper();
        r.freq = pick(8) == 0 ? QVariant() : QVariant(double(pick(30)));
        r.reverse = pick(10) == 0 ? QVariant() : QVariant(qv::db::wordReverseKey(r.word));
        r.grade = grades[size_t(pick(int(grades.size())))];
        r.date = r.grade.isNull() || pick(6) == 0
                     ? QVariant()
                     : QVariant(QStringLiteral("2024-01-%1 08:00:00").arg(1 + pick(28), 2, 10, QChar(u'0')));
        r.band = bandOf(r.grade);
        // A row that would tie with one already in its band is skipped, so each band's order is
        // fully decided by the keys and needs no ID tiebreak.
        if (std::any_of(rows.begin(), rows.end(), [&](const Row& o) { return o.band == r.band && tie(o, r); }))
            continue;
        r.id = t.addWord({r.word,
                          QStringLiteral("意"),
                          0,
                          4,
                          false,
                          r.freq,
                          {},
                          r.reverse.isNull() ? QVariant(QString()) : r.reverse});
        // The word was stored with an empty reverse key; this update makes it a real null.
        if (r.reverse.isNull())
            qv::db::exec(t.connection(), QStringLiteral("UPDATE TWord SET 逆序 = NULL WHERE ID = :Id"), {{"Id", r.id}});
        if (!r.grade.isNull()) t.addStatus({user, r.id, r.grade, 1, 0, r.date});
        // Another user's row never counts for this one.
        if (pick(4) == 0) t.addStatus({other, r.id, 5, 1, 0, QStringLiteral("2023-05-05 00:00:00")});
        rows.push_back(r);
    }
    // Words outside the chosen books or classes are never chosen.
    for (int i = 0; i < 12; ++i) {
        // Each decoy has frequency 99 and a grade, so it would lead the frequency order in its
        // band if the filters let it in: a is class 1, and b is book 5.
        const int a = t.addWord({QStringLiteral("a%1").arg(i), QStringLiteral("别"), 1, 4, false, 99.0});
        const int b = t.addWord({QStringLiteral("a%1").arg(i), QStringLiteral("别"), 0, 5, false, 99.0});
        t.addStatus({user, a, grades[size_t(i % 10)], 1, 0, QVariant()});
        t.addStatus({user, b, grades[size_t((i + 3) % 10)], 1, 0, QVariant()});
    }
    t.commit();
    ASSERT_GE(rows.size(), 150u);

    std::map<int, std::vector<const Row*>> bands;
    for (const Row& r : rows) bands[r.band].push_back(&r);
    // With at least 8 rows per band the small counts can fill every quota, while count 400 (base
    // share 40) leaves bands short and passes the shortfall down.
    for (int b = 1; b <= 7; ++b) ASSERT_GE(bands[b].size(), 8u) << "band " << b;

    for (int mode : {woAlphabet, woLength, woReverse, woFrequency}) {
        for (int count : {10, 30, 57, 100, 400}) {
            const int q = count / 10;
            // For count 57 the base share is 5, giving quotas 5, 5, 5, 10, 10, 10 and 57 - 45 =
            // 12.
            std::vector<int> quota = {q, q, q, 2 * q, 2 * q, 2 * q, count - 9 * q};
            std::set<int> expected;
            for (int b = 1; b <= 7; ++b) {
                std::vector<const Row*> band = bands[b];
                const int have = int(band.size());
                // A band short of its quota hands the rest to the next band before that band is
                // processed, so a shortfall keeps moving down, and band 7 keeps whatever arrives.
                if (b < 7 && have < quota[size_t(b - 1)]) {
                    quota[size_t(b)] += quota[size_t(b - 1)] - have;
                    quota[size_t(b - 1)] = have;
                }
                std::sort(band.begin(), band.end(),
                          [&](const Row* x, const Row* y) { return keysLess(keys(*x, mode), keys(*y, mode)); });
                for (int i = 0; i < std::min(have, quota[size_t(b - 1)]); ++i) expected.insert(band[size_t(i)]->id);
            }
            ASSERT_TRUE(SelectStudyWords(ds, user, mode, count, QStringLiteral("4"), QStringLiteral("0"), true));
            std::set<int> got;
            for (ds.first(); !ds.eof(); ds.next()) got.insert(ds.integer(QStringLiteral("ID")));
            EXPECT_EQ(ds.recordCount(), int(got.size()));
            // Sets are compared because this model fixes only which rows each band gives, not how
            // the bands are joined.
            EXPECT_EQ(got, expected) << "mode " << mode << " count " << count;
        }
    }
}

TEST_F(SelectTest, RandomOrderDrawsDifferentWordsEachTime) {
    words(20, std::nullopt, "new-");
    std::set<QString> seen;
    std::set<std::set<QString>> groups;
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(SelectStudyWords(ds, user, woRandom, 5, QStringLiteral("4"), QStringLiteral("0"), true));
        const std::set<QString> group = wordsOf(ds);
        EXPECT_EQ(group.size(), 5u);
        seen.insert(group.begin(), group.end());
        groups.insert(group);
    }
    // Thirty draws of 5 from 20 leave fewer than 15 words unseen only by a vanishing chance.
    EXPECT_GE(seen.size(), 15u);
    // Out of 15504 possible groups of five, thirty draws give at least 20 distinct ones unless the
    // draw is nearly fixed.
    EXPECT_GE(groups.size(), 20u);
}

TEST_F(SelectTest, CustomBookAddsFlaggedWordsOfEveryBookInBothForms) {
    t.addWord({QStringLiteral("own"), QStringLiteral("自"), 0, 18});
    t.addWord({QStringLiteral("flagged"), QStringLiteral("标"), 0, 3, true});
    t.addWord({QStringLiteral("plain"), QStringLiteral("普"), 0, 3});
    t.addWord({QStringLiteral("other"), QStringLiteral("别"), 1, 3, true});  // wrong class
    struct Case {
        const char* books;
        std::set<QString> expected;
    };
    // "flagged" is in book 3 but marked isCus, so naming 18 brings it in; "other" carries the flag
    // too, but its class 1 is not in the list "0".
    const Case cases[] = {
        {"18", {"own", "flagged"}},
        {"3", {"flagged", "plain"}},
        {"3,18", {"own", "flagged", "plain"}},
        {"1,8", {}},  // not the custom book, though the digits are there
        {"180", {}},
    };
    // The same book rules hold for both the flat and the graded form.
    for (bool graded : {false, true}) {
        for (const Case& c : cases) {
            ASSERT_TRUE(
                SelectStudyWords(ds, user, woAlphabet, 30, QString::fromLatin1(c.books), QStringLiteral("0"), graded));
            EXPECT_EQ(wordsOf(ds), c.expected) << c.books << " graded " << graded;
        }
    }
}

TEST_F(SelectTest, StudyWordsAreReadFromTheFirstRowOfAnOpenList) {
    EXPECT_TRUE(readStudyWords(ds).empty());  // not open
    const int apple = t.addWord({QStringLiteral("apple"), QStringLiteral("苹果")});
    const int bee = t.addWord({QStringLiteral("bee"), QStringLiteral("蜜蜂")});
    ASSERT_TRUE(SelectStudyWords(ds, user, woAlphabet, 30, QStringLiteral("4"), QStringLiteral("0"), true));
    // Moving the cursor to the last row shows that reading starts from the first row wherever the
    // cursor is, so both words come back.
    ds.last();
    const std::vector<StudyWord> got = readStudyWords(ds);
    ASSERT_EQ(got.size(), 2u);
    std::map<int, std::pair<QString, QString>> byId;
    for (const StudyWord& w : got) byId[w.id] = {w.word, w.meaning};
    EXPECT_EQ(byId[apple], std::make_pair(QStringLiteral("apple"), QStringLiteral("苹果")));
    EXPECT_EQ(byId[bee], std::make_pair(QStringLiteral("bee"), QStringLiteral("蜜蜂")));
}

TEST_F(SelectTest, FlatFormHasPhoneticButNoGrade) {
    t.addWord({QStringLiteral("apple"), QStringLiteral("苹果"), 1, 4, false, 3.5, QStringLiteral("'æpl")});
    t.addWord({QStringLiteral("run"), QStringLiteral("跑"), 0, 4});
    // Class list 1,2 keeps apple (class 1) and leaves out run (class 0).
    ASSERT_TRUE(SelectStudyWords(ds, user, woAlphabet, 30, QStringLiteral("4"), QStringLiteral("1,2"), false));
    EXPECT_EQ(ds.fieldNames(), QStringList({"ID", "单词", "音标", "词意", "词频"}));
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.text(QStringLiteral("音标")), QStringLiteral("'æpl"));
    EXPECT_FALSE(ds.hasField(QStringLiteral("Grade")));
}

TEST_F(SelectTest, MalformedListsAreRefusedBeforeAnySql) {
    t.addWord({QStringLiteral("apple"), QStringLiteral("苹果")});
    struct Case {
        const char* books;
        const char* classes;
    };
    // Each entry breaks the number-list format: SQL text, stray or empty items, a space, an empty
    // list, and 99999999999, which exceeds the range of int.
    const Case cases[] = {
        {"4) OR 1=1 --", "0"}, {"4; DROP TABLE TWord", "0"},
        {"4,", "0"},           {",4", "0"},
        {"4, 5", "0"},         {"", "0"},
        {"4", "0 OR 1"},       {"4", "0,,1"},
        {"99999999999", "0"},
    };
    for (const Case& c : cases) {
        for (bool graded : {false, true}) {
            prompts.shown.clear();
            EXPECT_FALSE(SelectStudyWords(ds, user, woAlphabet, 30, QString::fromLatin1(c.books),
                                          QString::fromLatin1(c.classes), graded))
                << c.books << " / " << c.classes;
            ASSERT_EQ(prompts.shown.size(), 1u);
            EXPECT_EQ(prompts.shown[0].title, QStringLiteral("警告..."));
            EXPECT_EQ(prompts.shown[0].text, QStringLiteral("打开词库出错！"));
            EXPECT_EQ(prompts.shown[0].icon, qv::ui::Icon::Critical);
            EXPECT_FALSE(ds.isOpen());
        }
    }
    // The word table still holds its one word, so none of the injected statements ran.
    EXPECT_EQ(qv::db::scalar(t.connection(), QStringLiteral("SELECT count(*) FROM TWord")).toInt(), 1);
}

TEST_F(SelectTest, EmptyClassListAndMissingFileAreReported) {
    // An empty class list gives an information box rather than the critical one.
    EXPECT_FALSE(SelectStudyWords(ds, user, woAlphabet, 30, QStringLiteral("4"), QString(), true));
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("提示..."));
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("请选择词类！"));
    EXPECT_EQ(prompts.shown[0].icon, qv::ui::Icon::Information);

    QTemporaryDir empty;
    SetLauncherDir(empty.path());
    EXPECT_FALSE(SelectStudyWords(ds, user, woAlphabet, 30, QStringLiteral("4"), QStringLiteral("0"), true));
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[1].title, QStringLiteral("警告..."));
    EXPECT_EQ(prompts.shown[1].text, QStringLiteral("词库文件不存在！"));
    EXPECT_EQ(prompts.shown[1].icon, qv::ui::Icon::Critical);
    // Reporting the missing file must not create it, or anything else, in the directory.
    EXPECT_FALSE(QFileInfo::exists(empty.filePath(QStringLiteral("Words/ck.db"))));
    EXPECT_TRUE(QDir(empty.path()).isEmpty());
}

TEST_F(SelectTest, QueryFailureIsReported) {
    // Without TUserStatus the graded query cannot run, so the failure comes from the database
    // rather than from the lists.
    qv::db::exec(t.connection(), QStringLiteral("DROP TABLE TUserStatus"));
    EXPECT_FALSE(SelectStudyWords(ds, user, woAlphabet, 30, QStringLiteral("4"), QStringLiteral("0"), true));
    // The box's own text, then the file that failed.
    EXPECT_TRUE(prompts.lastText().startsWith(QStringLiteral("打开词库出错！\n"))) << prompts.lastText().toStdString();
    EXPECT_TRUE(prompts.lastText().contains(QFileInfo(t.path()).absoluteFilePath()))
        << prompts.lastText().toStdString();
}

TEST(NumberList, AcceptsOnlyDecimalNumbersSeparatedByCommas) {
    EXPECT_EQ(ParseNumberList(QStringLiteral("0,4,18")), (std::vector<int>{0, 4, 18}));
    EXPECT_EQ(ParseNumberList(QStringLiteral("7")), (std::vector<int>{7}));
    // Signs, spaces, a decimal point, a doubled comma and non-digits are all refused, as is the
    // empty string.
    for (const char* bad : {"", " 4", "4 ", "-1", "+1", "1.5", "٣", "4,,5", "x"})
        EXPECT_FALSE(ParseNumberList(QString::fromUtf8(bad))) << bad;
}

TEST(LauncherDirectory, ComesFromTheRunningProgram) {
    SetLauncherDir({});
    // After the reset, LauncherDir is the directory holding the test program itself, named
    // shared_tests.
    EXPECT_TRUE(QFileInfo(LauncherDir() + QStringLiteral("/shared_tests")).exists()) << LauncherDir().toStdString();
    EXPECT_TRUE(WordDatabasePath().endsWith(QStringLiteral("/Words/ck.db")));
}
