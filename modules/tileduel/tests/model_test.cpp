// Dominoes against the computer driven by a fake host: the deal, the turn clock, the computer's
// first tile and its search, the glide, drawing, the end questions, the refusals while the
// computer moves, and whole games between a scripted player and the computer.
#include "TileduelModel.h"
#include "qvtest/study.h"

#include <gtest/gtest.h>

#include <QRect>

#include <deque>
#include <functional>

using namespace qv::tileduel;
using qv::dominoes::kTileCount;

namespace {

struct FakeHost : TileduelHost {
    std::vector<QString> boxes;
    std::deque<bool> answers;  // end questions; empty: Cancel
    std::function<void()> onOpponentPass;
    std::function<void()> onRenew;
    int sounds = 0;
    bool pending = false;
    std::vector<int> delays;

    void speak(const QString&) override {}
    void turnSound() override { ++sounds; }
    void showEmptyGroup() override { boxes.push_back(QStringLiteral("empty")); }
    void informAllDealt() override { boxes.push_back(QStringLiteral("牌已取完！")); }
    void informOpponentPass() override {
        boxes.push_back(QStringLiteral("对手PASS"));
        if (onOpponentPass) onOpponentPass();
    }
    bool askNewGame(const QString& title, const QString&) override {
        boxes.push_back(title);
        return qvtest::next(answers, false);
    }
    void renewGame() override {
        if (onRenew) onRenew();
    }
    void scheduleStep(int ms) override {
        pending = true;
        delays.push_back(ms);
    }
};

// One word per tile: tile i gets words[i % size].
std::vector<TileWord> words(std::initializer_list<const char*> list) {
    std::vector<TileWord> out;
    int id = 1;
    for (const char* w : list) out.push_back({id++, QString::fromLatin1(w), QStringLiteral("义")});
    return out;
}

// 25 words: the player's six, the computer's six, then the thirteen to draw.
std::vector<TileWord> deal(const char* player, const char* computer, const char* rest) {
    std::vector<TileWord> out;
    for (int i = 0; i < kTileCount; ++i) {
        const char* w = i < 6 ? player : (i < 12 ? computer : rest);
        out.push_back({i + 1, QString::fromLatin1(w), QStringLiteral("义")});
    }
    return out;
}

constexpr tile::ShiftState kLeft = tile::ssLeft;
constexpr tile::ShiftState kRight = tile::ssRight;
constexpr tile::ShiftState kChord = tile::ssLeft | tile::ssRight;

struct Duel : ::testing::Test {
    FakeHost host;
    qvtest::FakeStudy study;        // every selection gives the group again
    qvtest::ScriptedRandom random;  // rolls after the deal's blanks; empty: every blank on the first character
    TileduelModel m{host, study, random};
    std::vector<TileWord> group;

    void SetUp() override {
        m.setTableSize({900, 700});
        host.onRenew = [this] {
            m.renew();
            study.startWith(group);
            m.start();
        };
    }
    void startWith(std::vector<TileWord> words) {
        group = std::move(words);
        study.otherwise = group;
        study.startWith(group);
        ASSERT_TRUE(m.start());
    }
    // Runs the computer's move to its end, as the window's timer would.
    int runMove() {
        int steps = 0;
        while (host.pending && steps < 1000) {
            host.pending = false;
            m.step();
            ++steps;
        }
        return steps;
    }
    void timeOut() {
        for (int i = 0; i < 30; ++i) m.tick();
    }
    void layHere(int t) {
        m.press(t, kLeft, {5, 5});
        m.press(t, kChord, {5, 5});
        m.release();
    }
    int openBlank() const {
        for (int i = 0; i < kTileCount; ++i)
            if (m.tile(i).placed && m.tile(i).blankOpen()) return i;
        return -1;
    }
    int playerTile() const {
        for (int i = 0; i < m.dealCount(); ++i)
            if (m.tile(i).status == 1 && !m.tile(i).placed) return i;
        return -1;
    }
    // The player lays a tile crosswise with its second cell on the open blank.
    void fillBlank(int t) {
        const int a = openBlank();
        ASSERT_GE(a, 0);
        if (m.tile(t).vert == m.tile(a).vert) m.press(t, kRight, {5, 5});
        const QPoint by = m.table().cellPos(a, m.tile(a).id - 1) - m.table().cellPos(t, 1);
        m.press(t, kLeft, {5, 5});
        m.move(QPoint(5, 5) + by);
        m.press(t, kChord, {5, 5});
        m.release();
    }
    // Cells of other placed tiles that tile t's cells lie on.
    int cellsUnder(int t) const {
        const QSize cell(m.cellSize(), m.cellSize());
        int n = 0;
        for (int q = 0; q < kTileCount; ++q) {
            if (q == t || !m.tile(q).placed) continue;
            for (int k = 0; k < m.tile(q).cells(); ++k)
                for (int j = 0; j < m.tile(t).cells(); ++j)
                    n += QRect(m.table().cellPos(q, k), cell).intersects(QRect(m.table().cellPos(t, j), cell));
        }
        return n;
    }
    // After a computer move: its tile lies crosswise on its target, the two cells on each other, and
    // on no other letter.
    void expectLaidCrosswise(const ComputerMove& mv) {
        EXPECT_NE(m.tile(mv.tile).vert, m.tile(mv.target).vert);
        EXPECT_EQ(m.table().cellPos(mv.tile, mv.tileCell), m.table().cellPos(mv.target, mv.targetCell));
        EXPECT_EQ(cellsUnder(mv.tile), 1);
        EXPECT_TRUE(m.tile(mv.tile).placed);
        EXPECT_TRUE(m.tile(mv.tile).faceUp);
    }
};

TEST_F(Duel, StartDealsSixToEachSideAndBeginsThePlayersTurn) {
    startWith(words({"cat", "hat", "tea"}));
    EXPECT_EQ(m.dealCount(), 12);
    EXPECT_EQ(m.hintText(), "剩余牌数：13");
    for (int i = 0; i < 12; ++i) {
        const Tile& t = m.tile(i);
        EXPECT_TRUE(t.shown);
        EXPECT_EQ(t.status, i < 6 ? 1 : 0);
        EXPECT_EQ(t.faceUp, i < 6);
        EXPECT_EQ(t.pos, i < 6 ? QPoint(300, 700 - 35 * (i + 1)) : QPoint(0, 35 * (i - 6))) << i;
    }
    EXPECT_FALSE(m.tile(12).shown);
    EXPECT_EQ(m.playerHand(), 6);
    EXPECT_EQ(m.computerHand(), 6);
    EXPECT_EQ(m.turn(), Turn::Player);
    EXPECT_EQ(m.turnText(), "你走");
    EXPECT_EQ(m.secondsLeft(), 30);
    EXPECT_TRUE(m.clockOn());
    EXPECT_TRUE(m.surrenderEnabled());
    EXPECT_FALSE(m.passEnabled());
    EXPECT_EQ(host.sounds, 1);
}

// The player's first turn runs out: the computer lays one of its own tiles in the middle, walking
// r-1, r+1, r-2, ... from a random r past the player's tiles (clamped into the dealt range).
TEST_F(Duel, FirstTileAfterATimeOutWalksPastThePlayersTiles) {
    struct Case {
        int roll;
        int fetched;  // tiles the player drew first
        int expected;
    } cases[] = {{3, 0, 6}, {0, 0, 6}, {5, 0, 6}, {11, 0, 11}, {8, 0, 8}, {14, 3, 11}, {12, 3, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roll);
        startWith(words({"cat", "hat", "tea"}));
        for (int i = 0; i < c.fetched; ++i) m.fetch();
        random.script = {c.roll};
        timeOut();
        EXPECT_FALSE(m.computerMoving());
        const Tile& t = m.tile(c.expected);
        EXPECT_TRUE(t.placed);
        EXPECT_TRUE(t.faceUp);
        const QSize size = m.table().tileSize(c.expected);
        EXPECT_EQ(t.pos, QPoint((900 - size.width()) / 2, (700 - size.height()) / 2));
        EXPECT_EQ(m.computerScore(), 1);
        EXPECT_EQ(m.computerHand(), 5);
        EXPECT_EQ(m.turn(), Turn::Player);
        EXPECT_EQ(m.secondsLeft(), 30);
    }
}

// The computer's choice against the expected one, field by field (nullopt: no move).
void expectMove(const std::optional<ComputerMove>& got, const std::optional<ComputerMove>& expected) {
    ASSERT_EQ(got.has_value(), expected.has_value());
    if (!got) return;
    EXPECT_EQ(got->tile, expected->tile);
    EXPECT_EQ(got->target, expected->target);
    EXPECT_EQ(got->tileCell, expected->tileCell);
    EXPECT_EQ(got->targetCell, expected->targetCell);
    EXPECT_EQ(got->fillsTarget, expected->fillsTarget);
}

// A word on tile i, shown, with its blank at the 1-based position `blank`, owned by `status`.
void putWord(DominoTable& table, int i, const char* word, int blank, int status = 0) {
    Tile& t = table[i];
    t.source = QString::fromLatin1(word);
    t.words = t.source;
    t.words[blank - 1] = u' ';
    t.id = blank;
    t.blankChar = t.source[blank - 1];
    t.status = status;
    t.shown = true;
}

// The search over a hand-made table: one placed tile "ca " (blank 't') and the computer's hand.
TEST(Search, FillingTheBlankWinsThenLowestIndexThenFirstCharacter) {
    struct Case {
        const char* name;
        struct InHand {
            const char* word;
            int blank;       // 1-based
            int status = 0;  // 1: the player's tile, which the computer never plays
        };
        std::vector<InHand> hand;
        std::optional<ComputerMove> expected;
        int undealt = 0;  // the last tiles of the hand lie beyond the deal count
    } cases[] = {
        // "hat" could lay its blank 'a' on the placed 'a', but "tea" fills the open blank.
        {"fill preferred", {{"ham", 2}, {"tea", 3}}, ComputerMove{2, 0, 0, 2, true}},
        {"lowest index, first character", {{"tot", 2}, {"tt", 2}}, ComputerMove{1, 0, 0, 2, true}},
        {"upper case fills", {{"xT", 1}}, ComputerMove{1, 0, 1, 2, true}},
        {"blank on a letter", {{"ham", 2}}, ComputerMove{1, 0, 1, 1, false}},
        // The placed tile's open blank shows a space: the 't' it hides is no letter to lay on.
        {"a hidden letter is no letter", {{"ta", 1}}, std::nullopt},
        {"nothing fits", {{"zq", 1}}, std::nullopt},
        {"the player's tiles are not searched",
         {{"tea", 3, 1}, {"tt", 2, 1}, {"ham", 2}},
         ComputerMove{3, 0, 1, 1, false}},
        {"undealt tiles are not searched", {{"zq", 1}, {"tea", 3}, {"ham", 2}}, std::nullopt, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DominoTable table;
        putWord(table, 0, "cat", 3, 1);
        table[0].placed = true;
        int i = 1;
        for (const auto& h : c.hand) putWord(table, i++, h.word, h.blank, h.status);
        table.setDealCount(i - c.undealt);
        expectMove(searchMove(table), c.expected);
    }
}

// A blank never fills a blank: an open blank shows a space but holds no letter, so the computer
// neither fills a blank with its own open blank nor lays its blank on another tile's. A phrase's
// space is a letter like any other. One placed row, the computer's tile in hand.
TEST(Search, AnOpenBlankIsNoLetter) {
    struct Case {
        const char* name;
        const char* placed;
        int placedBlank;  // 1-based
        const char* inHand;
        int handBlank;
        std::optional<ComputerMove> expected;
    } cases[] = {
        // "do without" hides its space; "give up" shows its open blank as its only space.
        {"its open blank fills no blank", "do without", 3, "give up", 5, std::nullopt},
        // "in general" hides its space: the placed "co gh" shows a space where it hides 'u'.
        {"its blank lies on no open blank", "cough", 3, "in general", 3, std::nullopt},
        {"a phrase's space fills a blank that hides one", "do without", 3, "look after", 4,
         ComputerMove{1, 0, 4, 2, true}},
        {"a blank that hides a space lies on a phrase's space", "look after", 4, "give up", 5,
         ComputerMove{1, 0, 4, 4, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DominoTable table;
        putWord(table, 0, c.placed, c.placedBlank);
        table[0].placed = true;
        putWord(table, 1, c.inHand, c.handBlank);
        table.setDealCount(2);
        expectMove(searchMove(table), c.expected);
    }
}

// The computer never lays a tile over letters: a move whose tile would lie on a cell of any placed
// tile but the one it crosses is passed over for the next. The table, with 30-pixel cells: a filled
// row "first" at (100, 100), its letters at x 102, 134, 166, 198, 230 and y 102, and what else lies
// placed; the computer's hand after them.
TEST(Search, AMoveThatWouldCoverALetterIsPassedOver) {
    struct Laid {
        const char* word;
        int blank;  // 1-based; 0: filled
        bool vert;
        QPoint pos;
    };
    struct Case {
        const char* name;
        std::vector<Laid> placed;  // after "first"
        std::vector<Laid> hand;
        std::optional<ComputerMove> expected;
    } cases[] = {
        // "nap", a column whose blank 'n' lies just past the 't': "son" across it would lie on "st"
        // ("firso"); "nod" leaves the row in view.
        {"filling the blank",
         {{"nap", 1, true, {260, 99}}},
         {{"son", 1, false, {}}, {"nod", 3, false, {}}},
         ComputerMove{3, 1, 0, 0, true}},
        // "sit" would lay its blank on the 'i' of "first", but a row "ox" lies under that 'i';
        // the 'i' of "bit" further down is clear.
        {"laying the blank on a letter",
         {{"ox", 0, false, {132, 132}}, {"bit", 0, false, {100, 300}}},
         {{"sit", 2, false, {}}},
         ComputerMove{3, 2, 1, 1, false}},
        {"every move covers a letter", {{"ox", 0, false, {132, 132}}}, {{"sit", 2, false, {}}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DominoTable table;
        int i = 0;
        auto put = [&](const Laid& l, bool placed) {
            Tile& t = table[i++];
            t.source = QString::fromLatin1(l.word);
            t.words = t.source;
            t.id = l.blank;
            if (l.blank) {
                t.blankChar = t.source[l.blank - 1];
                t.words[l.blank - 1] = u' ';
            }
            t.vert = l.vert;
            t.pos = l.pos;
            t.shown = true;
            t.faceUp = placed;
            t.placed = placed;
            t.status = 0;
        };
        put({"first", 0, false, {100, 100}}, true);
        for (const Laid& l : c.placed) put(l, true);
        for (const Laid& l : c.hand) put(l, false);
        table.setDealCount(i);
        expectMove(searchMove(table), c.expected);
    }
}

// A tenth of the distance per step; under 10 pixels on an axis the step is 0 and the tile jumps.
// Distances compare as magnitudes: glides to the left and upwards glide as the others do.
TEST(Glide, StepsATenthOfTheWayOrJumps) {
    struct Case {
        QPoint from, dest;
        size_t steps;
        QPoint first;
    } cases[] = {
        {{0, 0}, {100, 100}, 8, {10, 10}},
        {{100, 100}, {0, 0}, 8, {90, 90}},
        {{0, 0}, {-100, 50}, 8, {-10, 5}},
        {{0, 100}, {55, 0}, 8, {5, 90}},
        // The horizontal distance runs out first: 8 steps, though the vertical one allows 9.
        {{0, 0}, {100, 55}, 8, {10, 5}},
        {{100, 55}, {0, 0}, 8, {90, 50}},
        {{0, 0}, {9, 100}, 0, {}},
        {{0, 0}, {100, -9}, 0, {}},
        {{10, 10}, {10, 10}, 0, {}},
    };
    for (const Case& c : cases) {
        const std::vector<QPoint> path = glidePath(c.from, c.dest);
        EXPECT_EQ(path.size(), c.steps) << c.dest.x() << "," << c.dest.y();
        if (!path.empty()) {
            EXPECT_EQ(path.front(), c.first);
        }
    }
}

TEST_F(Duel, ComputerTurnsItsTileCrosswiseWaitsGlidesAndScores) {
    startWith(words({"aa"}));
    layHere(0);
    EXPECT_EQ(m.playerScore(), 1);
    EXPECT_EQ(m.turn(), Turn::Computer);
    EXPECT_EQ(m.turnText(), "对手走");
    ASSERT_TRUE(m.computerMoving());
    EXPECT_EQ(host.delays.back(), 1000);
    const int c = 6;  // the computer's first tile in hand
    EXPECT_TRUE(m.tile(c).faceUp);
    EXPECT_TRUE(m.tile(c).vert);
    EXPECT_GT(runMove(), 1);
    EXPECT_EQ(host.delays.back(), 10);
    expectLaidCrosswise(ComputerMove{c, 0, 1, 0, true});
    EXPECT_EQ(m.tile(0).id, 0);
    EXPECT_EQ(m.tile(0).words, "aa");
    EXPECT_EQ(m.computerScore(), 1);
    EXPECT_EQ(m.computerHand(), 5);
    EXPECT_EQ(m.turn(), Turn::Player);
    EXPECT_TRUE(study.rightIds().empty());  // neither the first tile nor the computer's fill is an answer
}

// The table moves while the computer lays its tile: the player, holding a placed tile as its turn
// runs out, drags the table on, or the cell size changes. The tile lands on its target's cell
// wherever the table lies then, and the next tiles keep to the same lattice.
TEST_F(Duel, TheComputersTileLandsOnItsCellWhereverTheTableMoves) {
    struct Case {
        const char* name;
        int atStep;  // the step before which the table moves; -1: before every step
        QPoint drag;
        int cell = 0;  // a new cell size instead of a drag
    } cases[] = {
        {"dragged during the pause", 0, {40, 40}},
        {"dragged during the glide", 3, {-40, 25}},
        {"dragged before every step", -1, {7, -3}},
        {"a new cell size during the glide", 3, {}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.setCellSize(30);
        startWith(words({"aa"}));
        layHere(0);
        runMove();
        if (!c.cell) m.press(0, kLeft, {5, 5});
        timeOut();
        ASSERT_TRUE(m.computerMoving());
        for (int step = 0; host.pending && step < 1000; ++step) {
            if (step == c.atStep || c.atStep < 0) {
                if (c.cell)
                    m.setCellSize(c.cell);
                else
                    m.move(QPoint(5, 5) + c.drag);
            }
            host.pending = false;
            m.step();
        }
        m.release();
        EXPECT_EQ(m.turn(), Turn::Player);
        expectLaidCrosswise(m.lastMove());
        fillBlank(playerTile());
        runMove();
        expectLaidCrosswise(m.lastMove());
    }
}

TEST_F(Duel, ATileThatCrossesNothingStaysInTheHandAndTheTurnGoesOn) {
    startWith(words({"aa"}));
    layHere(0);
    runMove();
    const int seconds = m.secondsLeft();
    m.press(1, kLeft, {5, 5});
    m.move(QPoint(5, 5) + QPoint(40, 40) - m.tile(1).pos);  // far from the table's tiles
    m.release();
    layHere(1);
    EXPECT_EQ(m.tile(1).pos, QPoint(40, 40));
    EXPECT_FALSE(m.tile(1).placed);
    EXPECT_EQ(m.playerHand(), 5);
    EXPECT_EQ(m.playerScore(), 1);
    EXPECT_EQ(m.turn(), Turn::Player);
    EXPECT_FALSE(m.computerMoving());
    EXPECT_EQ(m.secondsLeft(), seconds);
    EXPECT_TRUE(study.rightIds().empty());
}

TEST_F(Duel, PressesOnTheComputersTilesAreIgnoredOnEitherTurn) {
    startWith(words({"aa"}));
    const QPoint at = m.tile(7).pos;
    m.press(7, kLeft, {5, 5});
    m.move({50, 50});
    m.release();
    EXPECT_EQ(m.selected(), -1);
    EXPECT_EQ(m.tile(7).pos, at);
    layHere(0);
    m.press(8, kRight, {5, 5});
    EXPECT_EQ(m.selected(), 0);
    // The player's own tiles can still be selected on the computer's turn, but not moved.
    const QPoint mine = m.tile(1).pos;
    m.press(1, kLeft, {5, 5});
    m.move({40, 40});
    m.release();
    EXPECT_EQ(m.selected(), 1);
    EXPECT_EQ(m.tile(1).pos, mine);
}

TEST_F(Duel, PassIsEnabledOnlyFromAPlayersTurnThatBeginsWithAllDealt) {
    startWith(words({"aa"}));
    for (int i = 0; i < 13; ++i) m.fetch();
    EXPECT_EQ(m.dealCount(), 25);
    EXPECT_FALSE(m.passEnabled());
    m.fetch();
    EXPECT_EQ(host.boxes.back(), "牌已取完！");
    m.pass();
    EXPECT_EQ(m.turn(), Turn::Player);  // refused
    layHere(0);
    EXPECT_FALSE(m.passEnabled());
    runMove();
    EXPECT_TRUE(m.passEnabled());
    m.pass();
    EXPECT_EQ(m.turn(), Turn::Computer);
    EXPECT_FALSE(m.passEnabled());
    runMove();
    EXPECT_EQ(m.turn(), Turn::Player);
}

TEST_F(Duel, NewGameAnsweredCancelKeepsTheGameWithTheClockStopped) {
    startWith(words({"aa"}));
    layHere(0);
    runMove();
    m.tick();
    const int seconds = m.secondsLeft();
    EXPECT_FALSE(m.newGameAsked());
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes.back(), "重新游戏...");
    EXPECT_EQ(m.scoreText(), "玩家答对 1，余牌 5\n对手答对 1，余牌 5\n\n是否进行新游戏？");
    EXPECT_FALSE(m.clockOn());
    for (int i = 0; i < 60; ++i) m.tick();
    EXPECT_EQ(m.secondsLeft(), seconds);
    EXPECT_EQ(m.turn(), Turn::Player);
    EXPECT_TRUE(m.tile(0).placed);
    // The game goes on without a time limit; OK renews.
    host.answers = {true};
    EXPECT_TRUE(m.newGameAsked());
    EXPECT_EQ(m.playerScore(), 0);
    EXPECT_TRUE(m.clockOn());
    EXPECT_FALSE(m.tile(0).placed);
}

TEST_F(Duel, SurrenderAsksKindThree) {
    startWith(words({"aa"}));
    m.surrender();
    EXPECT_EQ(host.boxes.back(), "玩家投降...");
    EXPECT_FALSE(m.clockOn());
}

TEST_F(Duel, TheQuitQuestionHoldsTheClock) {
    startWith(words({"aa"}));
    const bool was = m.holdClock();
    m.tick();
    EXPECT_EQ(m.secondsLeft(), 30);
    m.resumeClock(was);
    m.tick();
    EXPECT_EQ(m.secondsLeft(), 29);
}

// Everything that could pull the tiles from under the computer's move waits for its end: a new
// game, surrender, "取牌", "PASS", the clock running out, and a second computer move.
TEST_F(Duel, NothingRunsInsideTheComputersMove) {
    startWith(words({"aa"}));
    for (int i = 0; i < 13; ++i) m.fetch();
    layHere(0);
    runMove();
    ASSERT_TRUE(m.passEnabled());
    fillBlank(playerTile());
    ASSERT_TRUE(m.computerMoving());
    const int sounds = host.sounds;
    host.answers = {true, true};
    EXPECT_FALSE(m.newGameAsked());
    m.surrender();
    m.fetch();
    m.pass();
    for (int i = 0; i < 100; ++i) m.tick();
    EXPECT_EQ(m.secondsLeft(), 0);  // the clock stops at 0 and waits for the move's end
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(host.sounds, sounds);
    EXPECT_EQ(m.turn(), Turn::Computer);
    EXPECT_EQ(m.computerScore(), 1);
    runMove();
    EXPECT_EQ(m.computerScore(), 2);
    EXPECT_EQ(m.turn(), Turn::Player);
    EXPECT_EQ(m.secondsLeft(), 30);
    EXPECT_EQ(host.sounds, sounds + 1);
}

TEST_F(Duel, AnAbandonedMoveTakesNoFurtherStep) {
    startWith(words({"aa"}));
    layHere(0);
    ASSERT_TRUE(m.computerMoving());
    const QPoint at = m.tile(6).pos;
    m.abandonMove();
    host.pending = true;
    runMove();
    EXPECT_EQ(m.tile(6).pos, at);
    EXPECT_FALSE(m.tile(6).placed);
}

// The computer's hand is empty and nothing is left to draw: "对手PASS", and the player's turn. A
// box left open past the clock cannot begin a second computer move.
TEST_F(Duel, OpponentPassHandsTheTurnBackOnce) {
    startWith(words({"aa"}));
    for (int i = 0; i < 13; ++i) m.fetch();
    layHere(0);
    runMove();
    for (int round = 0; round < 5; ++round) {
        fillBlank(playerTile());
        runMove();
    }
    ASSERT_EQ(m.computerHand(), 0);
    host.onOpponentPass = [this] {
        for (int i = 0; i < 100; ++i) m.tick();
    };
    fillBlank(playerTile());
    const int sounds = host.sounds;
    runMove();
    ASSERT_EQ(host.boxes, std::vector<QString>{"对手PASS"});
    EXPECT_EQ(host.sounds, sounds + 1);
    EXPECT_EQ(m.turn(), Turn::Player);
    EXPECT_EQ(m.secondsLeft(), 30);
    EXPECT_FALSE(m.computerMoving());
}

// The player's hand runs out while tiles remain: one is drawn for the player before the computer
// moves; with none left, "牌已取完！" first. The computer keeps a tile it can never lay and gives
// up (kind 2) once it can neither lay nor draw.
TEST_F(Duel, PlayerDrawsWhenTheHandRunsOutAndTheComputerGivesUp) {
    std::vector<TileWord> group = deal("aa", "aa", "aa");
    group[11].word = QStringLiteral("zq");  // the computer's tile that fits nowhere
    startWith(group);
    random.script = {0};
    timeOut();  // the computer lays tile 6 first
    ASSERT_TRUE(m.tile(6).placed);
    for (int round = 0; round < 20 && host.boxes.empty(); ++round) {
        fillBlank(playerTile());
        runMove();
    }
    EXPECT_EQ(m.tile(12).status, 0);  // the computer drew when only its stuck tile was left
    EXPECT_EQ(m.tile(13).status, 1);  // drawn for the player when its hand ran out
    EXPECT_EQ(host.boxes, (std::vector<QString>{"牌已取完！", "对手投降..."}));
    EXPECT_EQ(m.dealCount(), 25);
    EXPECT_EQ(m.playerHand(), 0);
    EXPECT_EQ(m.computerHand(), 1);
    EXPECT_FALSE(m.clockOn());
}

// A whole game between the scripted player and the computer: each lays a tile a turn and draws
// when its hand runs out; the last fill leaves both hands empty, kind 1 is asked and the computer
// does not move again.
TEST_F(Duel, AWholeGameEndsWithBothHandsEmpty) {
    startWith(words({"aa", "aaa"}));
    layHere(0);
    runMove();
    int turns = 0;
    while (host.boxes.empty() && turns < 40) {
        const int t = playerTile();
        ASSERT_GE(t, 0);
        fillBlank(t);
        ASSERT_TRUE(m.tile(t).placed) << t;
        if (m.computerMoving()) {
            runMove();
            ASSERT_EQ(m.turn(), Turn::Player);
            expectLaidCrosswise(m.lastMove());
        }
        ++turns;
    }
    ASSERT_EQ(host.boxes, std::vector<QString>{"游戏结束..."});
    EXPECT_EQ(m.dealCount(), 25);
    EXPECT_EQ(m.playerHand(), 0);
    EXPECT_EQ(m.computerHand(), 0);
    EXPECT_EQ(m.playerScore() + m.computerScore(), 25);
    EXPECT_EQ(int(study.rightIds().size()), m.playerScore() - 1);  // the first tile fills no blank
    EXPECT_FALSE(m.computerMoving());
    EXPECT_FALSE(m.clockOn());
    for (int i = 0; i < kTileCount; ++i) EXPECT_TRUE(m.tile(i).placed) << i;
}

// The computer lays the first tile and keeps a tile ("bb") that fits nowhere until the player's
// last tile shows a 'b'; until then it draws whenever it has nothing else. Each of the player's
// fills is a right answer for the word whose blank it filled. The computer's last tile leaves both
// hands empty: the next computer turn ends the game (kind 1) instead of passing again.
TEST_F(Duel, BothHandsEmptyAfterTheComputersLastTileEndTheGame) {
    std::vector<TileWord> group = deal("aa", "aa", "aa");  // word ids 1..25 by tile
    group[5].word = QStringLiteral("ab");                  // " b", its blank hides 'a'
    group[11].word = QStringLiteral("bb");                 // " b", its blank hides 'b'
    startWith(group);
    for (int i = 0; i < 6; ++i) m.fetch();
    random.script = {6};
    timeOut();
    ASSERT_TRUE(m.tile(6).placed);
    for (int round = 0; round < 11; ++round) {
        int t = -1;
        for (int i = 0; i < m.dealCount() && t < 0; ++i)
            if (i != 5 && m.tile(i).status == 1 && !m.tile(i).placed) t = i;
        ASSERT_GE(t, 0) << round;
        const int a = openBlank();
        fillBlank(t);
        ASSERT_TRUE(m.tile(t).placed);
        EXPECT_EQ(study.rightIds().back(), m.tile(a).wordId);  // the tile whose blank the letter filled
        EXPECT_NE(m.tile(t).wordId, m.tile(a).wordId);
        ASSERT_TRUE(m.computerMoving());
        runMove();
        EXPECT_NE(m.lastMove().tile, 11);
    }
    ASSERT_EQ(m.dealCount(), kTileCount);
    ASSERT_EQ(m.playerHand(), 1);
    ASSERT_EQ(m.computerHand(), 1);
    ASSERT_TRUE(host.boxes.empty());
    // The player's last tile: its blank lies crosswise on a placed 'a' and is filled from it.
    m.press(5, kRight, {5, 5});
    const QPoint by = m.table().cellPos(6, 1) - m.table().cellPos(5, 0);
    m.press(5, kLeft, {5, 5});
    m.move(QPoint(5, 5) + by);
    m.press(5, kChord, {5, 5});
    m.release();
    ASSERT_TRUE(m.tile(5).placed);
    EXPECT_EQ(m.tile(5).words, "ab");
    EXPECT_EQ(study.rightIds().back(), m.tile(5).wordId);
    EXPECT_EQ(host.boxes, std::vector<QString>{"牌已取完！"});
    runMove();
    EXPECT_EQ(m.lastMove().tile, 11);
    EXPECT_FALSE(m.lastMove().fillsTarget);
    EXPECT_EQ(m.lastMove().target, 5);
    expectLaidCrosswise(m.lastMove());
    EXPECT_EQ(m.tile(11).words, "bb");  // its own blank is the one filled
    EXPECT_EQ(m.tile(11).id, 0);
    EXPECT_EQ(m.tile(5).words, "ab");
    EXPECT_EQ(m.playerHand(), 0);
    EXPECT_EQ(m.computerHand(), 0);
    EXPECT_EQ(m.turn(), Turn::Player);
    timeOut();
    runMove();
    EXPECT_EQ(host.boxes, (std::vector<QString>{"牌已取完！", "游戏结束..."}));
    EXPECT_EQ(m.scoreText(), "玩家答对 12，余牌 0\n对手答对 13，余牌 0\n\n是否进行新游戏？");
    EXPECT_FALSE(m.clockOn());
    EXPECT_FALSE(m.computerMoving());
}

TEST_F(Duel, AnEmptyGroupStartsNoGame) {
    study.otherwise = std::vector<TileWord>{};
    EXPECT_TRUE(m.hintText().isEmpty());
    EXPECT_FALSE(m.start());  // a failed selection, which said so
    EXPECT_TRUE(host.boxes.empty());
    study.startWith({});
    EXPECT_FALSE(m.start());
    EXPECT_EQ(host.boxes.back(), "empty");
    EXPECT_TRUE(m.hintText().isEmpty());
    EXPECT_FALSE(m.started());
    EXPECT_FALSE(m.clockOn());
}

// Whole games of a simulated player against the computer, seeded: the player lays a tile that fits
// where it can and draws or lets the clock run out where it cannot, and now and then lets its turn
// run out while it drags the table, or changes the cell size, during the computer's move. At each
// game's end no word on the table may read wrong: cells that overlap lie exactly on each other and
// show one letter, and no open blank lies under another tile.
namespace sim {

// Words of a primary-school book and phrases of a college phrase book: blanks on spaces too.
const char* const kPrimary[] = {"late",  "my",    "fourteen", "next", "watch",  "front",    "nine",
                                "much",  "clock", "windy",    "have", "twenty", "village",  "fifty",
                                "cough", "read",  "country",  "your", "we",     "football", "delicious"};
const char* const kPhrases[] = {"on account of", "as far as",  "give in",     "be used to",     "deal with",
                                "in general",    "as long as", "in place of", "come up with",   "bring about",
                                "wear out",      "turn out",   "make up",     "put forward",    "take care of",
                                "do without",    "due to",     "be aware of", "in contrast to", "set about"};

struct Options {
    bool phrases = false;  // the group mixes phrases with words
    bool drags = false;    // the player sometimes drags the table through the computer's move
    bool resizes = false;  // ... or changes the cell size during it
};

// Whether some word on the table reads wrong.
bool misspelt(const DominoTable& table) {
    const int c = table.cellSize();
    for (int a = 0; a < kTileCount; ++a) {
        const Tile& A = table[a];
        if (!A.placed) continue;
        for (int b = a + 1; b < kTileCount; ++b) {
            const Tile& B = table[b];
            if (!B.placed || !QRect(A.pos, table.tileSize(a)).intersects(QRect(B.pos, table.tileSize(b)))) continue;
            for (int i = 0; i < A.cells(); ++i)
                for (int j = 0; j < B.cells(); ++j) {
                    const QPoint pa = table.cellPos(a, i), pb = table.cellPos(b, j);
                    if (!QRect(pa, QSize(c, c)).intersects(QRect(pb, QSize(c, c)))) continue;
                    if (pa != pb || A.blankAt(i) || B.blankAt(j) || !qv::dominoes::SameChar(A.words[i], B.words[j]))
                        return true;
                }
        }
    }
    return false;
}

class Game {
public:
    Game(unsigned seed, const Options& o) : options_(o), random_(seed), player_(seed * 7919u + 1) {
        m_.setTableSize({900, 700});
        std::vector<TileWord> group;
        int id = 1;
        for (const char* w : kPrimary) group.push_back({id++, QString::fromLatin1(w), QStringLiteral("义")});
        if (o.phrases)
            for (const char* w : kPhrases) group.push_back({id++, QString::fromLatin1(w), QStringLiteral("义")});
        std::vector<TileWord> shuffled;
        while (!group.empty()) {
            const size_t k = size_t(player_.below(int(group.size())));
            shuffled.push_back(group[k]);
            group.erase(group.begin() + std::ptrdiff_t(k));
        }
        study_.otherwise = shuffled;
        study_.startWith(shuffled);
        started_ = m_.start();
    }

    // Plays to the end (or a bound on turns); true when a word reads wrong at the end.
    bool play() {
        if (!started_) return false;
        for (int turn = 0; turn < 200 && m_.clockOn(); ++turn) playerTurn();
        return misspelt(m_.table());
    }

private:
    void playerTurn() {
        if (!m_.table().anyPlaced()) {
            // The player lays the first tile, or lets the computer lay it.
            if (player_.below(2))
                layHere(handTile());
            else
                timeOut();
            return runMove();
        }
        if ((options_.drags || options_.resizes) && player_.below(3) == 0) return timeOutDragging();
        while (!tryLay()) {
            if (m_.dealCount() >= kTileCount) {
                if (m_.passEnabled())
                    m_.pass();
                else
                    timeOut();
                return runMove();
            }
            m_.fetch();
        }
        runMove();
    }

    int handTile() {
        std::vector<int> hand;
        for (int i = 0; i < m_.dealCount(); ++i)
            if (m_.tile(i).status == 1 && !m_.tile(i).placed) hand.push_back(i);
        return hand.empty() ? -1 : hand[size_t(player_.below(int(hand.size())))];
    }

    void layHere(int t) {
        if (t < 0) return timeOut();
        m_.press(t, kLeft, {5, 5});
        m_.press(t, kChord, {5, 5});
        m_.release();
    }

    // The first laying of a tile in hand (from a random one on) that the table takes, crosswise on
    // a placed tile: a letter into the open blank, or its blank on a letter.
    bool tryLay() {
        const DominoTable& table = m_.table();
        const qv::dominoes::PlacedLetters letters(table);
        const int dealt = m_.dealCount();
        const int from = player_.below(dealt);
        for (int n = 0; n < dealt; ++n) {
            const int s = (from + n) % dealt;
            const Tile& S = table[s];
            if (S.status != 1 || S.placed) continue;
            for (int p = 0; p < dealt; ++p) {
                const Tile& P = table[p];
                if (!P.placed) continue;
                for (int k = 0; k < P.cells(); ++k)
                    for (int j = 0; j < S.cells(); ++j) {
                        const bool fills =
                            P.blankAt(k) && !S.blankAt(j) && qv::dominoes::SameChar(P.blankChar, S.words[j]);
                        const bool filled =
                            !P.blankAt(k) && S.blankAt(j) && qv::dominoes::SameChar(S.blankChar, P.words[k]);
                        if (!fills && !filled) continue;
                        const QPoint to = table.posOnto(!P.vert, j, p, k);
                        if (!letters.clear(S.cells(), !P.vert, to, p, k)) continue;
                        if (S.vert == P.vert) m_.press(s, kRight, {5, 5});
                        const QPoint by = to - m_.tile(s).pos;
                        m_.press(s, kLeft, {5, 5});
                        m_.move(QPoint(5, 5) + by);
                        m_.press(s, kChord, {5, 5});
                        m_.release();
                        return m_.tile(s).placed;
                    }
            }
        }
        return false;
    }

    void timeOut() {
        for (int i = 0; i < 60 && m_.turn() == Turn::Player && m_.clockOn(); ++i) m_.tick();
    }

    // The player holds a placed tile as its turn runs out and drags the table, or changes the cell
    // size, while the computer moves.
    void timeOutDragging() {
        int placed = -1;
        for (int i = 0; i < kTileCount && placed < 0; ++i)
            if (m_.tile(i).placed) placed = i;
        const bool drag = options_.drags && (!options_.resizes || player_.below(2));
        if (drag) m_.press(placed, kLeft, {5, 5});
        timeOut();
        int resizeAt = player_.below(12);
        for (int steps = 0; host_.pending && steps < 1000; ++steps) {
            host_.pending = false;
            if (drag) m_.move(QPoint(5 + player_.below(41) - 20, 5 + player_.below(41) - 20));
            if (!drag && resizeAt-- == 0) m_.setCellSize(20 + 5 * player_.below(7));
            m_.step();
        }
        if (drag) m_.release();
    }

    void runMove() {
        for (int steps = 0; host_.pending && steps < 1000; ++steps) {
            host_.pending = false;
            m_.step();
        }
    }

    Options options_;
    FakeHost host_;
    qvtest::FakeStudy study_;
    qv::ui::SeededRandom random_;
    qv::ui::SeededRandom player_;
    TileduelModel m_{host_, study_, random_};
    bool started_ = false;
};

}  // namespace sim

// The figures: games out of 300 that end with a word reading wrong.
TEST(Simulated, NoGameEndsWithAMisspeltWord) {
    const struct {
        const char* name;
        sim::Options options;
    } cases[] = {
        {"words, table dragged", {false, true, false}},
        {"words, cell size changed", {false, false, true}},
        {"phrase book", {true, false, false}},
        {"phrase book, table dragged or cell size changed", {true, true, true}},
    };
    for (const auto& c : cases) {
        int wrong = 0;
        for (unsigned seed = 1; seed <= 300; ++seed) wrong += sim::Game(seed, c.options).play();
        EXPECT_EQ(wrong, 0) << c.name << ": " << wrong << " of 300 games";
    }
}

}  // namespace
