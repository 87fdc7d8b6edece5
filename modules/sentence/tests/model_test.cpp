// The sentence game as a model: cutting, numbering, scrambling and placing, and moving between the
// sentences and lessons of a fake lesson table.
#include "SentenceModel.h"
#include "qvtest/random.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace qv::sentence;

namespace {

// Lesson keys and rows in memory; chance is a script of draws (then 0) that the model is given.
struct FakeHost : SentenceHost {
    // A std::map keeps its keys sorted as text, so lessonKeys hands the model the keys in that
    // order; the radio and paging tests depend on it.
    std::map<QString, std::vector<SentenceRow>> lessons;
    // Handed to the model only by the two-argument constructor; models built from the host alone
    // do not draw from this script.
    qvtest::ScriptedRandom random;
    QStringList spoken, boxes;
    // Counts lessonKeys calls so a test can check how often a model reads the key list.
    int keyReads = 0;

    std::vector<QString> lessonKeys() override {
        ++keyReads;
        std::vector<QString> keys;
        for (const auto& [k, rows] : lessons) keys.push_back(k);
        return keys;
    }
    std::vector<SentenceRow> lessonRows(const QString& key) override {
        auto it = lessons.find(key);
        // An unknown key yields no rows, which is how these tests build an empty lesson: choosing
        // a lesson that was never stored.
        return it == lessons.end() ? std::vector<SentenceRow>{} : it->second;
    }
    // Speech and message boxes are only recorded; tests read them back, often with takeLast so a
    // later emptiness check sees only new boxes.
    void speak(const QString& text) override { spoken << text; }
    void inform(const QString& text) override { boxes << text; }
};

QString key(const char* book, int lesson) {
    // The lesson is padded to at least two digits: key("第二册", 9) gives "新概念第二册第09课", while 100
    // stays three digits because the width is only a minimum.
    return QStringLiteral("新概念%1第%2课").arg(QString::fromUtf8(book)).arg(lesson, 2, 10, QChar(u'0'));
}

// Five sentences per lesson: "<lesson> s<n> ok."
std::vector<SentenceRow> lessonOf(int lesson) {
    // Each row is three words, e.g. "L1 s1 ok." with meaning "第1句", so every sentence deals three
    // pieces and the meaning tells which row is shown.
    std::vector<SentenceRow> rows;
    for (int s = 1; s <= 5; ++s)
        rows.push_back({QStringLiteral("L%1 s%2 ok.").arg(lesson).arg(s), QStringLiteral("第%1句").arg(s)});
    return rows;
}

// Flattens pieces to their texts so a whole cut can be compared with one table entry.
QStringList texts(const std::vector<Piece>& pieces) {
    QStringList out;
    for (const Piece& p : pieces) out << p.text;
    return out;
}

std::vector<int> numbers(const std::vector<Piece>& pieces) {
    std::vector<int> out;
    for (const Piece& p : pieces) out.push_back(p.number);
    return out;
}

// The tile holding a piece of this number that is still on the board.
int tileWith(const Board& b, int number, int skip = -1) {
    for (int t = 0; t <= b.lastIndex(); ++t)
        if (t != skip && b.tile(t).shown && !b.tile(t).caption.isEmpty() && b.tile(t).tag == number) return t;
    return -1;
}

}  // namespace

TEST(CutSentence, Table) {
    struct Case {
        const char* sentence;
        QStringList pieces;
        std::vector<int> numbers;
    } cases[] = {
        {"I am a boy.", {"I ", "am ", "a ", "boy"}, {0, 1, 2, 3}},
        {"I think I can.", {"I ", "think ", "I ", "can"}, {0, 1, 0, 3}},
        {"Yes, it is.", {"Yes ", "it ", "is"}, {0, 1, 2}},
        {"We can't go, can we?", {"We ", "can't ", "go ", "can ", "we"}, {0, 1, 2, 3, 4}},  // "we" has no blank
        {"The cat saw the dog.", {"The ", "cat ", "saw ", "the ", "dog"}, {0, 1, 2, 0, 4}},
        {"a,b c.", {"ab ", "c"}, {0, 1}},
        {"Stop!", {"Stop"}, {0}},
        {"  Go home.  ", {"Go ", "home"}, {0, 1}},
        // Blank pieces are left out: two blanks in a row, a lone comma.
        {"Hello  world.", {"Hello ", "world"}, {0, 1}},
        {"Well , then.", {"Well ", "then"}, {0, 1}},
        {"Well ,.", {"Well ", ","}, {0, 1}},
        {"A.", {"A"}, {0}},
        {".", {}, {}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        const auto pieces = cutSentence(QString::fromUtf8(c.sentence));
        EXPECT_EQ(texts(pieces), c.pieces) << c.sentence;
        // Streaming the sentence labels a failure with the case that broke.
        EXPECT_EQ(numbers(pieces), c.numbers) << c.sentence;
    }
}

TEST(CutSentence, KeepsAtMostThirtySixPieces) {
    QStringList words;
    for (int i = 0; i < 40; ++i) words << QStringLiteral("w%1").arg(i);
    // Forty words w0 to w39 make one sentence; only the first kBoardSize (36) pieces are kept, so
    // the last kept is "w35 " and still has its blank, not being the sentence's last word.
    const auto pieces = cutSentence(words.join(u' ') + u'.');
    ASSERT_EQ(pieces.size(), size_t(kBoardSize));
    EXPECT_EQ(pieces.back().text, "w35 ");
}

TEST(PieceText, TilesAndPlacedWords) {
    const struct {
        const char* piece;
        const char* tile;
        const char* placed;
    } cases[] = {{"I ", "I", "I"},      {"i ", "I", "I"},       {"a ", "A", "a"},
                 {"Boy", "Boy", "boy"}, {"Yes ", "Yes", "yes"}, {"can't ", "can't", "can't"},
                 {"It ", "It", "it"}};
    // tileText trims the piece and capitalizes its first letter ("a " gives "A"); placedText trims
    // and lowercases except for "I", which stays upper case even from "i ".
    for (const auto& c : cases) {
        EXPECT_EQ(tileText(QString::fromUtf8(c.piece)), QString::fromUtf8(c.tile)) << c.piece;
        EXPECT_EQ(placedText(QString::fromUtf8(c.piece)), QString::fromUtf8(c.placed)) << c.piece;
    }
}

TEST(Board, IAmABoyDealsTheLastPieceOnTheLastTile) {
    // Each seed starts the draw counter at a different value, so the pieces are shuffled
    // differently, yet the last piece always ends on the last tile.
    for (int seed = 0; seed < 6; ++seed) {
        Board b;
        int d = seed;
        b.deal(QStringLiteral("I am a boy."), [&](int n) { return d++ % n; });
        EXPECT_EQ(b.lastIndex(), 3);
        // After dealing four pieces wordsLeft reads 3, one less than the piece count; placing
        // "boy" later drops it to 2.
        EXPECT_EQ(b.wordsLeft(), 3);
        EXPECT_EQ(b.tile(3).caption, "boy");
        std::multiset<QString> shown;
        for (int t = 0; t < 4; ++t) {
            EXPECT_TRUE(b.tile(t).shown);
            // A multiset is needed because a sentence may deal the same word twice; captions are
            // compared through tileText.
            shown.insert(tileText(b.tile(t).caption));
            EXPECT_TRUE(b.slot(t).shown);
            EXPECT_TRUE(b.slot(t).caption.isEmpty());
        }
        EXPECT_EQ(shown, (std::multiset<QString>{"I", "am", "A", "boy"}));
        // Tiles and slots past lastIndex stay hidden.
        EXPECT_FALSE(b.tile(4).shown);
        EXPECT_FALSE(b.slot(4).shown);
    }
}

TEST(Board, OneWordSentenceIsNotScrambled) {
    Board b;
    // The draw fails the test if it is ever called: a single piece is dealt without drawing.
    b.deal(QStringLiteral("Hello!"), [](int) -> int {
        ADD_FAILURE() << "no draw for one piece";
        return 0;
    });
    EXPECT_EQ(b.lastIndex(), 0);
    EXPECT_EQ(b.tile(0).caption, "Hello");
}

TEST(Board, EitherTileOfAnEqualWordFitsEitherSlot) {
    for (int first : {0, 2}) {
        Board b;
        b.deal(QStringLiteral("I think I can."), [](int) { return 0; });
        const int a = tileWith(b, 0);
        const int other = tileWith(b, 0, a);
        ASSERT_GE(a, 0);
        ASSERT_GE(other, 0);
        ASSERT_TRUE(b.pick(a));
        EXPECT_EQ(b.drop(first), Board::Drop::Fit);
        ASSERT_TRUE(b.pick(other));
        EXPECT_EQ(b.drop(2 - first), Board::Drop::Fit);
        // A slot shows the placed text, so both read "I".
        EXPECT_EQ(b.slot(0).caption, "I");
        EXPECT_EQ(b.slot(2).caption, "I");
        EXPECT_EQ(b.rightCount(), 2);
    }
}

TEST(Board, AWrongSlotSendsThePieceBackStillPicked) {
    Board b;
    // Whatever the draws, "boy" lands on tile 3, so the test can name it without searching.
    b.deal(QStringLiteral("I am a boy."), [](int) { return 0; });
    const int boy = 3;
    ASSERT_TRUE(b.pick(boy));
    EXPECT_EQ(b.drop(0), Board::Drop::Miss);
    EXPECT_EQ(b.drop(1), Board::Drop::Miss);
    // Each miss adds one to wrongCount while the piece stays picked and its tile stays shown, so a
    // second drop needs no new pick.
    EXPECT_EQ(b.wrongCount(), 2);
    EXPECT_EQ(b.picked(), boy);
    EXPECT_TRUE(b.moving().shown);
    EXPECT_TRUE(b.tile(boy).shown);
    EXPECT_TRUE(b.slot(0).caption.isEmpty());
    EXPECT_EQ(b.drop(3), Board::Drop::Fit);
    EXPECT_FALSE(b.tile(boy).shown);
    EXPECT_FALSE(b.moving().shown);
    EXPECT_EQ(b.wordsLeft(), 2);
    // A filled slot, an unused slot and a drop without a pick are ignored.
    EXPECT_EQ(b.drop(0), Board::Drop::Ignored);
    ASSERT_TRUE(b.pick(tileWith(b, 0)));
    // Slot 3 already holds "boy", slot 10 is past lastIndex and -1 and kBoardSize are off the
    // board; none of these drops counts as wrong.
    EXPECT_EQ(b.drop(3), Board::Drop::Ignored);
    EXPECT_EQ(b.drop(10), Board::Drop::Ignored);
    EXPECT_EQ(b.drop(-1), Board::Drop::Ignored);
    EXPECT_EQ(b.drop(kBoardSize), Board::Drop::Ignored);
    EXPECT_EQ(b.wrongCount(), 2);
    // Empty tiles and places off the board cannot be picked.
    EXPECT_FALSE(b.pick(boy));
    EXPECT_FALSE(b.pick(20));
    EXPECT_FALSE(b.pick(-1));
    EXPECT_FALSE(b.pick(kBoardSize));
}

TEST(Board, TheFirstEmptySlotMayBeAWrongOne) {
    Board b;
    b.deal(QStringLiteral("I am a boy."), [](int) { return 0; });
    // firstEmptySlot ignores which piece is picked: slot 0 wants "I", so dropping "boy" there
    // misses.
    ASSERT_TRUE(b.pick(3));
    EXPECT_EQ(b.firstEmptySlot(), 0);
    EXPECT_EQ(b.drop(b.firstEmptySlot()), Board::Drop::Miss);
}

TEST(Board, ThirtySixPiecesFillTheBoardAndComplete) {
    QStringList words;
    for (int i = 0; i < 40; ++i) words << QStringLiteral("w%1").arg(i);
    Board b;
    // Always drawing n - 1 still leaves a board of 36; the loop places pieces in slot order, so
    // firstEmptySlot always equals the count placed and reads -1 once every slot is full.
    b.deal(words.join(u' ') + u'.', [](int n) { return n - 1; });
    EXPECT_EQ(b.lastIndex(), kBoardSize - 1);
    for (int placed = 0; placed < kBoardSize; ++placed) {
        EXPECT_EQ(b.firstEmptySlot(), placed);
        ASSERT_TRUE(b.pick(tileWith(b, placed)));
        ASSERT_EQ(b.drop(placed), Board::Drop::Fit);
    }
    EXPECT_TRUE(b.complete());
    EXPECT_EQ(b.firstEmptySlot(), -1);
}

TEST(Flight, EndsOnItsGoalAndClimbsEveryStep) {
    // Samples every fifth tile and seventh slot; tiles sit in six columns 138 pixels apart from y
    // 351, slots in the same columns from y 12.
    for (int tile = 0; tile < kBoardSize; tile += 5)
        for (int slot = 0; slot < kBoardSize; slot += 7) {
            const QPoint from(8 + 138 * (tile % 6), 351 + 52 * (tile / 6));
            const QPoint to(8 + 138 * (slot % 6), 12 + 53 * (slot / 6));
            const auto out = flightOut(from, to);
            ASSERT_FALSE(out.empty());
            EXPECT_EQ(out.back(), to);
            EXPECT_LT(out.size(), 120u);
            // Every point before the goal must be higher on screen than the one before, i.e. the
            // flight climbs.
            for (size_t i = 1; i + 1 < out.size(); ++i) EXPECT_LT(out[i].y(), out[i - 1].y());
            const auto back = flightBack(to, from);
            EXPECT_EQ(back.back(), from);
            EXPECT_LT(back.size(), 120u);
        }
}

// Exact flights: straight up while the columns are less than 30 pixels apart, else diagonal
// steps; the way back mirrors the way out.
TEST(Flight, StepsOfTheTable) {
    // Worked row three: dx 30, dy 96, so each step rises 96 div 30 + 6 = 9 and moves 6 across,
    // giving (34, 87) first and (10, 51) after five steps. Row five: 290 div 56 = 5, so 15 across
    // and 6 up, giving (285, 90) first and (150, 36) after ten steps.
    struct Case {
        QPoint tile, slot;
        size_t steps;  // points before the goal
        QPoint outFirst, outLast, backFirst, backLast;
    } cases[] = {
        {{10, 96}, {10, 0}, 12, {10, 88}, {10, 0}, {10, 8}, {10, 96}},         // 8 pixels a step, to the slot's top
        {{39, 96}, {10, 0}, 12, {39, 88}, {39, 0}, {10, 8}, {10, 96}},         // 29 apart: still straight
        {{40, 96}, {10, 0}, 5, {34, 87}, {10, 51}, {16, 9}, {40, 45}},         // 30 apart: 96 div 30 + 6 up, 6 across
        {{70, 60}, {10, 0}, 9, {64, 53}, {16, -3}, {16, 7}, {64, 63}},         // as far across as up
        {{300, 96}, {10, 40}, 10, {285, 90}, {150, 36}, {15, 46}, {60, 100}},  // farther across: 3 x (dx div dy)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tile.x());
        const std::vector<QPoint> out = flightOut(c.tile, c.slot);
        // The goal itself is appended after the steps, hence one point more than steps.
        ASSERT_EQ(out.size(), c.steps + 1);
        EXPECT_EQ(out.front(), c.outFirst);
        EXPECT_EQ(out[c.steps - 1], c.outLast);
        EXPECT_EQ(out.back(), c.slot);
        const std::vector<QPoint> back = flightBack(c.slot, c.tile);
        ASSERT_EQ(back.size(), c.steps + 1);
        EXPECT_EQ(back.front(), c.backFirst);
        EXPECT_EQ(back[c.steps - 1], c.backLast);
        EXPECT_EQ(back.back(), c.tile);
    }
}

// Only two ASCII digits followed by "课" as the last character give a number; a single digit,
// another final character or any non-digit gives nothing.
TEST(LessonNumber, TheTwoDigitsBeforeTheLastCharacter) {
    struct Case {
        const char* key;
        std::optional<int> number;
    } cases[] = {
        {"新概念第二册第01课", 1},
        {"新概念第二册第96课", 96},
        {"01课", 1},
        {"1课", std::nullopt},
        {"新概念第二册第01节", std::nullopt},
        {"新概念第二册第ab课", std::nullopt},
        {"新概念第二册第0a课", std::nullopt},
        {"新概念第二册第a1课", std::nullopt},
        {"新概念第二册第:0课", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(lessonNumber(QString::fromUtf8(c.key)), c.number) << c.key;
}

// SetUp stores book-two lessons 1, 2, 9, 10, 12 and 96 plus book-three lesson 1, then calls enter,
// so each test begins with the radios filled and the default lesson chosen but not open.
struct Lessons : ::testing::Test {
    FakeHost host;
    SentenceModel m{host, host.random};

    void SetUp() override {
        for (int n : {1, 2, 9, 10, 12, 96}) host.lessons[key("第二册", n)] = lessonOf(n);
        host.lessons[key("第三册", 1)] = lessonOf(301);
        m.enter();
    }
    int chooseLesson(int book, int lesson) {
        m.chooseNode(1100000 + book * 1000 + lesson);
        return 0;
    }
};

TEST_F(Lessons, EntryFillsTheRadiosAndPreparesTheDefaultLesson) {
    // The default lesson is chosen and titled on entry, but rows are only shown after start.
    EXPECT_EQ(m.lessonKey(), "新概念第二册第01课");
    EXPECT_EQ(m.lessonTitle(), "新概念第二册第01课");
    EXPECT_FALSE(m.lessonOpen());
    EXPECT_TRUE(m.startEnabled());
    EXPECT_FALSE(m.reciteEnabled());
    // The book-three key sorts before every book-two key, so it fills the first radio; seven keys
    // show seven radios.
    EXPECT_EQ(m.radio(0), key("第三册", 1));  // keys in ascending order
    for (int n = 0; n < 7; ++n) EXPECT_TRUE(m.radioShown(n)) << n;
    for (int n = 7; n < SentenceModel::kRadios; ++n) EXPECT_FALSE(m.radioShown(n)) << n;
    m.start();
    EXPECT_EQ(m.status(), "您当前学习的是新概念第二册第01课!本课共有5句,当前是第1句!");
    EXPECT_EQ(m.meaning(), "第1句");
    EXPECT_TRUE(m.reciteEnabled());
    m.recite();
    EXPECT_EQ(host.spoken, QStringList{"L1 s1 ok."});
    EXPECT_TRUE(host.boxes.isEmpty());
}

TEST_F(Lessons, TheTenRadios) {
    host.lessons.clear();
    for (int n = 1; n <= 14; ++n) host.lessons[key("第二册", n)] = lessonOf(n);
    // Fourteen keys are more than the ten radios, so radio n shows lesson n + 1 at first.
    SentenceModel fresh{host};
    fresh.enter();
    for (int n = 0; n < SentenceModel::kRadios; ++n) EXPECT_EQ(fresh.radio(n), key("第二册", n + 1)) << n;
    // A radio opens its lesson without changing the title.
    fresh.radioClick(3);
    EXPECT_EQ(fresh.lessonKey(), key("第二册", 4));
    EXPECT_TRUE(fresh.lessonOpen());
    EXPECT_EQ(fresh.meaning(), "第1句");
    EXPECT_EQ(fresh.lessonTitle(), "新概念第二册第01课");
    // There are only ten radios.
    for (int n : {-1, SentenceModel::kRadios}) {
        fresh.radioClick(n);
        EXPECT_EQ(fresh.lessonKey(), key("第二册", 4)) << n;
    }
    // Paging shows the rest and goes round to the first keys.
    fresh.contSelect();
    const QString expected[] = {key("第二册", 11), key("第二册", 12), key("第二册", 13), key("第二册", 14),
                                key("第二册", 1),  key("第二册", 2),  key("第二册", 3),  key("第二册", 4),
                                key("第二册", 5),  key("第二册", 6)};
    for (int n = 0; n < SentenceModel::kRadios; ++n) EXPECT_EQ(fresh.radio(n), expected[n]) << n;
    // A repeated start fills the first ten again; the key list is read once.
    fresh.enter();
    EXPECT_EQ(fresh.radio(0), key("第二册", 1));
    EXPECT_EQ(fresh.radio(9), key("第二册", 10));
    // One read by the fixture's own model in SetUp and one by fresh; the second enter on fresh
    // reuses its list.
    EXPECT_EQ(host.keyReads, 2);  // once per model
}

// Paging at the edges of the list: a page that ends on the last key leaves the list at its end,
// and paging from there shows nothing; a page that runs past the last key goes round.
TEST(RadioPages, Table) {
    struct Case {
        int keys;
        std::vector<std::vector<int>> pages;  // the entry's filling, then each paging: lessons shown
    } cases[] = {
        {10, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}, {}}},
        {20, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, {}}},
        {11, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {11, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 1, 2, 3, 4, 5, 6, 7, 8}}},
        {19,
         {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {11, 12, 13, 14, 15, 16, 17, 18, 19, 1}, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}},
        {9, {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {}}},
        {0, {{}, {}}},
    };
    // Worked row 19: the first page is 1 to 10, the next 11 to 19 and then wraps to 1, and the one
    // after continues with 2 to 11.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        FakeHost host;
        for (int n = 1; n <= c.keys; ++n) host.lessons[key("第二册", n)] = lessonOf(n);
        SentenceModel m{host, host.random};
        for (size_t page = 0; page < c.pages.size(); ++page) {
            if (page == 0)
                m.enter();
            else
                m.contSelect();
            for (int n = 0; n < SentenceModel::kRadios; ++n) {
                const std::vector<int>& shown = c.pages[page];
                // Radios past the page's lessons must have empty text and be hidden.
                const QString want = size_t(n) < shown.size() ? key("第二册", shown[size_t(n)]) : QString();
                EXPECT_EQ(m.radio(n), want) << "page " << page << " radio " << n;
                EXPECT_EQ(m.radioShown(n), !want.isEmpty()) << "page " << page << " radio " << n;
            }
        }
    }
}

TEST_F(Lessons, BookNodesDisableStartUntilALessonIsChosen) {
    // Node ids follow the pattern checked below: 1112000 is the book-two node and 1100000 the node
    // above it; neither names a lesson, so start stays disabled and the title is cleared.
    m.chooseNode(1112000);
    EXPECT_FALSE(m.startEnabled());
    EXPECT_FALSE(m.reciteEnabled());
    EXPECT_TRUE(m.lessonTitle().isEmpty());
    m.chooseNode(1100000);
    EXPECT_FALSE(m.startEnabled());
    m.chooseNode(1112012);
    EXPECT_TRUE(m.startEnabled());
    EXPECT_EQ(m.lessonKey(), "新概念第二册第12课");
    m.start();
    EXPECT_EQ(m.meaning(), "第1句");
    EXPECT_EQ(m.status(), "您当前学习的是新概念第二册第12课!本课共有5句,当前是第1句!");
}

TEST_F(Lessons, LessonKeysOfTheTree) {
    // A lesson id is 11, the book digit and three lesson digits; book four ends at 48, and lesson
    // 000 is the book node itself, so both map to an empty key.
    EXPECT_EQ(lessonKeyOf(1112001), "新概念第二册第01课");
    EXPECT_EQ(lessonKeyOf(1113060), "新概念第三册第60课");
    EXPECT_EQ(lessonKeyOf(1114048), "新概念第四册第48课");
    EXPECT_EQ(lessonKeyOf(1114049), "");
    EXPECT_EQ(lessonKeyOf(1114000), "");
    // One root, three books and 96 + 60 + 48 lessons.
    EXPECT_EQ(lessonTree().size(), size_t(1 + 3 + 96 + 60 + 48));
}

TEST_F(Lessons, SentenceButtonsStopAtBothEnds) {
    m.start();
    // At the first row a box is shown instead of moving; the same holds past the fifth row.
    m.prevSentence();
    EXPECT_EQ(host.boxes.takeLast(), "当前已经是第一句了!");
    for (int s = 2; s <= 5; ++s) {
        m.nextSentence();
        EXPECT_EQ(m.meaning(), QStringLiteral("第%1句").arg(s));
    }
    m.nextSentence();
    EXPECT_EQ(host.boxes.takeLast(), "当前已经是最后一句了!");
    m.prevSentence();
    EXPECT_EQ(m.meaning(), "第4句");
    EXPECT_EQ(m.status(), "您当前学习的是新概念第二册第01课!本课共有5句,当前是第4句!");
    // A closed lesson opens on its first row, so "下一句" shows the second sentence.
    m.enter();
    m.nextSentence();
    EXPECT_EQ(m.meaning(), "第2句");
    EXPECT_TRUE(host.boxes.isEmpty());
}

TEST_F(Lessons, CompletingSentencesGoesOnAndTheLastOneWrapsToTheFirst) {
    m.start();
    for (int s = 2; s <= 6; ++s) {
        const Board& b = m.board();
        for (int slot = 0; slot <= b.lastIndex(); ++slot) {
            // Each slot's tag finds the tile that belongs there, so every drop fits.
            ASSERT_TRUE(m.pick(tileWith(b, b.slot(slot).tag)));
            ASSERT_EQ(m.drop(slot), Board::Drop::Fit);
        }
        ASSERT_TRUE(b.complete());
        m.load();
        // After the fifth sentence, load wraps back to the first row.
        EXPECT_EQ(m.meaning(), QStringLiteral("第%1句").arg(s > 5 ? 1 : s));
    }
    // Five sentences of three pieces: rightCount keeps adding across loads rather than restarting
    // with each sentence.
    EXPECT_EQ(m.board().rightCount(), 15);
}

TEST_F(Lessons, NextAndPreviousLessonAcrossTenAndAtBothEnds) {
    m.chooseNode(1112009);
    m.start();
    m.nextLesson();
    EXPECT_EQ(m.lessonKey(), "新概念第二册第10课");
    // A lesson button shortens the title to the lesson part, and the status line uses that shorter
    // title.
    EXPECT_EQ(m.lessonTitle(), "第10课");
    EXPECT_EQ(m.meaning(), "第1句");
    EXPECT_EQ(m.status(), "您当前学习的是第10课!本课共有5句,当前是第1句!");
    m.prevLesson();
    EXPECT_EQ(m.lessonKey(), "新概念第二册第09课");
    EXPECT_EQ(m.lessonTitle(), "第09课");

    m.chooseNode(1112001);
    m.prevLesson();
    EXPECT_EQ(host.boxes.takeLast(), "当前已经是第一课了!");
    EXPECT_EQ(m.lessonKey(), "新概念第二册第01课");

    // Past the last lesson of a book: the key moves on, "上一课" comes back.
    m.chooseNode(1112096);
    // Lesson 97 is not stored: the box appears, yet the key still moves on, and prevLesson returns
    // to 96 showing its first sentence.
    m.nextLesson();
    EXPECT_EQ(host.boxes.takeLast(), "当前已经是最后一课了!");
    EXPECT_EQ(m.lessonKey(), "新概念第二册第97课");
    m.prevLesson();
    EXPECT_EQ(m.lessonKey(), "新概念第二册第96课");
    EXPECT_EQ(m.meaning(), "第1句");
    EXPECT_TRUE(host.boxes.isEmpty());
}

// A key has two digits for its lesson, so "下一课" from 99 has nowhere to go.
TEST_F(Lessons, NextLessonFromNinetyNineChangesNothing) {
    host.lessons.clear();
    host.lessons[key("第二册", 99)] = lessonOf(99);
    host.lessons[key("第二册", 100)] = lessonOf(100);
    SentenceModel m99{host, host.random};
    m99.enter();
    m99.radioClick(0);
    // Sorted as text the three-digit key comes first, so radio 0 holds lesson 100 and radio 1
    // lesson 99.
    ASSERT_EQ(m99.lessonKey(), key("第二册", 100));  // keys sort as text: 第100课 before 第99课
    m99.radioClick(1);
    ASSERT_EQ(m99.lessonKey(), key("第二册", 99));
    // From 99 the box appears and the key does not change.
    m99.nextLesson();
    EXPECT_EQ(host.boxes.takeLast(), "当前已经是最后一课了!");
    EXPECT_EQ(m99.lessonKey(), key("第二册", 99));
    EXPECT_EQ(m99.meaning(), "第1句");
}

TEST_F(Lessons, AKeyWithoutALessonNumberFailsTheLessonButtons) {
    host.lessons.clear();
    host.lessons[QStringLiteral("新概念第二册附录")] = lessonOf(1);
    SentenceModel odd{host};
    odd.enter();
    odd.radioClick(0);
    // With no lesson number in the key both lesson buttons throw std::runtime_error and the key is
    // left unchanged.
    EXPECT_THROW(odd.nextLesson(), std::runtime_error);
    EXPECT_THROW(odd.prevLesson(), std::runtime_error);
    EXPECT_EQ(odd.lessonKey(), "新概念第二册附录");
}

TEST_F(Lessons, EmptyLessonsAreReported) {
    // Lesson 50 was never stored, so its rows are empty; start and both sentence buttons each show
    // the no-data box.
    m.chooseNode(1112050);
    m.start();
    EXPECT_EQ(host.boxes.takeLast(), "系统内没有数据可供使用!");
    m.nextSentence();
    EXPECT_EQ(host.boxes.takeLast(), "系统内没有数据可供使用!");
    m.prevSentence();
    EXPECT_EQ(host.boxes.takeLast(), "系统内没有数据可供使用!");
    EXPECT_FALSE(m.reciteEnabled());
    m.recite();  // an open lesson without rows has nothing to read
    EXPECT_TRUE(host.spoken.isEmpty());
}

// Kept on purpose: a repeated start zeroes the words left while the board keeps its sentence; the
// next fitting word completes it and, the lesson being closed, nothing new is dealt.
TEST_F(Lessons, ARepeatedStartKeepsTheBoardWithNoWordsLeft) {
    m.start();
    const Board& b = m.board();
    // "L1 s1 ok." cuts into three pieces.
    ASSERT_EQ(b.lastIndex(), 2);  // "L1 ", "s1 ", "ok"
    ASSERT_TRUE(m.pick(tileWith(b, 0)));
    ASSERT_EQ(m.drop(0), Board::Drop::Fit);
    m.enter();
    EXPECT_EQ(b.wordsLeft(), 0);
    EXPECT_EQ(b.rightCount(), 0);
    EXPECT_EQ(b.lastIndex(), 2);
    EXPECT_FALSE(m.lessonOpen());
    ASSERT_TRUE(m.pick(tileWith(b, 1)));
    ASSERT_EQ(m.drop(1), Board::Drop::Fit);
    EXPECT_TRUE(b.complete());
    // The sentence is complete, but with the lesson closed load deals nothing, so the placed word
    // and the remaining tile stay.
    m.load();
    EXPECT_EQ(b.slot(1).caption, "s1 ");
    EXPECT_TRUE(b.tile(tileWith(b, 2)).shown);  // the board stays as it was
    m.nextSentence();                           // opens the default lesson again
    EXPECT_EQ(m.meaning(), "第2句");
}

TEST_F(Lessons, PickingSpeaksTheWord) {
    m.start();
    const int t = tileWith(m.board(), 1);
    ASSERT_TRUE(m.pick(t));
    // The raw piece is spoken with its trailing blank; a failed pick speaks nothing.
    EXPECT_EQ(host.spoken, QStringList{"s1 "});
    EXPECT_FALSE(m.pick(20));
    EXPECT_EQ(host.spoken.size(), 1);
}

// Readable failures for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// The PrintTo overload above, placed in Qt's namespace where gtest looks it up for QString, prints
// failures as quoted text.
QT_END_NAMESPACE
