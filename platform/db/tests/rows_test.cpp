// Passes over rows inside the database, and SQLite's order of values outside it.
#include "db/db.h"
#include "db/testdb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <string>

using namespace qv::db;
using qv::testdb::TempDatabase;

namespace {

// A value read in a pass, with its bytes kept.
struct Kept {
    std::int64_t rowid;
    Value value;
};

// Each value's bytes are copied into the deque, and v.bytes is pointed at the copy. Growing a
// deque at its end never moves existing elements, so every kept value stays readable after the
// pass.
std::vector<Kept> readAll(Connection& c, const QString& from, std::deque<std::string>& bytes) {
    std::vector<Kept> out;
    forEachRow(c, QStringLiteral("rowid, x"), from, {}, [&](const RowView& row) {
        Value v = row.value(1);
        v.bytes = bytes.emplace_back(v.bytes);
        out.push_back({row.integer(0), v});
    });
    return out;
}

}  // namespace

// The rows cover NULLs, integers and reals of equal value, 2^53+1 against the real 2^53, the
// smallest 64-bit integer, and case and accent variants. NOCASE folds only ASCII, so 'é' and 'É'
// stay apart. They also include a text with an embedded zero, and blobs.
TEST(CompareValues, OrdersAsTheDatabaseSortsUnderEachCollation) {
    TempDatabase t;
    // A column without affinity keeps every storage class as inserted.
    exec(t.connection(),
         QStringLiteral("CREATE TABLE v (x);"
                        "INSERT INTO v VALUES (NULL), (1), (1.0), (-1), (0.5), (-2.5), (9007199254740993), "
                        "(9007199254740992.0), (-9223372036854775808), (1e300), ('a'), ('A'), ('b'), ('B'), "
                        "('ab'), ('Ab'), (''), ('é'), ('É'), ('10'), ('9'), ('a' || char(0) || 'b'), ('a'), "
                        "(x'00'), (x''), (x'0001'), (x'ff'), (NULL), (2), ('z')"));
    for (Collation collation : {Collation::Binary, Collation::NoCase}) {
        std::deque<std::string> bytes;
        std::vector<Kept> ours = readAll(t.connection(), QStringLiteral("FROM v"), bytes);
        ASSERT_EQ(ours.size(), 30u);
        // stable_sort keeps equal values in the order the pass returned them. The query breaks
        // ties by rowid, so the two orders agree when the pass reads v by rowid.
        std::stable_sort(ours.begin(), ours.end(),
                         [&](const Kept& a, const Kept& b) { return compareValues(a.value, b.value, collation) < 0; });
        const QString order = collation == Collation::NoCase ? QStringLiteral("x COLLATE NOCASE") : QStringLiteral("x");
        DataSet sorted(&t.connection());
        sorted.open(QStringLiteral("SELECT rowid FROM v ORDER BY %1, rowid").arg(order));
        std::vector<std::int64_t> expected, got;
        for (sorted.first(); !sorted.eof(); sorted.next()) expected.push_back(sorted.value(0).toLongLong());
        for (const Kept& k : ours) got.push_back(k.rowid);
        EXPECT_EQ(got, expected) << int(collation);
    }
}

// Only the five "w" words have Tag 4, so their ids are 1 to 5. 词频 is null because WordRow leaves
// it unset, and the parameter is named without its colon.
TEST(ForEachRow, VisitsEveryRowWithItsParametersAndValues) {
    TempDatabase t;
    t.addWords(5, QStringLiteral("w"), 4);
    t.addWords(2, QStringLiteral("x"), 7);
    std::vector<std::int64_t> ids;
    std::vector<std::string> words;
    forEachRow(t.connection(), QStringLiteral("ID, 单词, 词频"), QStringLiteral("FROM TWord WHERE Tag = :Tag"),
               {{"Tag", 4}}, [&](const RowView& row) {
                   ASSERT_EQ(row.columnCount(), 3);
                   ids.push_back(row.integer(0));
                   words.emplace_back(row.value(1).bytes);
                   EXPECT_EQ(row.value(1).type, Value::Type::Text);
                   EXPECT_EQ(row.value(2).type, Value::Type::Null);
               });
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(words.front(), "w0001");
}

// The visitor's own exception comes out unchanged after the third row.
TEST(ForEachRow, AFailingVisitorOrQueryEndsThePassWithItsError) {
    TempDatabase t;
    t.addWords(5);
    int seen = 0;
    EXPECT_THROW(forEachRow(t.connection(), QStringLiteral("ID"), QStringLiteral("FROM TWord"), {},
                            [&](const RowView&) {
                                if (++seen == 3) throw std::logic_error("stop");
                            }),
                 std::logic_error);
    EXPECT_EQ(seen, 3);
    // An unknown column fails when the query is prepared, before any row is visited.
    EXPECT_THROW(
        forEachRow(t.connection(), QStringLiteral("nothing"), QStringLiteral("FROM TWord"), {}, [](const RowView&) {}),
        DbError);
    // :Id is given no value, so the pass fails with DbError.
    EXPECT_THROW(forEachRow(t.connection(), QStringLiteral("ID"), QStringLiteral("FROM TWord WHERE ID = :Id"), {},
                            [](const RowView&) {}),
                 DbError);
    // Nothing is left running: the file can still be written.
    EXPECT_EQ(exec(t.connection(), QStringLiteral("DELETE FROM TWord")), 5);
}
