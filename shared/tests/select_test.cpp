#include "db/testdb.h"
#include "tsPublic.h"
#include "ui/prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace qv::shared;
using qv::db::DataSet;
using qv::testdb::TempDatabase;
using qv::ui::ScriptedPrompter;

namespace {

class SelectTest : public ::testing::Test {
protected:
    void SetUp() override {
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
            if (grade) t.addStatus({user, id, *grade, 1, 0, QStringLiteral("2024-01-01 00:00:00")});
            ids.push_back(id);
        }
        return ids;
    }

    // Grade band (1..7) -> number of selected words.
    std::map<int, int> bandsOf(DataSet& ds) {
        std::map<int, int> out;
        for (ds.first(); !ds.eof(); ds.next()) {
            const QVariant g = ds.value(QStringLiteral("Grade"));
            const int band = g.isNull() ? 7 : g.toInt() >= 5 ? 1 : g.toInt() <= 0 ? 6 : 6 - g.toInt();
            ++out[band];
        }
        return out;
    }

    std::set<QString> wordsOf(DataSet& ds) {
        std::set<QString> out;
        for (ds.first(); !ds.eof(); ds.next()) out.insert(ds.text(QStringLiteral("单词")));
        return out;
    }

    TempDatabase t;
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
    const Case cases[] = {
        {30, {99, 99, 99, 99, 99, 99}, {3, 3, 3, 6, 6, 6, 3}},
        {30, {1, 10, 99, 99, 99, 99}, {1, 5, 3, 6, 6, 6, 3}},   // the worked example
        {30, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 30}},        // no status rows at all
        {30, {3, 3, 0, 7, 6, 6}, {3, 3, 0, 7, 6, 6, 5}},         // band 3 short, band 4 takes one more
        {9, {99, 99, 99, 99, 99, 99}, {0, 0, 0, 0, 0, 0, 9}},    // q = 0
        {100, {99, 99, 99, 99, 99, 99}, {10, 10, 10, 20, 20, 20, 10}},
    };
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
    ASSERT_TRUE(SelectStudyWords(ds, user, woAlphabet, 30, QStringLiteral("4"), QStringLiteral("0"), true));
    EXPECT_EQ(ds.recordCount(), 30);
    EXPECT_EQ(bandsOf(ds), (std::map<int, int>{{1, 1}, {2, 5}, {3, 3}, {4, 6}, {5, 6}, {6, 6}, {7, 3}}));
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
    EXPECT_EQ(bandsOf(ds), (std::map<int, int>{{2, 2}, {7, 28}}));
}

TEST_F(SelectTest, AWordMarkedMasteredMovesToTheTopBand) {
    const std::vector<int> ids = words(3, std::nullopt, "new-");
    SetWordMastered(t.connection(), user, ids[1]);
    ASSERT_TRUE(SelectStudyWords(ds, user, woAlphabet, 10, QStringLiteral("4"), QStringLiteral("0"), true));
    ASSERT_TRUE(ds.locate(QStringLiteral("ID"), ids[1]));
    EXPECT_EQ(ds.integer(QStringLiteral("Grade")), MasteredGrade);
    EXPECT_EQ(bandsOf(ds), (std::map<int, int>{{1, 1}, {7, 2}}));
}

TEST_F(SelectTest, CountBelowTenTakesOnlyNeverAnsweredWords) {
    words(10, 2, "g2-");
    words(10, std::nullopt, "new-");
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
    for (W w : {W{"Zebra", 5}, W{"ant", 1}, W{"bee", 50}, W{"mantis", 9}, W{"Ox", 2}, W{"crab", 30}})
        t.addWord({QString::fromLatin1(w.word), QStringLiteral("意"), 0, 4, false, w.freq});
    struct Case {
        int mode;
        std::set<QString> expected;
    };
    const Case cases[] = {
        {woAlphabet, {"ant", "bee"}},      // case-insensitive
        {woLength, {"Ox", "ant"}},         // then alphabetical: "ant" before "bee"
        {woReverse, {"Zebra", "crab"}},    // endings: "arbez", "barc"
        {woFrequency, {"bee", "crab"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SelectStudyWords(ds, user, c.mode, 2, QStringLiteral("4"), QStringLiteral("0"), true));
        EXPECT_EQ(wordsOf(ds), c.expected) << c.mode;
    }
    ASSERT_TRUE(SelectStudyWords(ds, user, woRandom, 3, QStringLiteral("4"), QStringLiteral("0"), true));
    EXPECT_EQ(ds.recordCount(), 3);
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
    const Case cases[] = {
        {"18", {"own", "flagged"}},
        {"3", {"flagged", "plain"}},
        {"3,18", {"own", "flagged", "plain"}},
        {"1,8", {}},  // not the custom book, though the digits are there
        {"180", {}},
    };
    for (bool graded : {false, true}) {
        for (const Case& c : cases) {
            ASSERT_TRUE(SelectStudyWords(ds, user, woAlphabet, 30, QString::fromLatin1(c.books), QStringLiteral("0"), graded));
            EXPECT_EQ(wordsOf(ds), c.expected) << c.books << " graded " << graded;
        }
    }
}

TEST_F(SelectTest, FlatFormHasPhoneticButNoGrade) {
    t.addWord({QStringLiteral("apple"), QStringLiteral("苹果"), 1, 4, false, 3.5, QStringLiteral("'æpl")});
    t.addWord({QStringLiteral("run"), QStringLiteral("跑"), 0, 4});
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
    const Case cases[] = {
        {"4) OR 1=1 --", "0"}, {"4; DROP TABLE TWord", "0"}, {"4,", "0"}, {",4", "0"}, {"4, 5", "0"},
        {"", "0"},  {"4", "0 OR 1"}, {"4", "0,,1"}, {"99999999999", "0"},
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
    EXPECT_EQ(qv::db::scalar(t.connection(), QStringLiteral("SELECT count(*) FROM TWord")).toInt(), 1);
}

TEST_F(SelectTest, EmptyClassListAndMissingFileAreReported) {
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
    EXPECT_FALSE(QFileInfo::exists(empty.filePath(QStringLiteral("Words/ck.db"))));
    EXPECT_TRUE(QDir(empty.path()).isEmpty());
}

TEST_F(SelectTest, QueryFailureIsReported) {
    qv::db::exec(t.connection(), QStringLiteral("DROP TABLE TUserStatus"));
    EXPECT_FALSE(SelectStudyWords(ds, user, woAlphabet, 30, QStringLiteral("4"), QStringLiteral("0"), true));
    // The box's own text, then the file that failed.
    EXPECT_TRUE(prompts.lastText().startsWith(QStringLiteral("打开词库出错！\n"))) << prompts.lastText().toStdString();
    EXPECT_TRUE(prompts.lastText().contains(QFileInfo(t.path()).absoluteFilePath())) << prompts.lastText().toStdString();
}

TEST(NumberList, AcceptsOnlyDecimalNumbersSeparatedByCommas) {
    EXPECT_EQ(ParseNumberList(QStringLiteral("0,4,18")), (std::vector<int>{0, 4, 18}));
    EXPECT_EQ(ParseNumberList(QStringLiteral("7")), (std::vector<int>{7}));
    for (const char* bad : {"", " 4", "4 ", "-1", "+1", "1.5", "٣", "4,,5", "x"})
        EXPECT_FALSE(ParseNumberList(QString::fromUtf8(bad))) << bad;
}

TEST(LauncherDirectory, ComesFromTheRunningProgram) {
    SetLauncherDir({});
    EXPECT_TRUE(QFileInfo(LauncherDir() + QStringLiteral("/shared_tests")).exists()) << LauncherDir().toStdString();
    EXPECT_TRUE(WordDatabasePath().endsWith(QStringLiteral("/Words/ck.db")));
}
