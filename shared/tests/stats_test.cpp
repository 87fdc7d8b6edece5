#include "db/testdb.h"
#include "tsPublic.h"

#include <gtest/gtest.h>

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
    t.addStatus({u, cus, 20});
    t.addStatus({u + 1, a, 20});  // another user

    DataSet ds(&t.connection());
    ds.open(StudyStatsSql(QStringLiteral("4,5,18"), QStringLiteral("0,1"), u));
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.fieldNames(), QStringList({"TotNum", "TotGrade", "CurrNum", "CurrGrade", "Cell"}));
    EXPECT_EQ(ds.integer(QStringLiteral("TotNum")), 3);
    EXPECT_EQ(ds.integer(QStringLiteral("TotGrade")), 60);
    EXPECT_EQ(ds.integer(QStringLiteral("CurrNum")), 2);
    EXPECT_EQ(ds.integer(QStringLiteral("CurrGrade")), 4);
    EXPECT_NEAR(ds.real(QStringLiteral("Cell")), 4 * 100.0 / 60, 1e-9);  // 6.667, not 6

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
