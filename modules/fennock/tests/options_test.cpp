// The hand game's options: cleaning, book numbers, the settings file and the values' ranges.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "GameOptions.h"

using namespace qv::fennock;

namespace {

// Writes the bytes exactly as given: without QIODevice::Text no line ends are translated, so a
// test can choose \r\n or \n itself.
void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(Options, GradeListsAreCleaned) {
    const std::pair<const char*, const char*> cases[] = {
        {" 0, 3 ,,", "0,3"}, {",", ""}, {"7", "7"}, {"1, 3,,5,", "1,3,5"}, {"", ""}, {",,,", ""},
    };
    // Items are trimmed, empty ones are dropped and no comma is left at either end: " 0, 3 ,,"
    // becomes "0,3", and ",,," or "," becomes empty.
    for (const auto& [in, out] : cases) EXPECT_EQ(cleanGrades(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(Options, PositionsElevenToThirteenAreTheDatabasesBooksFifteenToSeventeen) {
    // Positions up to 10 are book numbers as they stand, while 11, 12 and 13 become 15, 16 and 17.
    EXPECT_EQ(gradeBooks(QStringLiteral("0,10,11,12,13")), (std::vector<int>{0, 10, 15, 16, 17}));
    // Out-of-range positions (14, -1) and items that are not plain numbers add nothing, and 3
    // comes out once.
    EXPECT_EQ(gradeBooks(QStringLiteral("14,-1,x,3,3; drop table")), (std::vector<int>{3}));
    EXPECT_EQ(bookNames().at(11), QStringLiteral("职称A"));
    EXPECT_EQ(bookNames().size(), kBookPositions);
}

TEST(Options, TheDialogChecksWholeItemsOnly) {
    EXPECT_TRUE(gradeChecked(QStringLiteral("1,11"), 1));
    EXPECT_TRUE(gradeChecked(QStringLiteral("1,11"), 11));
    // "11" does not check position 1, because the list is compared item by item rather than
    // searched as text.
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
    // Traced through the cases: an interval of 500 or -5 rises to 1000 and 99999 falls to 30000, a
    // repeat of 0 or -100 becomes 1 and 9 becomes 6, and grades are cleaned as above.
    for (const auto& c : cases) EXPECT_EQ(c.in.checked(), c.out) << c.in.intervalMs;
}

TEST(OptionFile, MissingFileGivesDefaultsAndStoredValuesAreClamped) {
    QTemporaryDir dir;
    OptionFile file(dir.path());
    // Without a file the defaults are a 15000 ms interval, no grades, three repeats and a voice
    // speed of 120.
    EXPECT_EQ(file.readOptions(), (GameOpt{15000, QString(), 3}));
    EXPECT_EQ(file.readVoiceSpeed(), 120);

    // Only the [BLOCKS] section counts, so the NEXTTIME of [OTHER] is ignored. The stored 500 is
    // raised to 1000, REPEAT=0 to 1 and a voice speed of 20 to 60.
    writeFile(
        file.path(),
        "[OTHER]\r\nNEXTTIME=2000\r\n[BLOCKS]\r\nNEXTTIME=500\r\nGRADE= 0, 3 ,,\r\nREPEAT=0\r\nVOICESPEED=20\r\n");
    EXPECT_EQ(file.readOptions(), (GameOpt{1000, QStringLiteral("0,3"), 1}));
    EXPECT_EQ(file.readVoiceSpeed(), 60);
}

TEST(OptionFile, WritesKeepOtherSectionsAndAnEmptyGradeList) {
    QTemporaryDir dir;
    // A directory given with a trailing slash works as well.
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
    // An empty grade list is still written, as the key with no value.
    EXPECT_TRUE(text.contains("GRADE=\r\n"));

    // When the file cannot be written, the write fails silently and reads keep the default.
    OptionFile nowhere(QStringLiteral("/proc/no/such/dir"));
    nowhere.writeVoiceSpeed(100);  // swallowed
    EXPECT_EQ(nowhere.readVoiceSpeed(), 120);
}

TEST(OptionFile, WritesKeepEveryByteOfWhatTheyDoNotSet) {
    // Other sections in the system's code page (GB2312 "你好", a stray 0xFF), line ends of either
    // kind, no line end at the end of the file.
    struct Case {
        const char* name;
        QByteArray before, after;
    } cases[] = {
        {"no file", "", "[BLOCKS]\r\nVOICESPEED=200\r\n"},
        {"another section", "[OTHER]\r\nNAME=\xC4\xE3\xBA\xC3\xFF\r\n",
         "[OTHER]\r\nNAME=\xC4\xE3\xBA\xC3\xFF\r\n[BLOCKS]\r\nVOICESPEED=200\r\n"},
        {"another section without a line end", "[OTHER]\nK=\xB0\xA1",
         "[OTHER]\nK=\xB0\xA1\n[BLOCKS]\nVOICESPEED=200\n"},
        {"the key replaced in place", "[blocks]\nvoicespeed = 120\nX=\xFF\n[OTHER]\nVOICESPEED=1\n",
         "[blocks]\nVOICESPEED=200\nX=\xFF\n[OTHER]\nVOICESPEED=1\n"},
        {"the last line without a line end", "[BLOCKS]\r\nVOICESPEED=120", "[BLOCKS]\r\nVOICESPEED=200"},
        {"a new key after the section's last entry",
         "; \xC9\xE8\xD6\xC3\r\n[BLOCKS]\r\nNEXTTIME=5000\r\n\r\n[OTHER]\r\nK=\xB0\xA1",
         "; \xC9\xE8\xD6\xC3\r\n[BLOCKS]\r\nNEXTTIME=5000\r\nVOICESPEED=200\r\n\r\n[OTHER]\r\nK=\xB0\xA1"},
        {"a new key at the end of the file", "[BLOCKS]\r\nNEXTTIME=5000",
         "[BLOCKS]\r\nNEXTTIME=5000\r\nVOICESPEED=200"},
    };
    // Each case starts in a new directory, and an empty `before` means no file exists. The cases
    // show that the section and key are found whatever their letter case and the key is rewritten
    // in place as VOICESPEED. A missing key goes after the section's last entry, a missing section
    // is appended, and added lines take the file's own line end.
    for (const Case& c : cases) {
        QTemporaryDir dir;
        OptionFile file(dir.path());
        if (!c.before.isEmpty()) writeFile(file.path(), c.before);
        file.writeVoiceSpeed(200);
        QFile f(file.path());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.after) << c.name;
        EXPECT_EQ(file.readVoiceSpeed(), 200) << c.name;
    }
}

// Twenty thousand lines of arbitrary bytes come before [BLOCKS]. GRADE is replaced where it
// stands, then NEXTTIME, REPEAT and VOICESPEED follow it in the order the writes add them, and
// everything before the section is left byte for byte.
TEST(OptionFile, EveryOptionIsWrittenBesideManyLinesOfOtherBytes) {
    QTemporaryDir dir;
    OptionFile file(dir.path());
    QByteArray other = "[OTHER]\r\n";
    for (int i = 0; i < 20000; ++i) other += "K" + QByteArray::number(i) + "=\xB0\xA1\xFF\x80\r\n";
    writeFile(file.path(), other + "[BLOCKS]\r\nGRADE=1\r\n");
    file.writeOptions(GameOpt{7000, QStringLiteral("2,3"), 4});
    file.writeVoiceSpeed(90);
    QFile f(file.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), other + "[BLOCKS]\r\nGRADE=2,3\r\nNEXTTIME=7000\r\nREPEAT=4\r\nVOICESPEED=90\r\n");
    EXPECT_EQ(file.readOptions(), (GameOpt{7000, QStringLiteral("2,3"), 4}));
}

}  // namespace
