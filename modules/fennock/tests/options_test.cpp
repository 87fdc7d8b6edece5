// The hand game's options: cleaning, book numbers, the settings file and the values' ranges.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "GameOptions.h"

using namespace qv::fennock;

namespace {

void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(Options, GradeListsAreCleaned) {
    const std::pair<const char*, const char*> cases[] = {
        {" 0, 3 ,,", "0,3"}, {",", ""}, {"7", "7"}, {"1, 3,,5,", "1,3,5"}, {"", ""}, {",,,", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(cleanGrades(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(Options, PositionsElevenToThirteenAreTheDatabasesBooksFifteenToSeventeen) {
    EXPECT_EQ(gradeBooks(QStringLiteral("0,10,11,12,13")), (std::vector<int>{0, 10, 15, 16, 17}));
    EXPECT_EQ(gradeBooks(QStringLiteral("14,-1,x,3,3; drop table")), (std::vector<int>{3}));
    EXPECT_EQ(bookNames().at(11), QStringLiteral("职称A"));
    EXPECT_EQ(bookNames().size(), kBookPositions);
}

TEST(Options, TheDialogChecksWholeItemsOnly) {
    EXPECT_TRUE(gradeChecked(QStringLiteral("1,11"), 1));
    EXPECT_TRUE(gradeChecked(QStringLiteral("1,11"), 11));
    EXPECT_FALSE(gradeChecked(QStringLiteral("11"), 1));
}

TEST(Options, ValuesFromTheFileOrThePeerAreClamped) {
    struct Case {
        GameOpt in, out;
    } cases[] = {
        {{500, QStringLiteral(" 0, 3 ,,"), 0}, {1000, QStringLiteral("0,3"), 1}},
        {{99999, QString(), 9}, {30000, QString(), 6}},
        {{-5, QString(), -100}, {1000, QString(), 1}},
        {{15000, QStringLiteral("2"), 3}, {15000, QStringLiteral("2"), 3}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.in.checked(), c.out) << c.in.intervalMs;
}

TEST(OptionFile, MissingFileGivesDefaultsAndStoredValuesAreClamped) {
    QTemporaryDir dir;
    OptionFile file(dir.path());
    EXPECT_EQ(file.readOptions(), (GameOpt{15000, QString(), 3}));
    EXPECT_EQ(file.readVoiceSpeed(), 120);

    writeFile(
        file.path(),
        "[OTHER]\r\nNEXTTIME=2000\r\n[BLOCKS]\r\nNEXTTIME=500\r\nGRADE= 0, 3 ,,\r\nREPEAT=0\r\nVOICESPEED=20\r\n");
    EXPECT_EQ(file.readOptions(), (GameOpt{1000, QStringLiteral("0,3"), 1}));
    EXPECT_EQ(file.readVoiceSpeed(), 60);
}

TEST(OptionFile, WritesKeepOtherSectionsAndAnEmptyGradeList) {
    QTemporaryDir dir;
    OptionFile file(dir.path() + QLatin1Char('/'));
    writeFile(file.path(), "[OTHER]\r\nKEY=1\r\n");
    file.writeOptions(GameOpt{7000, QString(), 4});
    file.writeVoiceSpeed(200);
    EXPECT_EQ(file.readOptions(), (GameOpt{7000, QString(), 4}));
    EXPECT_EQ(file.readVoiceSpeed(), 200);
    QFile f(file.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("[OTHER]\r\nKEY=1\r\n"));
    EXPECT_TRUE(text.contains("GRADE=\r\n"));

    OptionFile nowhere(QStringLiteral("/proc/no/such/dir"));
    nowhere.writeVoiceSpeed(100);  // swallowed
    EXPECT_EQ(nowhere.readVoiceSpeed(), 120);
}

}  // namespace
