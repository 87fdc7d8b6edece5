/*
 * Tests the database layer, each test on its own fresh TempDatabase. The tests cover a Connection
 * that opens lazily and two connections that see each other's writes. They cover DataSet's cursor
 * moves, locate, filter and requery over rows held in memory, and Command's row counts and ids.
 * They also cover the unique status row per user and word, and describeError's Chinese line naming
 * the file. Each error case builds its own database, so a file broken by one case never reaches
 * the next.
 */
#include "db/db.h"
#include "db/schema.h"
#include "db/testdb.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace qv::db;
using qv::testdb::TempDatabase;

// Even when setPath gets the same path, it closes the connection; the next query opens it again.
TEST(Connection, StartsClosedAndOpensOnFirstQuery) {
    TempDatabase t;
    Connection c(t.path());
    EXPECT_FALSE(c.isOpen());
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM TWord")).toInt(), 0);
    EXPECT_TRUE(c.isOpen());
    c.setPath(t.path());
    EXPECT_FALSE(c.isOpen());
}

// A path whose folder and file do not exist must fail with SQLite's "unable to open" text and
// leave no file behind.
TEST(Connection, MissingOrBrokenFileFailsAndNothingIsCreated) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("Words/ck.db"));
    Connection c(missing);
    try {
        scalar(c, QStringLiteral("SELECT 1"));
        FAIL() << "opened a missing file";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("unable to open"))) << e.what();
    }
    EXPECT_FALSE(QFileInfo::exists(missing));

    // 4096 bytes of 'x' are not a SQLite header, so open() itself throws and the connection stays
    // closed.
    const QString junk = dir.filePath(QStringLiteral("junk.db"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    Connection j(junk);
    EXPECT_THROW(j.open(), DbError);
    EXPECT_FALSE(j.isOpen());
}

// Each exec commits on its own, so a write on one connection is visible to the other's next query.
TEST(Connection, TwoConnectionsShareTheFile) {
    TempDatabase t;
    Connection a(t.path()), b(t.path());
    exec(a, QStringLiteral("INSERT INTO TWord (单词) VALUES ('apple')"));
    EXPECT_EQ(scalar(b, QStringLiteral("SELECT count(*) FROM TWord")).toInt(), 1);
    exec(b, QStringLiteral("UPDATE TWord SET 词意 = '苹果'"));
    EXPECT_EQ(scalar(a, QStringLiteral("SELECT 词意 FROM TWord")).toString(), QStringLiteral("苹果"));
}

class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* w : {"apple", "Banana", "cherry"}) t.addWord({QString::fromLatin1(w), QStringLiteral("意")});
        ds.open(QStringLiteral("SELECT ID, 单词 FROM TWord WHERE ID >= :MinId ORDER BY ID"), {{":MinId", 1}});
    }
    TempDatabase t;
    DataSet ds{&t.connection()};
};

// Each step gives the state after that move. next on the last row stays there with eof set, prior
// on the first row stays there with bof set, and last lands on row 3 with eof already true.
TEST_F(DataSetTest, NavigatesLikeADataAwareCursor) {
    struct Step {
        const char* op;
        int recNo;
        bool bof, eof;
        const char* word;
    };
    const Step steps[] = {
        {"open", 1, true, false, "apple"},  {"next", 2, false, false, "Banana"},  {"next", 3, false, false, "cherry"},
        {"next", 3, false, true, "cherry"}, {"prior", 2, false, false, "Banana"}, {"first", 1, true, false, "apple"},
        {"prior", 1, true, false, "apple"}, {"last", 3, false, true, "cherry"},
    };
    for (const Step& s : steps) {
        const std::string op = s.op;
        if (op == "next") ds.next();
        if (op == "prior") ds.prior();
        if (op == "first") ds.first();
        if (op == "last") ds.last();
        SCOPED_TRACE(op);
        EXPECT_EQ(ds.recNo(), s.recNo);
        EXPECT_EQ(ds.bof(), s.bof);
        EXPECT_EQ(ds.eof(), s.eof);
        EXPECT_EQ(ds.text(QStringLiteral("单词")), QString::fromLatin1(s.word));
    }
    EXPECT_EQ(ds.recordCount(), 3);
    ds.setRecNo(2);
    EXPECT_EQ(ds.text(QStringLiteral("单词")), QStringLiteral("Banana"));
    // The ID column comes back as a 64-bit integer, "id" finds "ID", and an unknown column name
    // throws.
    EXPECT_EQ(ds.value(QStringLiteral("id")).typeId(), QMetaType::LongLong);  // names ignore case
    EXPECT_THROW(ds.value(QStringLiteral("nope")), DbError);
}

// No ID is 100 or more, so the result is empty, recNo is 0, and reading a column gives null
// instead of throwing.
TEST_F(DataSetTest, EmptyResultIsBofAndEofWithNullValues) {
    ds.setParam(QStringLiteral("MinId"), 100);
    ds.requery();
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.bof());
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_TRUE(ds.isNull(QStringLiteral("单词")));
}

TEST_F(DataSetTest, LocateFilterAndRequery) {
    // locate compares exactly unless asked otherwise, even on a NOCASE column: "banana" misses
    // "Banana" until CaseInsensitive is passed. PartialKey lets "che" find "cherry".
    EXPECT_FALSE(ds.locate(QStringLiteral("单词"), QStringLiteral("banana")));
    EXPECT_TRUE(ds.locate(QStringLiteral("单词"), QStringLiteral("banana"), int(LocateOption::CaseInsensitive)));
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_TRUE(ds.locate(QStringLiteral("单词"), QStringLiteral("che"), int(LocateOption::PartialKey)));
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_TRUE(ds.locate(QStringLiteral("ID"), 1));
    EXPECT_EQ(ds.recNo(), 1);

    // Only apple and Banana contain a lowercase 'a', so the count is 2 and the last row is Banana.
    ds.setFilter([](const DataSet::Row& r) { return r.value(QStringLiteral("单词")).toString().contains(u'a'); });
    EXPECT_EQ(ds.recordCount(), 2);
    ds.last();
    EXPECT_EQ(ds.text(QStringLiteral("单词")), QStringLiteral("Banana"));
    ds.clearFilter();
    EXPECT_EQ(ds.recordCount(), 3);

    // 'APPLE' deletes 'apple' because 单词 compares without regard to case.
    exec(t.connection(), QStringLiteral("DELETE FROM TWord WHERE 单词 = 'APPLE'"));  // NOCASE column
    EXPECT_EQ(ds.recordCount(), 3);  // rows live in memory until requeried
    ds.requery();
    EXPECT_EQ(ds.recordCount(), 2);
    ds.close();
    EXPECT_FALSE(ds.isOpen());
    EXPECT_THROW(ds.next(), DbError);
}

// The second insert's id is the first plus one, and the UPDATE reports 2 changed rows. Deleting id
// first+1 and inserting again gives first+2, because of AUTOINCREMENT. A statement whose parameter
// has no value throws.
TEST(Command, ReportsRowsLastIdAndSqliteErrors) {
    TempDatabase t;
    Command c(&t.connection());
    c.execute(QStringLiteral("INSERT INTO TWord (单词, Tag) VALUES (:w, 4)"), {{"w", "one"}});
    const auto first = c.lastInsertId();
    c.execute(QStringLiteral("INSERT INTO TWord (单词, Tag) VALUES (:w, 4)"), {{"w", "two"}});
    EXPECT_EQ(c.lastInsertId(), first + 1);
    EXPECT_EQ(c.execute(QStringLiteral("UPDATE TWord SET Tag = :t"), {{":t", 5}}), 2);
    // A deleted id is never handed out again.
    exec(t.connection(), QStringLiteral("DELETE FROM TWord WHERE ID = :id"), {{"id", qlonglong(c.lastInsertId())}});
    c.execute(QStringLiteral("INSERT INTO TWord (单词) VALUES ('three')"));
    EXPECT_EQ(c.lastInsertId(), first + 2);
    try {
        c.execute(QStringLiteral("INSERT INTO Nowhere VALUES (1)"));
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no such table: Nowhere"))) << e.what();
    }
    EXPECT_THROW(c.execute(QStringLiteral("SELECT :missing")), DbError);
}

// {1, 1, 3} fills userId, wordId and grade. The third row repeats the pair (1, 1), which the
// unique index refuses.
TEST(Schema, UniqueStatusRowPerUserAndWord) {
    TempDatabase t;
    t.addStatus({1, 1, 3});
    t.addStatus({2, 1, 5});
    EXPECT_THROW(t.addStatus({1, 1, 4}), DbError);
    EXPECT_EQ(wordReverseKey(QStringLiteral("Nation")), QStringLiteral("noitan"));
}

// The line every error box adds: the file and the cause in Chinese, never SQLite's English.
TEST(DescribeError, NamesTheFileAndTheCommonCauses) {
    struct Case {
        const char* cause;  // expected in the line
        std::function<void(TempDatabase&, Connection&)> fail;
    };
    const Case cases[] = {
        {"只读",
         [](TempDatabase&, Connection& c) {
             // query_only makes every write fail as if the database were read-only.
             exec(c, QStringLiteral("PRAGMA query_only = 1"));
             exec(c, QStringLiteral("DELETE FROM TWord"));
         }},
        {"其他程序锁定",
         [](TempDatabase& t, Connection& c) {
             // other holds an exclusive lock, and a busy timeout of 0 makes c fail at once instead
             // of waiting; the lock goes when other leaves the lambda.
             Connection other(t.path());
             exec(other, QStringLiteral("BEGIN EXCLUSIVE"));
             c.setBusyTimeout(0);
             exec(c, QStringLiteral("DELETE FROM TWord"));
         }},
        {"磁盘已满",
         [](TempDatabase&, Connection& c) {
             // Capping the file at its current page count leaves no room for a 200000-character
             // row, so the insert fails as a full disk.
             const int pages = scalar(c, QStringLiteral("PRAGMA page_count")).toInt();
             exec(c, QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
             exec(c, QStringLiteral("INSERT INTO TWord (单词) VALUES (:w)"), {{"w", QString(200000, u'x')}});
         }},
        {"不是有效的词库",
         [](TempDatabase& t, Connection& c) {
             QFile f(t.path());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(QByteArray(4096, 'x'));
             f.close();
             scalar(c, QStringLiteral("SELECT 1"));
         }},
        {"没有单词数据库",
         [](TempDatabase& t, Connection& c) {
             // SQLite takes an empty file as an empty database, so opening succeeds and the query
             // fails on the missing TUser table.
             QFile f(t.path());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.close();
             scalar(c, QStringLiteral("SELECT UserID FROM TUser"));
         }},
        {"找不到",
         [](TempDatabase& t, Connection& c) {
             // c has not opened yet, so its first query finds no file.
             ASSERT_TRUE(QFile::remove(t.path()));
             scalar(c, QStringLiteral("SELECT 1"));
         }},
    };
    for (const Case& k : cases) {
        TempDatabase t;
        Connection c(t.path());
        try {
            k.fail(t, c);
            ADD_FAILURE() << "no error for " << k.cause;
        } catch (const DbError& e) {
            const QString line = describeError(e);
            EXPECT_TRUE(line.contains(QString::fromUtf8(k.cause))) << line.toStdString();
            EXPECT_TRUE(line.contains(QFileInfo(t.path()).absoluteFilePath())) << line.toStdString();
            QString rest = line;
            rest.remove(QFileInfo(t.path()).absoluteFilePath());
            EXPECT_FALSE(rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << line.toStdString();
        }
    }
    // An error that concerns no file still reads in Chinese.
    EXPECT_TRUE(describeError(DbError(QStringLiteral("attempt to write a readonly database"), 8))
                    .startsWith(QStringLiteral("词库文件是只读的")));
}
