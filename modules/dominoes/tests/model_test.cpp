// The solo game driven by a fake host: deals, drawing, laying by the chord, answers, the end of
// the deal, and the cell-size option.
#include "DominoesModel.h"
#include "qvtest/study.h"

#include <gtest/gtest.h>

using namespace qv::dominoes;

namespace {

struct FakeHost : DominoesHost {
    std::vector<QString> spoken;
    std::vector<QString> boxes;

    void speak(const QString& w) override { spoken.push_back(w); }
    void showEmptyGroup() override { boxes.push_back(QStringLiteral("empty")); }
    void informAllDealt() override { boxes.push_back(QStringLiteral("牌已摸完！")); }
    void gameOver() override { boxes.push_back(QStringLiteral("是否继续新游戏？")); }
};

std::vector<TileWord> words(std::initializer_list<const char*> list, int firstId = 1) {
    std::vector<TileWord> out;
    for (const char* w : list) out.push_back({firstId++, QString::fromLatin1(w), QStringLiteral("义")});
    return out;
}

constexpr tile::ShiftState kLeft = tile::ssLeft;
constexpr tile::ShiftState kRight = tile::ssRight;
constexpr tile::ShiftState kChord = tile::ssLeft | tile::ssRight;

struct Game : ::testing::Test {
    FakeHost host;
    qvtest::FakeStudy study;        // its queued groups, then the group again
    qvtest::ScriptedRandom random;  // every blank on the word's first character
    DominoesModel m{host, study, random};
    std::vector<TileWord> group;

    void SetUp() override {
        group = words({"cat", "hat", "tea"});
        m.setTableSize({900, 700});
    }
    bool start() {
        study.otherwise = group;
        study.startWith(group);
        return m.start();
    }
    // Drags tile t so its top-left lands on `to`, then releases; the grabbed point is (5, 5).
    void dragTo(int t, QPoint to) {
        m.press(t, kLeft, {5, 5});
        m.move(QPoint(5, 5) + to - m.tile(t).pos);
        m.release();
    }
    void lay(int t) {
        m.press(t, kLeft, {5, 5});
        m.press(t, kChord, {5, 5});
        m.release();
    }
};

TEST_F(Game, StartDealsSixTilesStackedUpFromTheBottom) {
    EXPECT_TRUE(m.hintText().isEmpty());
    ASSERT_TRUE(start());
    EXPECT_EQ(m.dealCount(), 6);
    EXPECT_EQ(m.handCount(), 6);
    EXPECT_EQ(m.hintText(), "剩余牌数：19");
    for (int i = 0; i < kTileCount; ++i) {
        const Tile& t = m.tile(i);
        EXPECT_EQ(t.shown, i < 6) << i;
        EXPECT_FALSE(t.placed);
        EXPECT_FALSE(t.vert);
        // A group of 3 words gives 25 tiles that repeat them.
        EXPECT_EQ(t.wordId, i % 3 + 1);
        if (i < 6) {
            EXPECT_EQ(t.pos, QPoint(300, 700 - 35 * (i + 1)));
            EXPECT_EQ(t.status, 1);
            EXPECT_TRUE(t.faceUp);
        }
    }
    EXPECT_EQ(m.tile(0).words, " at");
    EXPECT_EQ(m.tile(0).blankChar, u'c');
}

TEST_F(Game, AnEmptyReselectionFailsTheDealAndKeepsTheGame) {
    ASSERT_TRUE(start());
    m.fetch();
    m.fetch();
    const Tile before = m.tile(0);
    study.groups = {std::vector<TileWord>{}};
    EXPECT_FALSE(start());
    EXPECT_EQ(host.boxes, std::vector<QString>{"empty"});
    EXPECT_EQ(m.dealCount(), 8);
    EXPECT_EQ(m.handCount(), 8);
    EXPECT_EQ(m.hintText(), "剩余牌数：17");
    EXPECT_EQ(m.tile(0).source, before.source);
    EXPECT_TRUE(m.tile(7).shown);
}

TEST_F(Game, AFailedReselectionStillDealsWhatWasFilled) {
    study.groups = {std::nullopt};
    ASSERT_TRUE(start());
    EXPECT_EQ(m.dealCount(), 6);
    EXPECT_EQ(m.tile(2).source, "tea");
    EXPECT_TRUE(m.tile(3).source.isEmpty());  // never filled
}

TEST_F(Game, TheFirstTileLiesWhereItIsAndRecordsNothing) {
    ASSERT_TRUE(start());
    dragTo(0, {400, 300});
    lay(0);
    EXPECT_TRUE(m.tile(0).placed);
    EXPECT_EQ(m.tile(0).pos, QPoint(400, 300));
    EXPECT_EQ(m.tile(0).look, Look::Placed);
    EXPECT_TRUE(m.firstPlaced());
    EXPECT_EQ(m.handCount(), 5);
    EXPECT_TRUE(study.rightIds().empty());
}

TEST_F(Game, EachFilledBlankRecordsOneRightAnswerForTheCompletedWord) {
    group = words({"cat", "hat", "tea", "ice"});
    ASSERT_TRUE(start());
    // Tile 0 " at" (blank 'c'), a row at (400, 300): cells at x 402, 434, 466.
    dragTo(0, {400, 300});
    lay(0);
    // Tile 2 " ea" (blank 't'), turned into a column: its blank cell lies on tile 0's 't' and is
    // filled from it.
    m.press(2, kRight, {5, 5});
    m.release();
    ASSERT_TRUE(m.tile(2).vert);
    dragTo(2, QPoint(466, 302) - QPoint(2, 3) + QPoint(4, -6));  // a few pixels off
    lay(2);
    ASSERT_TRUE(m.tile(2).placed);
    EXPECT_EQ(m.cellSize(), 30);
    EXPECT_EQ(m.table().cellPos(2, 0), m.table().cellPos(0, 2));
    EXPECT_EQ(m.tile(2).words, "tea");
    EXPECT_EQ(study.rightIds(), std::vector<int>{3});
    EXPECT_EQ(m.handCount(), 4);
    // A tile that crosses nothing stays where it lies, in the hand.
    dragTo(1, {100, 100});
    lay(1);
    EXPECT_FALSE(m.tile(1).placed);
    EXPECT_EQ(m.tile(1).pos, QPoint(100, 100));
    EXPECT_EQ(study.rightIds().size(), 1u);
    // Tile 3 " ce" (blank 'i'), a column whose 'c' (cell 1) fills tile 0's blank: the answer is
    // for tile 0's word, and tile 3's own blank stays open.
    m.press(3, kRight, {5, 5});
    m.release();
    dragTo(3, m.table().cellPos(0, 0) - QPoint(2, 3 + 32) + QPoint(-3, 5));
    lay(3);
    ASSERT_TRUE(m.tile(3).placed);
    EXPECT_EQ(m.table().cellPos(3, 1), m.table().cellPos(0, 0));
    EXPECT_EQ(m.tile(0).words, "cat");
    EXPECT_EQ(m.tile(0).id, 0);
    EXPECT_EQ(m.tile(3).words, " ce");
    EXPECT_EQ(m.tile(3).id, 1);
    EXPECT_EQ(study.rightIds(), (std::vector<int>{3, 1}));
    EXPECT_EQ(m.handCount(), 3);
}

TEST_F(Game, DrawingPastTwentyFiveSaysSoAndTheLastLayingEndsTheGame) {
    group = words({"aa"});  // every tile " a" with its blank 'a': each fills the open blank
    ASSERT_TRUE(start());
    // A chain of rows: each new tile's 'a' (cell 1) on the open blank (cell 0) of the one before.
    auto layChain = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            dragTo(i, i == 0 ? QPoint(700, 100) : m.tile(i - 1).pos + QPoint(-32, 0));
            lay(i);
            ASSERT_TRUE(m.tile(i).placed) << i;
        }
    };
    // An empty hand with tiles still to draw is no game over.
    layChain(0, 6);
    EXPECT_EQ(m.handCount(), 0);
    EXPECT_TRUE(host.boxes.empty());

    for (int i = 6; i < kTileCount; ++i) m.fetch();
    EXPECT_EQ(m.dealCount(), 25);
    EXPECT_EQ(m.hintText(), "剩余牌数：0");
    EXPECT_EQ(m.tile(24).pos, QPoint(300, 700 - 30));
    EXPECT_TRUE(host.boxes.empty());
    m.fetch();
    EXPECT_EQ(host.boxes, std::vector<QString>{"牌已摸完！"});

    // With all 25 dealt, only the laying that empties the hand asks.
    layChain(6, kTileCount - 1);
    EXPECT_EQ(m.handCount(), 1);
    EXPECT_EQ(host.boxes, std::vector<QString>{"牌已摸完！"});
    layChain(kTileCount - 1, kTileCount);
    EXPECT_EQ(study.rightIds().size(), 24u);
    EXPECT_EQ(m.handCount(), 0);
    EXPECT_EQ(host.boxes, (std::vector<QString>{"牌已摸完！", "是否继续新游戏？"}));
}

TEST_F(Game, PressesFollowTheChordProtocol) {
    ASSERT_TRUE(start());
    // Right on a tile in the hand turns it about its centre.
    const QPoint at = m.tile(1).pos;
    m.press(1, kRight, {3, 3});
    EXPECT_TRUE(m.tile(1).vert);
    EXPECT_EQ(m.tile(1).pos, at + QPoint(99 / 2 - 35 / 2, 35 / 2 - 99 / 2));  // 99 by 35 turns to 35 by 99
    EXPECT_TRUE(host.spoken.empty());
    m.release();
    // Left: spoken, pressed colour, dragging by the pointer's offset from the grab.
    m.press(0, kLeft, {10, 10});
    EXPECT_EQ(host.spoken, std::vector<QString>{"cat"});
    EXPECT_EQ(m.tile(0).look, Look::Pressed);
    EXPECT_EQ(m.drag(), TileProtocol::Drag::Tile);
    const QPoint p0 = m.tile(0).pos;
    EXPECT_FALSE(m.move({10, 10}));  // the pointer has not left the grabbed point
    EXPECT_TRUE(m.move({15, 8}));
    EXPECT_EQ(m.tile(0).pos, p0 + QPoint(5, -2));
    m.release();
    EXPECT_EQ(m.drag(), TileProtocol::Drag::None);
    EXPECT_EQ(m.tile(0).look, Look::Table);
    // With Ctrl, or as the second press of a double-click: only selected and brought to the front.
    for (tile::ShiftState s : {kLeft | tile::ssCtrl, kLeft | tile::ssDouble}) {
        const unsigned z = m.tile(3).z;
        m.press(3, s, {1, 1});
        EXPECT_EQ(m.selected(), 3);
        EXPECT_GT(m.tile(3).z, z);
        EXPECT_EQ(m.drag(), TileProtocol::Drag::None);
        EXPECT_EQ(m.tile(3).look, Look::Table);
        m.release();
    }
    EXPECT_EQ(host.spoken.size(), 1u);
    // Presses off the 25 tiles are ignored.
    for (int t : {-1, kTileCount}) {
        m.press(t, kLeft, {1, 1});
        EXPECT_EQ(m.selected(), 3) << t;
        m.release();
    }
}

TEST_F(Game, APlacedTileOnlyPansTheTableAndNeverTurns) {
    ASSERT_TRUE(start());
    dragTo(0, {400, 300});
    lay(0);
    m.press(0, kRight, {2, 2});
    EXPECT_FALSE(m.tile(0).vert);
    EXPECT_EQ(m.selected(), 0);
    m.release();
    const QPoint hand = m.tile(1).pos;
    m.press(0, kLeft, {2, 2});
    EXPECT_EQ(m.tile(0).look, Look::Pressed);
    EXPECT_EQ(m.drag(), TileProtocol::Drag::Table);
    m.move({12, -8});
    EXPECT_EQ(m.tile(0).pos, QPoint(410, 290));
    EXPECT_EQ(m.tile(1).pos, hand);  // tiles in the hand stay
    m.release();
    EXPECT_EQ(m.tile(0).look, Look::Placed);
    // The chord on a placed tile lays nothing more.
    m.press(0, kChord, {2, 2});
    EXPECT_EQ(m.handCount(), 5);
    m.release();
    // Only the left button pans.
    m.press(0, kRight, {2, 2});
    EXPECT_EQ(m.drag(), TileProtocol::Drag::None);
    m.move({30, 30});
    EXPECT_EQ(m.tile(0).pos, QPoint(410, 290));
    m.release();
}

TEST_F(Game, MasteryAsksAboutTheLastPressedTile) {
    EXPECT_EQ(m.selectedWordId(), 0);
    ASSERT_TRUE(start());
    EXPECT_EQ(m.selectedWordId(), 0);
    m.press(4, tile::ssRight, {1, 1});
    EXPECT_EQ(m.selectedWordId(), 2);
}

// A new cell size anchors on a placed tile (never on tile 0 whatever its state) and keeps every
// offset whole in cells, so placed tiles keep their crossings.
TEST_F(Game, ANewCellSizeKeepsPlacedTilesOnTheirCrossings) {
    group = words({"aa"});
    // The first tile down (tile 1, or tile 0) is centred; the other of the two stays in the hand.
    // Tile 2, a column, fills the first tile's blank from above (its 'a' is cell 1); tile 3, a row,
    // fills tile 2's blank (cell 0) from the left.
    for (int first : {1, 0}) {
        SCOPED_TRACE(first);
        const int inHand = 1 - first;
        ASSERT_TRUE(start());
        m.setCellSize(30);
        dragTo(first, {500, 400});
        lay(first);
        m.press(2, kRight, {1, 1});
        m.release();
        dragTo(2, m.table().cellPos(first, 0) - QPoint(2, 3 + 32));
        lay(2);
        ASSERT_TRUE(m.tile(2).placed);
        dragTo(3, m.table().cellPos(2, 0) - QPoint(2 + 32, 2));
        lay(3);
        ASSERT_TRUE(m.tile(3).placed);
        const QPoint hand = m.tile(inHand).pos;

        for (int cell : {45, 20, 35, 30}) {
            SCOPED_TRACE(cell);
            m.setCellSize(cell);
            EXPECT_EQ(m.cellSize(), cell);
            EXPECT_EQ(m.table().cellPos(2, 1), m.table().cellPos(first, 0));
            EXPECT_EQ(m.table().cellPos(3, 1), m.table().cellPos(2, 0));
            const QSize s = m.table().tileSize(first);
            EXPECT_EQ(m.tile(first).pos, QPoint((900 - s.width()) / 2, (700 - s.height()) / 2));
            EXPECT_EQ(m.tile(inHand).pos, hand);
        }
        m.renew();
    }
}

TEST_F(Game, RenewHidesTheTilesAndTheNextStartDealsAgain) {
    ASSERT_TRUE(start());
    dragTo(0, {400, 300});
    lay(0);
    m.renew();
    for (const Tile& t : m.table().tiles()) {
        EXPECT_FALSE(t.shown);
        EXPECT_EQ(t.pos.y(), 0);
    }
    ASSERT_TRUE(start());
    EXPECT_FALSE(m.firstPlaced());
    EXPECT_FALSE(m.tile(0).placed);
    EXPECT_EQ(m.tile(0).look, Look::Table);
    EXPECT_EQ(m.handCount(), 6);
}

}  // namespace
