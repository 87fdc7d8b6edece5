// Statements prepared once for bulk work, and transactions that keep what was done before a failure.
#include "db/db.h"
#include "db/testdb.h"

#include <gtest/gtest.h>

using namespace qv::db;
using qv::testdb::TempDatabase;

// bind accepts a name with or without its colon. The tag bound once stays for all three inserts
// while only w changes. The NOCASE column lets "APPLE" match both "apple" and "Apple"; ORDER BY ID
// makes the first row id 1, "apple". query() reports whether a row came, and value() with no row
// throws.
TEST(Prepared, RunsAgainWithNewValuesAndReadsTheFirstRow) {
    TempDatabase t;
    Prepared insert(t.connection(), QStringLiteral("INSERT INTO TWord (单词, Tag) VALUES (:w, :tag)"));
    Prepared find(t.connection(), QStringLiteral("SELECT ID, 单词 FROM TWord WHERE 单词 = :w ORDER BY ID"));
    insert.bind(QStringLiteral("tag"), 18);
    for (const char* w : {"apple", "pear", "Apple"}) {
        insert.bind(QStringLiteral(":w"), QString::fromLatin1(w));
        EXPECT_EQ(insert.execute(), 1);
    }
    find.bind(QStringLiteral("w"), QStringLiteral("APPLE"));
    ASSERT_TRUE(find.query());
    EXPECT_EQ(find.value(0).toInt(), 1);
    EXPECT_EQ(find.value(1).toString(), QStringLiteral("apple"));
    find.bind(QStringLiteral("w"), QStringLiteral("plum"));
    EXPECT_FALSE(find.query());
    EXPECT_THROW(find.value(0), DbError);
    EXPECT_EQ(scalar(t.connection(), QStringLiteral("SELECT count(*) FROM TWord WHERE Tag = 18")).toInt(), 3);
}

// Texts are bound through a buffer the statement reuses: each run stores exactly the text bound last,
// longer or shorter than the one before.
TEST(Prepared, TextsBoundOneAfterAnotherAreStoredAsBound) {
    // The longest text goes first, so a reused buffer that kept its old length would show up as a
    // tail on the shorter ones. QString() checks a null text, and "猕猴桃 kiwi" mixes multi-byte and
    // single-byte UTF-8.
    TempDatabase t;
    Prepared insert(t.connection(), QStringLiteral("INSERT INTO TWord (单词, 词意, Tag) VALUES (:w, :m, 18)"));
    const QString texts[] = {QStringLiteral("a much longer word than the next"), QStringLiteral("ox"), QString(),
                             QStringLiteral("猕猴桃 kiwi"), QStringLiteral("x")};
    for (const QString& w : texts) {
        insert.bind(QStringLiteral("w"), w);
        // A QStringView is bound here, not a QString: "ox" stays "ox", the empty text gives "",
        // and "x" gives "x".
        insert.bind(QStringLiteral(":m"), QStringView(w).left(2));
        EXPECT_EQ(insert.execute(), 1);
    }
    DataSet rows(&t.connection());
    rows.open(QStringLiteral("SELECT 单词, 词意 FROM TWord ORDER BY ID"));
    ASSERT_EQ(rows.recordCount(), 5);
    for (const QString& w : texts) {
        EXPECT_EQ(rows.value(0).toString(), w);
        EXPECT_FALSE(rows.isNull(QStringLiteral("单词")));  // an empty text is a text, as a QVariant binds it
        EXPECT_EQ(rows.value(1).toString(), w.left(2));
        rows.next();
    }
}

// An unknown parameter is refused when bound, not when run. A single statement with a trailing ';'
// is accepted, but two statements or an unknown table are refused when constructed.
TEST(Prepared, RefusesUnknownParametersAndSeveralStatements) {
    TempDatabase t;
    Prepared p(t.connection(), QStringLiteral("SELECT 1 WHERE :a = 1;"));
    EXPECT_THROW(p.bind(QStringLiteral("b"), 1), DbError);
    EXPECT_THROW(Prepared(t.connection(), QStringLiteral("SELECT 1; SELECT 2")), DbError);
    EXPECT_THROW(Prepared(t.connection(), QStringLiteral("SELECT nothing FROM nowhere")), DbError);
}

// Leaving the second scope with the transaction still active rolls it back, so group_concat over
// the table yields only "kept".
TEST(Transaction, CommitKeepsAndLeavingWithoutCommitRollsBack) {
    TempDatabase t;
    {
        Transaction tr(t.connection());
        EXPECT_TRUE(tr.active());
        exec(t.connection(), QStringLiteral("INSERT INTO TWord (单词) VALUES ('kept')"));
        tr.commit();
        EXPECT_FALSE(tr.active());
    }
    {
        Transaction tr(t.connection());
        exec(t.connection(), QStringLiteral("INSERT INTO TWord (单词) VALUES ('dropped')"));
    }
    EXPECT_EQ(scalar(t.connection(), QStringLiteral("SELECT group_concat(单词) FROM TWord")).toString(),
              QStringLiteral("kept"));
}

// RAISE(ABORT) undoes only the failing insert; 'first' stays in the open transaction, and commit
// stores it.
TEST(Transaction, AFailedStatementLeavesTheEarlierWorkToCommit) {
    TempDatabase t;
    exec(t.connection(), QStringLiteral("CREATE TRIGGER boom BEFORE INSERT ON TWord WHEN NEW.单词 = 'boom' "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    Prepared insert(t.connection(), QStringLiteral("INSERT INTO TWord (单词) VALUES (:w)"));
    Transaction tr(t.connection());
    insert.bind(QStringLiteral("w"), QStringLiteral("first"));
    insert.execute();
    insert.bind(QStringLiteral("w"), QStringLiteral("boom"));
    EXPECT_THROW(insert.execute(), DbError);
    tr.commit();
    EXPECT_EQ(scalar(t.connection(), QStringLiteral("SELECT group_concat(单词) FROM TWord")).toString(),
              QStringLiteral("first"));
}

// A deferred constraint fails at COMMIT and SQLite keeps the transaction open: leaving must roll it
// back, or every later write on the connection would stay uncommitted.
TEST(Transaction, ACommitThatFailsIsRolledBackOnLeaving) {
    // foreign_keys is set per connection and must be on for the check. The child row points at a
    // Parent id 7 that does not exist; being deferred, it passes the insert and fails only at
    // COMMIT.
    TempDatabase t;
    exec(t.connection(), QStringLiteral("PRAGMA foreign_keys = ON"));
    exec(t.connection(), QStringLiteral("CREATE TABLE Parent (id INTEGER PRIMARY KEY)"));
    exec(t.connection(), QStringLiteral("CREATE TABLE Child (parent INTEGER REFERENCES Parent (id) "
                                        "DEFERRABLE INITIALLY DEFERRED)"));
    {
        Transaction tr(t.connection());
        exec(t.connection(), QStringLiteral("INSERT INTO Child (parent) VALUES (7)"));
        EXPECT_THROW(tr.commit(), DbError);
        EXPECT_TRUE(tr.active());
    }
    // BEGIN inside a transaction that is still open would fail, so a clean commit here, with no
    // Child rows, shows the earlier transaction was rolled back.
    EXPECT_NO_THROW(Transaction(t.connection()).commit());
    EXPECT_EQ(scalar(t.connection(), QStringLiteral("SELECT count(*) FROM Child")).toInt(), 0);
}
