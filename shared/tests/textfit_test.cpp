/*
 * Checks the text-fitting helpers of TextFit.h against tables of cases: a font size for a width,
 * meaning lines, eliding, two- or three-line breaks, line tops and fitting a box. Each helper
 * takes its measuring function as a callback. The tests pass fixed-width fakes, so every expected
 * result can be worked out by hand from character counts. The line-breaking cases also check that
 * the lines rejoin to the input and survive a GB2312 round trip.
 */
#include "TextFit.h"
#include "text/qgb2312.h"

#include <gtest/gtest.h>

using namespace qv::shared;

namespace {

// ASCII 8 pixels, every other character 16 (a Chinese character is twice as wide as a letter).
int fakeWidth(const QString& text) {
    int w = 0;
    // A high surrogate counts 16 and its low surrogate 0, so a character outside the Basic
    // Multilingual Plane measures as one Chinese character.
    for (QChar c : text) w += c.unicode() < 0x80 ? 8 : (c.isLowSurrogate() ? 0 : 16);
    return w;
}

// The same widths scaled to the point size: at 14 points a letter is 7 pixels.
int fakeSizedWidth(const QString& text, int size) { return fakeWidth(text) * size / 16; }

}  // namespace

// Expected: the start size when the text is narrower than the box, otherwise the largest smaller
// size that is strictly narrower, never below minSize. Fourteen Chinese characters measure 224 at
// 16 points. At 10 points 224*10/16 = 140 is not narrower than 140, and at 9 it is 126, so the
// result is 9. The mixed text is 13 ASCII characters and two Chinese ones, 136: at 14 points that
// is 119 and fits 120, at 15 it is 127 and does not.
TEST(TextFit, FontSizeTable) {
    struct Case {
        const char* name;
        QString text;
        int start, width, minSize, expected;
    };
    const Case cases[] = {
        {"short word keeps the start size", QStringLiteral("apple"), 14, 140, kMinFontSize, 14},
        // 20 letters: 10 px per point, so 14 points are exactly 140 wide: not narrower
        {"exactly as wide shrinks", QStringLiteral("internationalization"), 14, 140, kMinFontSize, 13},
        {"Chinese", QStringLiteral("中华人民共和国"), 14, 140, kMinFontSize, 14},
        {"Chinese too wide", QStringLiteral("中华人民共和国中华人民共和国"), 14, 140, kMinFontSize, 9},
        {"mixed", QStringLiteral("take part in 参加"), 16, 120, kMinFontSize, 14},
        {"the lower bound", QString(100, u'w'), 14, 140, kMinFontSize, kMinFontSize},
        {"a lower bound of its own", QString(100, u'w'), 14, 140, 9, 9},
        {"empty text", QString(), 14, 140, kMinFontSize, 14},
        {"start below the bound", QStringLiteral("apple"), 4, 140, kMinFontSize, kMinFontSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int size = fitFontSize(c.text, c.start, c.width, fakeSizedWidth, c.minSize);
        EXPECT_EQ(size, c.expected);
        // Only a size strictly between the bound and the start can be checked as the largest
        // narrower one: one point more must reach the width.
        if (size > c.minSize && size < c.start) {
            EXPECT_LT(fakeSizedWidth(c.text, size), c.width);
            EXPECT_GE(fakeSizedWidth(c.text, size + 1), c.width);
        }
    }
}

// With the unsized fakeWidth, 140 pixels hold eight Chinese characters (128) but not nine (144),
// or 17 letters (136) but not 18. A line may be exactly as wide as the box, and it keeps at least
// one character even when that character is wider. Text beyond two full lines stays whole on the
// third.
TEST(TextFit, LineBreakTable) {
    struct Case {
        const char* name;
        QString text;
        int width;
        QStringList lines;
    };
    const QString longWord = QStringLiteral("pneumonoultramicroscopicsilicovolcanoconiosis");
    const Case cases[] = {
        {"fits on one line", QStringLiteral("中文词义"), 140, {QStringLiteral("中文词义")}},
        {"exactly the width is one line",
         QString(17, u'a') + QStringLiteral("中"),
         152,
         {QString(17, u'a') + QStringLiteral("中")}},
        {"Chinese, two lines",
         QStringLiteral("一二三四五六七八九十甲乙"),
         140,
         {QStringLiteral("一二三四五六七八"), QStringLiteral("九十甲乙")}},
        {"Chinese, three lines",
         QStringLiteral("一二三四五六七八九十甲乙丙丁戊己庚辛壬癸"),
         140,
         {QStringLiteral("一二三四五六七八"), QStringLiteral("九十甲乙丙丁戊己"), QStringLiteral("庚辛壬癸")}},
        // one letter first: a byte count would end line 1 inside the ninth character
        {"odd bytes before Chinese",
         QStringLiteral("a一二三四五六七八九十"),
         140,
         {QStringLiteral("a一二三四五六七八"), QStringLiteral("九十")}},
        {"mixed",
         QStringLiteral("n.国家，民族，国民的总称"),
         140,
         {QStringLiteral("n.国家，民族，国"), QStringLiteral("民的总称")}},
        {"one very long word", longWord, 140, {longWord.left(17), longWord.mid(17, 17), longWord.mid(34)}},
        {"the third line is not shortened",
         QString(100, u'x'),
         140,
         {QString(17, u'x'), QString(17, u'x'), QString(66, u'x')}},
        {"narrower than one character",
         QStringLiteral("中文字"),
         10,
         {QStringLiteral("中"), QStringLiteral("文"), QStringLiteral("字")}},
        {"a surrogate pair stays whole",
         QStringLiteral("一二三四五六七八𠀀九"),
         140,
         {QStringLiteral("一二三四五六七八"), QStringLiteral("𠀀九")}},
        // No line begins with closing punctuation: the character before it comes down with it.
        {"a closing bracket alone",
         QStringLiteral("pron. 我们（宾格）"),
         140,
         {QStringLiteral("pron. 我们（宾"), QStringLiteral("格）")}},
        {"a comma first",
         QStringLiteral("一二三四五六七八，九十"),
         140,
         {QStringLiteral("一二三四五六七"), QStringLiteral("八，九十")}},
        {"closing marks in a row",
         QStringLiteral("一二三四五六七八）。九十"),
         140,
         {QStringLiteral("一二三四五六七"), QStringLiteral("八）。九十")}},
        // A last line of one character takes one more from the line above.
        {"one character left over",
         QStringLiteral("adj. 正确的；右边的"),
         140,
         {QStringLiteral("adj. 正确的；右"), QStringLiteral("边的")}},
        {"one character on the third line",
         QStringLiteral("一二三四五六七八九十甲乙丙丁戊己庚"),
         140,
         {QStringLiteral("一二三四五六七八"), QStringLiteral("九十甲乙丙丁戊"), QStringLiteral("己庚")}},
        {"taking one more would begin with a comma",
         QStringLiteral("一二三四五六七，八"),
         140,
         {QStringLiteral("一二三四五六"), QStringLiteral("七，八")}},
        {"a line keeps its one character", QStringLiteral("中）"), 16, {QStringLiteral("中"), QStringLiteral("）")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = meaningLines(c.text, c.width, fakeWidth);
        EXPECT_EQ(lines.join(u'|').toStdString(), c.lines.join(u'|').toStdString());
        // Breaking only splits: the joined lines give back the input, with no character dropped or
        // added.
        EXPECT_EQ(lines.join(QString()), c.text);
        // Every line is whole GB2312 text: no half character at either end.
        for (const QString& line : lines)
            if (!line.contains(QStringLiteral("𠀀"))) {
                // A line holding half a surrogate pair would not come back equal; lines with 𠀀 are
                // skipped because GB2312 cannot encode that character.
                EXPECT_EQ(qv::text::fromGb2312(qv::text::toGb2312(line)), line);
            }
    }
}

// Each mark, placed ninth where the 140-pixel line ends, must bring the eighth character down with
// it.
TEST(TextFit, NoLineBeginsWithAnyClosingMark) {
    for (QChar mark : QStringLiteral("）」』】，。；：！？、")) {
        const QString text = QStringLiteral("一二三四五六七八") + mark + QStringLiteral("九十");
        EXPECT_EQ(meaningLines(text, 140, fakeWidth).join(u'|').toStdString(),
                  (QStringLiteral("一二三四五六七|八") + mark + QStringLiteral("九十")).toStdString());
    }
}

// The 16-pixel mark counts in the width: two Chinese characters and the mark make 48, and three
// make 64, over 60. A text that fits alone is shown whole, like "chris" at exactly 40. At width 10
// one letter still stays.
TEST(TextFit, ElideTable) {
    struct Case {
        const char* name;
        QString text;
        int width;
        QString shown;
    };
    const Case cases[] = {
        {"fits", QStringLiteral("小明"), 40, QStringLiteral("小明")},
        {"exactly as wide", QStringLiteral("chris"), 40, QStringLiteral("chris")},
        // 5 letters and the mark (16) make 56; a sixth letter would make 64.
        {"a login id", QStringLiteral("christopher.robinson"), 60, QStringLiteral("chris…")},
        {"Chinese", QStringLiteral("克里斯托弗罗宾逊"), 60, QStringLiteral("克里…")},
        {"a surrogate pair stays whole", QStringLiteral("一𠀀二三四"), 60, QStringLiteral("一𠀀…")},
        {"narrower than one character and the mark", QStringLiteral("christopher"), 10, QStringLiteral("c…")},
        {"empty", QString(), 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(elideText(c.text, c.width, fakeWidth).toStdString(), c.shown.toStdString());
    }
}

TEST(TextFit, BreakAlwaysGivesTwoOrThreeLines) {
    // A text just wider than the one-line limit of its caller still fits the break width whole.
    EXPECT_EQ(breakLines(QStringLiteral("中文"), 140, fakeWidth), (QStringList{QStringLiteral("中文"), QString()}));
    EXPECT_EQ(fittingPrefix(QString(), 140, fakeWidth), 0);
}

TEST(TextFit, LineTops) {
    // Face 45 high, lines 12 high: two bands of 22, three of 15.
    EXPECT_EQ(lineTop(0, 2, 45, 12), 5);
    EXPECT_EQ(lineTop(1, 2, 45, 12), 27);
    EXPECT_EQ(lineTop(2, 3, 45, 12), 31);
    EXPECT_EQ(lineTop(0, 1, 45, 12), 16);
}

TEST(TextFit, FitTextTable) {
    // Lines 2 pixels taller than the size; the box is a falling-word cell's inside, 128 by 39.
    const auto lineHeight = [](int size) { return size + 2; };
    const QString twelve = QStringLiteral("一二三四五六七八九十甲乙");
    // At size s, n characters measure 16*n*s/16 = n*s pixels. At 16 points three lines of 18 need
    // 54, over 39. At 13, 128/13 allows nine characters a line, so three lines are needed.
    const QString twenty = QStringLiteral("一二三四五六七八九十甲乙丙丁戊己庚辛壬癸");
    struct Case {
        const char* name;
        QString text;
        int start, width, height, minSize;
        FittedText expected;
    };
    const Case cases[] = {
        {"fits on one line at the start size",
         QStringLiteral("n. 水"),
         9,
         128,
         39,
         kMinFontSize,
         {9, {QStringLiteral("n. 水")}}},
        {"two lines fit the height", twelve, 16, 128, 39, kMinFontSize, {16, {twelve.left(8), twelve.mid(8)}}},
        // At 13 and above three lines are too high; at 12 ten characters fill a line.
        {"three lines are too high: smaller",
         twenty,
         16,
         128,
         39,
         kMinFontSize,
         {12, {twenty.left(10), twenty.mid(10)}}},
        {"paragraphs break on their own",
         QStringLiteral("word\n") + twelve,
         16,
         128,
         60,
         kMinFontSize,
         {16, {QStringLiteral("word"), twelve.left(8), twelve.mid(8)}}},
        {"at the lower bound whatever comes",
         QString(100, u'w'),
         16,
         128,
         10,
         kMinFontSize,
         {kMinFontSize, {QString(42, u'w'), QString(42, u'w'), QString(16, u'w')}}},
    };
    // A newline ends a line by itself, so "word" stands alone and three lines of 18 fit the 60
    // pixels.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FittedText fit = fitText(c.text, c.start, c.width, c.height, fakeSizedWidth, lineHeight, c.minSize);
        // At the lower bound shrinking stops, and the lines are returned even though they overflow
        // the 10-pixel height.
        EXPECT_EQ(fit.size, c.expected.size);
        EXPECT_EQ(fit.lines, c.expected.lines);
    }
}
