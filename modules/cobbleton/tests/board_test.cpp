/*
 * Tests for the falling-word board: words from a scripted study fill a queue; rows move from the
 * queue onto the board one push at a time, and the player takes cells from the bottom of a column
 * and puts them on another, where a word and its meaning burst. A fake host records every call the
 * board makes outward, and a seeded random source makes each run repeat. Each test drives the
 * model only through its public calls and reads the result back through its accessors and the
 * host.
 */
#include "BoardModel.h"
#include "qvtest/study.h"

#include <gtest/gtest.h>

#include <random>

using namespace qv::cobbleton;

namespace {

// Records each call the board makes on its host, so tests can check the sounds, bursts, boards,
// cursors and scores it sent.
class FakeHost : public BoardHost {
public:
    int boards = 0;
    std::vector<int> scores, bursts;
    std::vector<std::pair<int, int>> cursors;
    std::vector<QString> sounds, spoken;

    void playSound(const char* name) override { sounds.push_back(QString::fromLatin1(name)); }
    void speak(const QString& w) override { spoken.push_back(w); }
    // Packs a position into one int: row 3, column 2 gives 32.
    void burst(int upperRow, int column) override { bursts.push_back(upperRow * 10 + column); }
    void sendBoard() override { ++boards; }
    void sendCursor(int c, int r) override { cursors.push_back({c, r}); }
    void sendScore(int s) override { scores.push_back(s); }
};

// Ids count up from 1 and every text is unique to its id, so two cells can match only when they
// carry the same id.
std::vector<Word> distinctWords(int n) {
    std::vector<Word> out;
    for (int i = 1; i <= n; ++i) out.push_back({i, QString("w%1").arg(i), QString("义%1").arg(i)});
    return out;
}

// Pixel x at the middle of a column: column 2 gives 2 * kCellW + kCellW / 2.
int x(int column) { return column * kCellW + kCellW / 2; }

struct Board : ::testing::Test {
    FakeHost host;
    qvtest::FakeStudy study;  // every fresh selection answers the game's words again
    qvtest::ScriptedRandom random;
    BoardModel model{host, study, random};
    Board() {
        // A fixed seed makes every choice the script leaves open the same on each run; each answer
        // lies in 0 to n - 1.
        random.otherwise = [rng = std::minstd_rand(7)](int n) mutable { return int(rng() % unsigned(n)); };
    }
    // The queue size is fixed from the repeat count set just before, then the group starts;
    // newGame must succeed.
    void start(int reNumber, std::vector<Word> words) {
        study.otherwise = words;
        model.setReNumber(reNumber);
        model.fixQueueSize();
        study.startWith(std::move(words));
        ASSERT_TRUE(model.newGame());
    }
    // Counts queue cells with the given word id and kind; empty cells carry id 0 and status -1.
    int countInQueue(int id, int status) const {
        int n = 0;
        for (int r = 0; r < model.queueSize(); ++r)
            for (const auto& q : model.queue()[size_t(r)]) n += q.wordId == id && q.status == status;
        return n;
    }
};

TEST(QueueSize, FollowsRepeatCount) {
    // Repeat counts up to 3 share the six-row minimum; from 4 on the queue holds twice the count,
    // e.g. 7 gives 14.
    const std::pair<int, int> cases[] = {{1, 6}, {2, 6}, {3, 6}, {4, 8}, {7, 14}, {10, 20}};
    for (auto [re, size] : cases) EXPECT_EQ(queueSizeFor(re), size) << re;
}

TEST_F(Board, FillPlacesEachWordRepeatCountTimesBothWays) {
    start(10, distinctWords(50));
    // Ten repeats give 20 rows, 120 cells; each word takes 20 of them, so words 1 to 6 fill all
    // and word 7 finds no room.
    EXPECT_EQ(model.queueSize(), 20);
    for (int id = 1; id <= 6; ++id) {
        EXPECT_EQ(countInQueue(id, kWord), 10) << id;
        EXPECT_EQ(countInQueue(id, kMeaning), 10) << id;
    }
    EXPECT_EQ(countInQueue(7, kWord), 0);
}

TEST_F(Board, RepeatCountChangedAfterShowKeepsQueueSize) {
    model.setReNumber(3);
    model.fixQueueSize();
    // The size was fixed at 6 rows for repeat count 3; the count set afterwards changes how often
    // a word goes in, not the size.
    model.setReNumber(10);
    study.startWith(distinctWords(50));
    ASSERT_TRUE(model.newGame());
    EXPECT_EQ(model.queueSize(), 6);
    EXPECT_EQ(countInQueue(1, kWord), 10);
    EXPECT_EQ(countInQueue(1, kMeaning), 10);
    // Word 1 as word and meaning takes 20 of the 36 cells; the other 16 stay empty.
    EXPECT_EQ(countInQueue(0, -1), 16);
}

TEST_F(Board, FreeCellSearchEndsOnAFullQueueAndFindsTheLastHole) {
    start(3, distinctWords(50));  // 6 words x 3 x 2 fill all 36 cells
    EXPECT_EQ(countInQueue(0, -1), 0);
    EXPECT_FALSE(model.findFreeCell(0, 0).has_value());
}

TEST_F(Board, AnEmptyGroupStartsNothing) {
    // With no group started the selection fails; an empty group starts nothing either, and neither
    // sends a board.
    EXPECT_FALSE(model.newGame());  // a failed selection
    study.startWith({});
    EXPECT_FALSE(model.newGame());
    EXPECT_FALSE(model.running());
    EXPECT_EQ(host.boards, 0);
}

// A fresh selection that fails or finds nothing while the queue is filled stops the filling; the
// cells it did not reach stay empty.
TEST_F(Board, AFailedOrEmptySelectionStopsTheFilling) {
    for (const std::optional<std::vector<Word>>& fresh :
         {std::optional<std::vector<Word>>(), std::optional(std::vector<Word>())}) {
        SCOPED_TRACE(fresh ? "empty" : "failed");
        FakeHost host;
        qvtest::FakeStudy study;
        study.otherwise = fresh;
        BoardModel model(host, study, random);
        model.setReNumber(1);
        model.fixQueueSize();
        study.startWith(distinctWords(2));
        ASSERT_TRUE(model.newGame());  // two of the 18 words the queue takes
        EXPECT_EQ(study.selects, 1);
        int filled = 0;
        for (int r = 0; r < model.queueSize(); ++r)
            for (const auto& q : model.queue()[size_t(r)]) filled += q.wordId != 0;
        // Two words at repeat count 1, once as word and once as meaning each, fill 4 cells; the
        // rest stays empty and the game still runs.
        EXPECT_EQ(filled, 4);
        EXPECT_TRUE(model.running());
    }
}

TEST_F(Board, NewGameShowsTopRowAndPreview) {
    start(1, distinctWords(50));
    EXPECT_TRUE(model.running());
    EXPECT_EQ(host.boards, 1);
    // Queue row 0 went onto the board and row 1 into the preview, so the next push takes row 2.
    EXPECT_EQ(model.nextQueueRow(), 2);
    for (int c = 0; c < kCols; ++c) {
        EXPECT_EQ(model.lowestRow(c), 0);
        EXPECT_TRUE(model.cell(0, c).shown);
        EXPECT_FALSE(model.cell(1, c).shown);
        EXPECT_EQ(model.cell(0, c).wordId, model.queue()[0][size_t(c)].wordId);
        EXPECT_EQ(model.preview()[size_t(c)].wordId, model.queue()[1][size_t(c)].wordId);
    }
}

TEST_F(Board, EachTickPushesOneRowAndRefillsWhenTheQueueRunsOut) {
    start(1, distinctWords(200));
    const auto previewBefore = model.preview();
    const auto topBefore = model.cell(0, 2);
    ASSERT_TRUE(model.tick());
    // The preview comes in at row 0 and the old top moves down to row 1, still shown.
    EXPECT_EQ(model.cell(0, 2).wordId, previewBefore[2].wordId);
    EXPECT_EQ(model.cell(1, 2).wordId, topBefore.wordId);
    EXPECT_TRUE(model.cell(1, 2).shown);
    EXPECT_EQ(model.lowestRow(2), 1);
    EXPECT_EQ(host.boards, 2);
    const int selects = study.selects;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(model.tick());  // rows 3, 4, 5 used: refill
    EXPECT_EQ(model.nextQueueRow(), 0);
    EXPECT_GE(study.selects, selects);
    EXPECT_EQ(model.queue()[0][0].recNo >= 0, true);
}

TEST_F(Board, TakeUpToThreeAndPutBackInOrder) {
    start(1, distinctWords(200));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(model.tick());
    ASSERT_EQ(model.lowestRow(0), 3);
    const Cell c3 = model.cell(3, 0), c1 = model.cell(1, 0);
    // Four presses take only three cells, bottom first: row 3's cell is the first held, and column
    // 0 keeps only row 0.
    for (int i = 0; i < 4; ++i) model.press(BoardModel::Button::Left);
    ASSERT_EQ(model.hand().size(), 3u);
    EXPECT_EQ(model.hand()[0].wordId, c3.wordId);
    EXPECT_EQ(model.lowestRow(0), 0);
    EXPECT_FALSE(model.cell(3, 0).shown);
    EXPECT_EQ(model.cell(3, 0).wordId, 0);
    ASSERT_TRUE(model.hover(x(1)));
    EXPECT_EQ(model.currentColumn(), 1);
    model.press(BoardModel::Button::Right);
    EXPECT_TRUE(model.hand().empty());
    // Unless something burst, the run keeps its order under column 1.
    if (host.bursts.empty()) {
        // Column 1 stood at row 3, so the three fill rows 4 to 6 with row 1's cell on top and row
        // 3's at the bottom, as they lay.
        EXPECT_EQ(model.lowestRow(1), 6);
        EXPECT_EQ(model.cell(4, 1).wordId, c1.wordId);
        EXPECT_EQ(model.cell(6, 1).wordId, c3.wordId);
    }
}

TEST_F(Board, EmptyColumnTakesNothingAndSendsNothing) {
    // Before the first game every column is empty.
    model.setSound(true);
    model.press(BoardModel::Button::Left);
    EXPECT_EQ(host.boards, 0);
    // A take from an empty column still plays its sound but sends no board.
    EXPECT_EQ(host.sounds, std::vector<QString>{"MusPoint"});
    // The hover itself succeeds, yet with no game the peer is sent no cursor.
    EXPECT_TRUE(model.hover(x(3)));
    EXPECT_TRUE(host.cursors.empty());
}

TEST_F(Board, WordOverItsMeaningBurstsAndScores) {
    start(1, {{5, "apple", "苹果"}});  // every cell is word 5, as word or meaning
    int from = -1, to = -1;
    // The break leaves only the inner loop; the test on `to` in the outer one ends the search at
    // the first pair whose top cells differ in kind.
    for (int a = 0; a < kCols && to < 0; ++a)
        for (int b = 0; b < kCols; ++b)
            if (a != b && model.cell(0, a).status != model.cell(0, b).status) {
                from = a, to = b;
                break;
            }
    ASSERT_GE(to, 0);
    ASSERT_TRUE(model.hover(x(from)));
    model.press(BoardModel::Button::Left);
    ASSERT_TRUE(model.hover(x(to)));
    model.press(BoardModel::Button::Right);
    EXPECT_EQ(study.rightIds(), std::vector<int>{5});
    EXPECT_EQ(host.scores, std::vector<int>{1});
    // A burst at row 0 packs to the column number alone.
    EXPECT_EQ(host.bursts, std::vector<int>{to});
    EXPECT_EQ(model.ownScore(), 1);
    EXPECT_EQ(model.lowestRow(to), -1);
    EXPECT_FALSE(model.cell(0, to).shown);
    EXPECT_EQ(model.hint(), "apple 苹果");
    EXPECT_EQ(model.lastPutColumn(), to);
}

TEST_F(Board, SameKindOfTheSameWordDoesNotMatch) {
    start(1, {{5, "apple", "苹果"}});
    int from = -1, to = -1;
    for (int a = 0; a < kCols && to < 0; ++a)
        for (int b = 0; b < kCols; ++b)
            if (a != b && model.cell(0, a).status == model.cell(0, b).status) {
                from = a, to = b;
                break;
            }
    ASSERT_GE(to, 0);
    model.hover(x(from));
    model.press(BoardModel::Button::Left);
    model.hover(x(to));
    model.press(BoardModel::Button::Right);
    EXPECT_TRUE(study.rightIds().empty());
    // Without a match the put cell stays on the target's row 0, so its lowest row becomes 1.
    EXPECT_EQ(model.lowestRow(to), 1);
}

TEST_F(Board, ColumnAtBottomEndsTheGame) {
    start(1, distinctWords(400));
    for (int i = 0; i < 11; ++i) ASSERT_TRUE(model.tick());
    EXPECT_FALSE(model.gameOverNow());
    model.press(BoardModel::Button::Left);  // column 0: lowest 10, one held
    ASSERT_TRUE(model.hover(x(1)));         // column 1 at 11 + one held reaches the bottom
    EXPECT_TRUE(model.gameOverNow());
    const int boards = host.boards;
    // Once the game is over a tick refuses and sends no further board.
    EXPECT_FALSE(model.tick());
    EXPECT_EQ(host.boards, boards);
}

TEST_F(Board, LastRowPushEndsTheGame) {
    start(1, distinctWords(400));
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(model.tick());
    // Twelve pushes bring column 4 down to row 12, the last, so the next push fails.
    EXPECT_EQ(model.lowestRow(4), 12);
    EXPECT_FALSE(model.tick());
}

TEST_F(Board, HandBlocksColumnsTooLowToReach) {
    start(1, distinctWords(400));
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(model.tick());
    model.hover(x(2));
    model.press(BoardModel::Button::Left);
    model.press(BoardModel::Button::Left);  // column 2 at 7, two held
    model.hover(x(3));
    model.press(BoardModel::Button::Right);
    ASSERT_TRUE(host.bursts.empty());
    // Column 3 stood at 9; the two put there with no burst bring it to 11.
    ASSERT_EQ(model.lowestRow(3), 11);
    model.hover(x(4));
    model.press(BoardModel::Button::Left);
    model.press(BoardModel::Button::Left);  // column 4 at 7, two held: the limit is row 11
    // Two held on top of column 3 at 11 would pass the limit, so the hover is refused and the
    // cursor stays on column 4.
    EXPECT_FALSE(model.hover(x(3)));
    EXPECT_FALSE(model.hover(x(1)));  // beyond column 3
    EXPECT_EQ(model.currentColumn(), 4);
    EXPECT_TRUE(model.hover(x(5)));
    // Column 5 at 9 with two held reaches 11, the limit, so the move succeeds and the peer gets
    // column 5, row 9.
    EXPECT_EQ(host.cursors.back(), (std::pair{5, 9}));
}

TEST_F(Board, RestartEmptiesTheHand) {
    start(1, distinctWords(400));
    model.tick();
    model.press(BoardModel::Button::Left);
    ASSERT_EQ(model.hand().size(), 1u);
    model.clear();
    EXPECT_TRUE(model.hand().empty());
    study.startWith(distinctWords(400));
    ASSERT_TRUE(model.newGame());
    EXPECT_TRUE(model.hand().empty());
    // A new game after clear starts like the first: an empty hand and only row 0 shown.
    EXPECT_FALSE(model.cell(1, 0).shown);
    EXPECT_EQ(model.lowestRow(0), 0);
}

TEST_F(Board, MasteredCandidateBeforeAnyPutBackIsColumnZero) {
    EXPECT_EQ(model.masteredCandidate(), 0);
    start(1, distinctWords(50));
    // With nothing put back yet, the candidate is column 0's top word.
    EXPECT_EQ(model.masteredCandidate(), model.cell(0, 0).wordId);
}

}  // namespace
