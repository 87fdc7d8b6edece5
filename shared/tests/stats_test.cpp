#include "db/testdb.h"
#include "tsPublic.h"

#include <gtest/gtest.h>

#include <optional>

using namespace qv::shared;
using qv::db::DataSet;
using qv::testdb::TempDatabase;

TEST(StudyStats, SumsPerBookAndKeepsTheFractionOfThePercentage) {
    TempDatabase t;
    const int u = t.addUser({QStringLiteral("me")});
    const int a = t.addWord({QStringLiteral("a"), QStringLiteral("一"), 0, 4});
    t.addWord({QStringLiteral("b"), QStringLiteral("二"), 0, 4});
    const int c = t.addWord({QStringLiteral("c"), QStringLiteral("三"), 1, 5});
    const int cus = t.addWord({QStringLiteral("d"), QStringLiteral("四"), 0, 3, true});  // custom book by flag only
    t.addWord({QStringLiteral("e"), QStringLiteral("五"), 2, 4});                        // class not chosen
    t.addStatus({u, a, 1});
    t.addStatus({u, c, 3});
    t.addStatus({u, cus, 2});
    t.addStatus({u + 1, a, 20});  // another user

    DataSet ds(&t.connection());
    ds.open(StudyStatsSql(QStringLiteral("4,5,18"), QStringLiteral("0,1"), u));
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.fieldNames(), QStringList({"TotNum", "TotGrade", "CurrNum", "CurrGrade", "Cell"}));
    EXPECT_EQ(ds.integer(QStringLiteral("TotNum")), 4);
    EXPECT_EQ(ds.integer(QStringLiteral("TotGrade")), 80);
    EXPECT_EQ(ds.integer(QStringLiteral("CurrNum")), 3);
    EXPECT_EQ(ds.integer(QStringLiteral("CurrGrade")), 6);
    EXPECT_NEAR(ds.real(QStringLiteral("Cell")), 6 * 100.0 / 80, 1e-9);  // 7.5, not 7

    ds.open(StudyStatsSql(QStringLiteral("7"), QStringLiteral("0"), u));  // no words: totals zero
    EXPECT_EQ(ds.integer(QStringLiteral("TotNum")), 0);
    EXPECT_EQ(ds.integer(QStringLiteral("TotGrade")), 0);
    EXPECT_EQ(ds.real(QStringLiteral("Cell")), 0.0);
    EXPECT_TRUE(ds.isNull(QStringLiteral("CurrGrade")));

    // Words but no status row of this user in the chosen books: the user's columns stay NULL.
    ds.open(StudyStatsSql(QStringLiteral("4"), QStringLiteral("0"), u + 1 + 1));
    EXPECT_EQ(ds.integer(QStringLiteral("TotNum")), 2);
    EXPECT_EQ(ds.integer(QStringLiteral("TotGrade")), 40);
    for (const char* f : {"CurrNum", "CurrGrade", "Cell"}) EXPECT_TRUE(ds.isNull(QString::fromLatin1(f))) << f;

    EXPECT_THROW(StudyStatsSql(QStringLiteral("4) OR (1=1"), QStringLiteral("0"), u), qv::db::DbError);
}

// The custom book ("用户词库", book 18) holds its own words and every word of another book marked for it,
// as the study group does; each word counts once.
TEST(StudyStats, TheCustomBookCountsTheWordsMarkedForIt) {
    TempDatabase t;
    const int u = t.addUser({QStringLiteral("me")});
    const int own = t.addWord({QStringLiteral("own"), QStringLiteral("自"), 1, 18});
    const int ownMarked = t.addWord({QStringLiteral("mine"), QStringLiteral("我的"), 1, 18, true});
    const int dad = t.addWord({QStringLiteral("dad"), QStringLiteral("爸爸"), 1, 3, true});
    const int mum = t.addWord({QStringLiteral("mum"), QStringLiteral("妈妈"), 1, 5, true});
    t.addWord({QStringLiteral("run"), QStringLiteral("跑"), 0, 3, true});  // class not chosen
    const int plain = t.addWord({QStringLiteral("plain"), QStringLiteral("普通"), 1, 3});
    t.addStatus({u, own, 4});
    t.addStatus({u, ownMarked, 1});
    t.addStatus({u, dad, 3});
    t.addStatus({u, mum, -2});
    t.addStatus({u, plain, 7});

    struct Case {
        const char* books;
        int totNum;
        std::optional<int> currNum, currGrade;
    };
    const Case cases[] = {
        {"18", 4, 4, 6},                                             // own 4 + mine 1 + dad 3 + mum -2
        {"3", 2, 2, 10},                                             // dad and plain by their book
        {"3,18", 5, 5, 13},                                          // dad once
        {"5", 1, 1, -2},    {"1,8", 0, std::nullopt, std::nullopt},  // not the custom book, though the digits are there
    };
    DataSet ds(&t.connection());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.books);
        ds.open(StudyStatsSql(QString::fromLatin1(c.books), QStringLiteral("1"), u));
        EXPECT_EQ(ds.integer(QStringLiteral("TotNum")), c.totNum);
        EXPECT_EQ(ds.integer(QStringLiteral("TotGrade")), 20 * c.totNum);
        if (c.currNum) {
            EXPECT_EQ(ds.integer(QStringLiteral("CurrNum")), *c.currNum);
            EXPECT_EQ(ds.integer(QStringLiteral("CurrGrade")), *c.currGrade);
            EXPECT_NEAR(ds.real(QStringLiteral("Cell")), *c.currGrade * 100.0 / (20 * c.totNum), 1e-9);
        } else {
            for (const char* f : {"CurrNum", "CurrGrade"}) EXPECT_TRUE(ds.isNull(QString::fromLatin1(f))) << f;
        }
    }
}
