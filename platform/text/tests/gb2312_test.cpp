#include "text/gb2312.h"
#include "text/qgb2312.h"

#include <gtest/gtest.h>

using namespace qv::text;

TEST(Gb2312, RoundTripsChineseAndAscii) {
    const std::string utf8 = "新概念第二册 lesson 01：你好！";
    bool ok = false;
    const std::string gb = utf8ToGb2312(utf8, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(gb.substr(0, 2), "\xD0\xC2");  // 新
    EXPECT_EQ(gb2312ToUtf8(gb), utf8);
    EXPECT_EQ(fromGb2312(toGb2312(QString::fromUtf8("用户词库"))), QString::fromUtf8("用户词库"));
}

TEST(Gb2312, UnencodableAndInvalidInputIsReplacedNotFatal) {
    bool ok = true;
    EXPECT_EQ(utf8ToGb2312("a\xF0\x9F\x98\x80"
                           "b",
                           &ok),
              "a?b");  // an emoji has no GB2312 form
    EXPECT_FALSE(ok);
    EXPECT_FALSE(encodableInGb2312("\xE2\x82\xAC"));  // euro sign
    EXPECT_EQ(utf8ToGb2312("a\xFF"
                           "b"),
              "a?b");                                   // not UTF-8 at all
    EXPECT_EQ(gb2312ToUtf8("a\xFF"), "a\xEF\xBF\xBD");  // truncated two-byte character
    EXPECT_EQ(fromGb2312(static_cast<const char*>(nullptr)), QString());
}

TEST(Gb2312, TruncationNeverSplitsACharacter) {
    const std::string gb = utf8ToGb2312("ab中文");  // 2 + 2 + 2 bytes
    EXPECT_EQ(truncateGb2312(gb, 10), gb);
    EXPECT_EQ(truncateGb2312(gb, 4), gb.substr(0, 4));
    EXPECT_EQ(truncateGb2312(gb, 3), "ab");
    EXPECT_EQ(truncateGb2312(gb, 0), "");
}
