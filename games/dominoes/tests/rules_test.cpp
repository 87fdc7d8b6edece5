// The placement scan and fill rule as a table of layouts: one placed tile P (and maybe a second
// placed tile), one tile S from the hand, and what laying S does.
#include "DominoTable.h"

#include <gtest/gtest.h>

using namespace qv::dominoes;

namespace {

// Puts a word with its blank at the 1-based position `blank` on tile t.
void setWord(DominoTable& table, int t, const char* word, int blank, bool vert, QPoint pos) {
    Tile& x = table[t];
    x.wordId = 100 + t;
    x.source = QString::fromLatin1(word);
    x.id = blank;
    x.blankChar = blank ? x.source[blank - 1] : QChar();
    x.words = x.source;
    if (blank) x.words[blank - 1] = u' ';
    x.vert = vert;
    x.pos = pos;
    x.shown = true;
    x.faceUp = true;
}

struct Placed {
    const char* word;
    int blank;  // 0: filled
    bool vert;
    QPoint pos;
};

struct Case {
    const char* name;
    int cell;
    Placed p;    // tile 0, on the table
    Placed s;    // tile 1, laid
    int filled;  // -1: refused; 0: P's blank is filled; 1: S's own
    int cellS, cellP;
    QPoint snapped;  // S's position after laying
    Placed other{};  // tile 2, placed too when it has a word
};

// P "cat" with its 'a' blank, a row at (100, 100) with 30-pixel cells: cells at x 102, 134, 166, y 102.
const Placed kCat{"cat", 2, false, {100, 100}};
// P "do without" with its space blank, a row at (100, 100): the blank's cell at x 166.
const Placed kDoWithout{"do without", 3, false, {100, 100}};
// A filled row "first" at (100, 100), and a column "nap" with its 'n' blank at (262, 102), just past the 't'.
const Placed kFirst{"first", 0, false, {100, 100}};
const Placed kNap{"nap", 1, true, {260, 99}};

const Case kCases[] = {
    // S's letter fills P's blank: a column whose 'a' (cell 1) lies on P's cell 1, a few pixels off.
    {"letter fills the placed blank", 30, kCat, {"hat", 1, true, {137, 60}}, 0, 1, 1, {132, 67}},
    // S's blank lies on P's 't' and is filled by it.
    {"own blank filled", 30, kCat, {"tea", 1, true, {164, 99}}, 1, 0, 2, {164, 99}},
    // Case does not matter for a to z.
    {"upper case fills lower case", 30, kCat, {"HAT", 1, true, {132, 67}}, 0, 1, 1, {132, 67}},
    {"crosses nothing", 30, kCat, {"hat", 1, true, {400, 400}}, -1, 0, 0, {}},
    {"letter over letter only", 30, kCat, {"cow", 2, true, {100, 99}}, -1, 0, 0, {}},
    {"two blanks on each other", 30, kCat, {"bat", 2, true, {132, 67}}, -1, 0, 0, {}},
    // Blanks that hide spaces are blanks too; a phrase's own space fills one. S is a column through
    // the hidden space of "do without" (cell 2).
    {"two blanks that hide spaces", 30, kDoWithout, {"in general", 3, true, {164, 35}}, -1, 0, 0, {}},
    {"its own space fills a hidden one", 30, kDoWithout, {"in general", 1, true, {164, 35}}, 0, 2, 2, {164, 35}},
    {"wrong letter in the blank", 30, kCat, {"hot", 1, true, {132, 67}}, -1, 0, 0, {}},
    // S's 't' lies on P's 't', which is what S's blank hides; the blank itself touches nothing.
    {"letter over the letter its own blank hides", 30, kCat, {"tat", 1, true, {164, 35}}, -1, 0, 0, {}},
    // S's blank over a filled cell of a placed tile fills S's blank.
    {"blank over a filled cell", 30, {"cat", 0, false, {100, 100}}, {"bat", 2, true, {132, 67}}, 1, 1, 1, {132, 67}},
    // Cell 25: the tolerance is 12 pixels on each axis. P "cat" cells at x 102, 129, 156.
    {"12 pixels off places", 25, kCat, {"hat", 1, true, {127 + 12, 100 - 28 + 12}}, 0, 1, 1, {127, 72}},
    {"13 pixels off does not", 25, kCat, {"hat", 1, true, {127 + 13, 100 - 28}}, -1, 0, 0, {}},
    {"12 pixels up and left places", 25, kCat, {"hat", 1, true, {127 - 12, 100 - 28 - 12}}, 0, 1, 1, {127, 72}},
    {"13 pixels down does not", 25, kCat, {"hat", 1, true, {127, 100 - 28 + 13}}, -1, 0, 0, {}},
    {"13 pixels up does not", 25, kCat, {"hat", 1, true, {127, 100 - 28 - 13}}, -1, 0, 0, {}},
    {"13 pixels left does not", 25, kCat, {"hat", 1, true, {127 - 13, 100 - 28}}, -1, 0, 0, {}},
    // A laid tile covers no letter but the one cell it crosses. P, a column " ap" whose blank lies
    // just past the 't' of a placed row "first" (cells at x 102 ... 230, y 102): "son", laid as a
    // row with its 'n' in that blank, would lie on "st" and make the row read "firso".
    {"covers the letters beside the blank it fills", 30, kNap, {"son", 1, false, {199, 103}}, -1, 0, 0, {}, kFirst},
    {"leaves the letters beside it in view", 30, kNap, {"nod", 3, false, {263, 97}}, 0, 0, 0, {260, 100}, kFirst},
    // Along P in the same line: its 'a' fills P's blank, its 't' would lie on P's 't'.
    {"lies along two cells of P", 30, kCat, {"bat", 1, false, {100, 100}}, -1, 0, 0, {}},
};

TEST(Rules, PlacementTable) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DominoTable table;
        table.setCellSize(c.cell);
        setWord(table, 0, c.p.word, c.p.blank, c.p.vert, c.p.pos);
        table.layFirst(0);
        const int s = 1;
        setWord(table, s, c.s.word, c.s.blank, c.s.vert, c.s.pos);
        if (c.other.word) {
            setWord(table, 2, c.other.word, c.other.blank, c.other.vert, c.other.pos);
            table.layFirst(2);
        }
        table.setDealCount(3);
        const Tile before = table[0];
        const std::optional<Hit> hit = table.scan(s);
        if (c.filled < 0) {
            EXPECT_FALSE(hit.has_value());
            continue;
        }
        ASSERT_TRUE(hit.has_value());
        const int filled = c.filled;
        EXPECT_EQ(hit->placed, 0);
        EXPECT_EQ(hit->filled, filled);
        EXPECT_EQ(hit->cellS, c.cellS);
        EXPECT_EQ(hit->cellP, c.cellP);
        EXPECT_EQ(table.lay(s, *hit), filled);
        EXPECT_EQ(table[s].pos, c.snapped);
        EXPECT_EQ(table.cellPos(s, hit->cellS), table.cellPos(0, hit->cellP));  // the cells lie on each other
        EXPECT_TRUE(table[s].placed);
        EXPECT_EQ(table[s].look, Look::Placed);
        EXPECT_EQ(table[filled].words, table[filled].source);
        EXPECT_EQ(table[filled].id, 0);
        const int other = filled == s ? 0 : s;
        EXPECT_EQ(table[other].id, other == 0 ? before.id : c.s.blank);  // one blank per laying
    }
}

TEST(Rules, ATileOverTwoPlacedTilesIsRefusedWhicheverComesFirst) {
    // S, a column, would lie with its blank 't' on a filled row "tea" and with its 'a' on the blank
    // of a row "cat" below it: whichever tile the scan meets first, S would cover the other's cell.
    const Placed tea{"tea", 0, false, {100, 100}};  // 't' at (102, 102)
    const Placed cat{"cat", 2, false, {68, 132}};   // blank at (102, 134)
    for (bool teaFirst : {true, false}) {
        SCOPED_TRACE(teaFirst ? "tea first" : "cat first");
        DominoTable table;
        const Placed& first = teaFirst ? tea : cat;
        const Placed& second = teaFirst ? cat : tea;
        setWord(table, 0, first.word, first.blank, first.vert, first.pos);
        setWord(table, 1, second.word, second.blank, second.vert, second.pos);
        table.layFirst(0);
        table.layFirst(1);
        setWord(table, 2, "tap", 1, true, {100, 99});
        table.setDealCount(3);
        EXPECT_FALSE(table.scan(2).has_value());
    }
}

TEST(Rules, OnlyPlacedDealtTilesAreScanned) {
    DominoTable table;
    setWord(table, 0, "cat", 2, false, {100, 100});
    setWord(table, 1, "hat", 1, true, {132, 67});
    table.setDealCount(2);
    EXPECT_FALSE(table.scan(1).has_value());  // tile 0 lies there but is not placed
    table.layFirst(0);
    EXPECT_TRUE(table.scan(1).has_value());
    table.setDealCount(0);
    EXPECT_FALSE(table.scan(1).has_value());
}

TEST(Rules, SameCharUpperCasesOnlyAToZ) {
    EXPECT_TRUE(SameChar(u'a', u'A'));
    EXPECT_TRUE(SameChar(u'Z', u'z'));
    EXPECT_TRUE(SameChar(u'-', u'-'));
    EXPECT_TRUE(SameChar(u' ', u' '));
    EXPECT_FALSE(SameChar(u'a', u'b'));
    EXPECT_FALSE(SameChar(u'é', u'É'));
    EXPECT_FALSE(SameChar(u'-', u' '));
}

TEST(Rules, TurningGoesAboutTheCentreAsTheControlDoes) {
    DominoTable table;
    setWord(table, 0, "hello", 1, false, {100, 100});
    table.turn(0);
    EXPECT_TRUE(table[0].vert);
    EXPECT_EQ(table[0].pos, QPoint(164, 36));
    EXPECT_EQ(table.tileSize(0), QSize(35, 163));
    table.turn(0);
    EXPECT_EQ(table[0].pos, QPoint(100, 100));
}

std::vector<TileWord> words(std::initializer_list<const char*> list) {
    std::vector<TileWord> out;
    int id = 1;
    for (const char* w : list) out.push_back({id++, QString::fromLatin1(w), QStringLiteral("义")});
    return out;
}

TEST(Fill, EveryTileGetsAWordWithOneRandomBlank) {
    int calls = 0;
    const Filler::Deal deal = Filler::prepare(
        words({"ab", "cde", "f-g h"}),
        [&] {
            ++calls;
            return std::optional(words({"ab", "cde", "f-g h"}));
        },
        [](int n) { return n - 1; });  // always the last character
    EXPECT_EQ(deal.result, Filler::Result::Full);
    ASSERT_EQ(deal.fills.size(), size_t(kTileCount));
    EXPECT_EQ(calls, 8);  // a group of 3 words is selected again for every 3 tiles after the first
    for (int i = 0; i < kTileCount; ++i) EXPECT_EQ(deal.fills[size_t(i)].wordId, i % 3 + 1);
    DominoTable table;
    Filler::apply(table, deal);
    EXPECT_EQ(table[1].words, "cd ");
    EXPECT_EQ(table[1].blankChar, u'e');
    EXPECT_EQ(table[1].id, 3);
    EXPECT_EQ(table[2].words, "f-g  ");
    EXPECT_EQ(table[2].acceptation, "义");
}

TEST(Fill, AFailedReselectionStopsAndAnEmptyOneFailsTheDeal) {
    auto last = [](int n) { return n - 1; };
    const Filler::Deal stopped = Filler::prepare(
        words({"one", "two"}), [] { return std::optional<std::vector<TileWord>>(); }, last);
    EXPECT_EQ(stopped.result, Filler::Result::Stopped);
    EXPECT_EQ(stopped.fills.size(), 2u);
    const Filler::Deal empty = Filler::prepare(
        words({"one", "two"}), [] { return std::optional(std::vector<TileWord>{}); }, last);
    EXPECT_EQ(empty.result, Filler::Result::Empty);
    EXPECT_TRUE(empty.fills.empty());
}

}  // namespace
