// The record handed to modules: the launcher's settings through the snapshot and back as a module
// reads them.
#include <gtest/gtest.h>

#include "PubRecord.h"

using qv::shared::Systems;
using qv::shared::SystemsSnapshot;

TEST(SystemsSnapshot, RoundTripsAndSendsEmptyTextsAsNull) {
    Systems s;
    s.UserID = 9;
    s.UserNumber = QStringLiteral("张三");
    s.UserName = QStringLiteral("小张");
    s.OrderMode = 3;
    s.DefBook = QStringLiteral("0,4,18");
    s.DefClass = QStringLiteral("5");
    s.GroupSize = 30;
    s.HeadName = QStringLiteral("Head005");
    s.Speak = true;
    const SystemsSnapshot snapshot(s);
    const TRSystems& rs = snapshot.record();
    EXPECT_EQ(rs.UserPassword, nullptr);
    EXPECT_EQ(rs.Reserved1, nullptr);
    EXPECT_STREQ(rs.UserNumber, "\xD5\xC5\xC8\xFD");  // GB2312 bytes of 张三
    const Systems back = Systems::fromRecord(rs);
    EXPECT_EQ(back.UserNumber, s.UserNumber);
    EXPECT_EQ(back.UserName, s.UserName);
    EXPECT_EQ(back.DefBook, s.DefBook);
    EXPECT_EQ(back.DefClass, s.DefClass);
    EXPECT_EQ(back.HeadName, s.HeadName);
    EXPECT_EQ(back.UserPassword, QString());
    EXPECT_EQ(back.UserID, 9);
    EXPECT_EQ(back.OrderMode, 3);
    EXPECT_EQ(back.GroupSize, 30);
    EXPECT_TRUE(back.Speak);
    EXPECT_FALSE(back.Sound);
}
