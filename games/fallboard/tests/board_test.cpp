#include "FallBoard.h"
#include "qvtest/study.h"

#include <gtest/gtest.h>

using qv::fallboard::BoardHost;
using qv::fallboard::BoardRules;
using qv::fallboard::BoardWord;
using qv::fallboard::FallBoard;
using qv::fallboard::Picture;
using qv::fallboard::RowCount;
using qv::fallboard::slotTop;
using qv::fallboard::VisibleRows;
using Tick = FallBoard::Tick;
using Phase = FallBoard::Phase;

namespace {

using Answer = qvtest::FakeStudy::Answer;

class FakeHost : public BoardHost {
public:
    std::vector<QString> spoken;
    int emptyBoxes = 0;

    int wordFontSize(const QString& word) override { return word.size() > 8 ? 12 : 14; }
    void speak(const QString& w) override { spoken.push_back(w); }
    void showEmptyGroup() override { ++emptyBoxes; }
};

// Words w<id> / m<id> with ids from `first` on.
std::vector<BoardWord> words(int count, int first = 1) {
    std::vector<BoardWord> out;
    for (int id = first; id < first + count; ++id)
        out.push_back({id, QStringLiteral("w%1").arg(id), QStringLiteral("m%1").arg(id)});
    return out;
}

struct Board : ::testing::Test {
    FakeHost host;
    qvtest::FakeStudy study;  // a failed selection once its groups have run out
    qvtest::ScriptedRandom random;
    FallBoard board{host, study, {}, random};

    void startRunning(std::vector<BoardWord> group = words(40)) {
        study.startWith(std::move(group));
        ASSERT_TRUE(board.start());
        finishTurn();
    }
    void finishTurn() {
        for (int i = 0; i < 100 && board.turning(); ++i) board.turnTick();
        ASSERT_EQ(board.phase(), Phase::Running);
    }
    // Fall steps until the falling word lands; the number of steps taken.
    int land() {
        for (int i = 1; i <= 200; ++i)
            if (board.fallTick() == Tick::Landed) return i;
        ADD_FAILURE() << "no landing";
        return -1;
    }
    void landWords(int n) {
        for (int i = 0; i < n; ++i) land();
    }
    // The shown meaning row of a word, -1 when it is not shown.
    int rowOf(int wordId) const {
        for (int r = 0; r < VisibleRows; ++r)
            if (board.meaningLabel(r).wordId == wordId) return r;
        return -1;
    }
    void burstToEnd() {
        for (int i = 0; i < 10 && board.bursting(); ++i) board.burstTick();
        ASSERT_FALSE(board.bursting());
    }
    // Pairs the word in `slot` with its meaning and lets the burst and the close-up run.
    void match(int slot) {
        board.clickWord(slot);
        const int row = rowOf(board.slot(slot).wordId);
        ASSERT_GE(row, 0);
        board.clickMeaning(row);
        ASSERT_TRUE(board.bursting());
        burstToEnd();
    }
};

TEST(CellNames, CarryRowAndColumnInTwoDigitsEach) {
    EXPECT_EQ(qv::fallboard::cellName(QStringLiteral("ViewL"), 5, 1), "ViewL0501");
    EXPECT_EQ(qv::fallboard::cellName(QStringLiteral("BackR"), 12, 0), "BackR1200");
    auto ref = qv::fallboard::parseCellName(QStringLiteral("ViewL1201"));
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->index, 12);
    EXPECT_EQ(ref->column, 1);
    EXPECT_FALSE(qv::fallboard::parseCellName(QStringLiteral("ViewL1301")));
    EXPECT_FALSE(qv::fallboard::parseCellName(QStringLiteral("ViewL05")));
}

TEST(Geometry, RowsAndSlotsSitWhereTheBoardSays) {
    EXPECT_EQ(qv::fallboard::meaningTop(0), 575);
    EXPECT_EQ(qv::fallboard::meaningTop(9), 35);
    EXPECT_EQ(qv::fallboard::meaningTop(12), -145);
    EXPECT_EQ(slotTop(0), 600);
    EXPECT_EQ(slotTop(12), 0);
}

TEST_F(Board, StartFillsThirteenRowsAndTurnsTheCardsFor22TicksBeforeTheFirstWordFalls) {
    board.locate(30, 10);
    study.startWith(words(20));
    ASSERT_TRUE(board.start());
    EXPECT_EQ(board.phase(), Phase::Turning);
    for (int r = 0; r < RowCount; ++r) {
        EXPECT_EQ(board.meaningLabel(r).text, QStringLiteral("m%1").arg(r + 1));
        EXPECT_EQ(board.wordRecord(r).Text, QStringLiteral("w%1").arg(r + 1));
        EXPECT_EQ(board.wordRecord(r).RecNo, r + 1);
        EXPECT_EQ(board.wordRecord(r).X, 10);
        EXPECT_EQ(board.meaningRecord(r).X, 30);
    }
    EXPECT_EQ(board.meaningPicture(0), Picture::CardBack);
    EXPECT_FALSE(board.fallRuns());
    int ticks = 0;
    while (!board.turnTick()) ASSERT_LT(++ticks, 100);
    EXPECT_EQ(ticks + 1, 22);
    EXPECT_TRUE(board.fallRuns());
    EXPECT_TRUE(board.slotShown(0));
    EXPECT_EQ(board.slotPicture(0), Picture::Selected);
    EXPECT_EQ(board.meaningPicture(3), Picture::MeaningIdle);
    EXPECT_EQ(host.spoken.size(), 1u);
}

TEST_F(Board, FirstWordLandsAfter120StepsAndTwelveLandedWordsEndTheGameAtTheNextTick) {
    startRunning();
    EXPECT_EQ(land(), 120);  // 600 / 5: 24 s at the default interval of 200 ms
    EXPECT_EQ(board.fallSlot(), 1);
    landWords(10);
    EXPECT_EQ(board.fallSlot(), 11);
    land();  // the twelfth word lands in slot 11; a word is put into slot 12, whose landing top is 0
    EXPECT_EQ(board.fallSlot(), 12);
    EXPECT_TRUE(board.slotShown(12));
    EXPECT_EQ(board.fallTick(), Tick::Full);
    EXPECT_EQ(board.phase(), Phase::Over);
    EXPECT_FALSE(board.fallRuns());
    EXPECT_EQ(board.fallTick(), Tick::Idle);
}

TEST_F(Board, MatchingTheFallingWordGivesTheSameSlotANewWordAtTheTop) {
    startRunning();
    landWords(2);
    for (int i = 0; i < 20; ++i) board.fallTick();
    const int before = board.slot(2).wordId;
    const int pairs = int(study.answers.size());
    match(2);
    EXPECT_EQ(study.answers.at(size_t(pairs)), (Answer{before, true}));
    EXPECT_EQ(board.fallSlot(), 2);
    EXPECT_NE(board.slot(2).wordId, before);
    EXPECT_EQ(board.slot(2).top, 0);
    EXPECT_EQ(board.selWord(), 2);
    EXPECT_EQ(board.selMeaning(), -1);
}

TEST_F(Board, MatchingALandedWordLowersTheStackAndTheFallingWordKeepsItsHeight) {
    startRunning();
    landWords(3);
    for (int i = 0; i < 30; ++i) board.fallTick();
    const int fallingId = board.slot(3).wordId;
    const int height = board.slot(3).top;
    const int above = board.slot(2).wordId;
    match(1);
    EXPECT_EQ(board.fallSlot(), 2);
    EXPECT_EQ(board.slot(2).wordId, fallingId);
    EXPECT_EQ(board.slot(2).top, height);
    EXPECT_EQ(board.slot(1).wordId, above);
    EXPECT_FALSE(board.slotShown(3));
    // It now lands one slot lower.
    EXPECT_EQ(land(), (slotTop(2) - height) / 5);
}

struct SelectionCase {
    int matched;   // slot matched, with four words landed and the fifth falling
    int selected;  // the selected slot afterwards
};

class SelectionAfterMatch : public Board, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionAfterMatch, FollowsTheRules) {
    startRunning();
    landWords(4);
    match(GetParam().matched);
    EXPECT_EQ(board.fallSlot(), 3);
    EXPECT_EQ(board.selWord(), GetParam().selected);
    EXPECT_EQ(board.slotPicture(GetParam().selected), Picture::Selected);
}

INSTANTIATE_TEST_SUITE_P(Slots, SelectionAfterMatch,
                         ::testing::Values(SelectionCase{3, 3},    // the highest landed: the falling word
                                           SelectionCase{2, 3},    // the second highest: the falling word
                                           SelectionCase{1, 1}));  // lower: the same slot, the word above

TEST_F(Board, SelectedFallingWordHandsItsSelectionOnWhenItLands) {
    startRunning();
    EXPECT_EQ(board.selWord(), 0);
    land();
    EXPECT_EQ(board.selWord(), 1);
    board.clickWord(0);
    land();
    EXPECT_EQ(board.selWord(), 0);
}

TEST_F(Board, AWrongPairIsRecordedAgainstTheMeaningAndEveryFurtherClickJudgesAgain) {
    startRunning();
    const int fallingId = board.slot(0).wordId;
    const int other = rowOf(fallingId) == 0 ? 1 : 0;
    const int otherId = board.meaningLabel(other).wordId;
    board.clickMeaning(other);
    EXPECT_EQ(study.answers, (std::vector<Answer>{{otherId, false}}));
    EXPECT_EQ(board.selMeaning(), other);
    const int third = rowOf(fallingId) == 2 ? 3 : 2;
    board.clickMeaning(third);
    EXPECT_EQ(study.answers.back(), (Answer{board.meaningLabel(third).wordId, false}));
    board.clickMeaning(rowOf(fallingId));
    EXPECT_EQ(study.answers.back(), (Answer{fallingId, true}));
    EXPECT_EQ(study.answers.size(), 3u);
}

TEST_F(Board, FromSlotTenTheFallingWordsMeaningIsStillInTheUnseenQueue) {
    startRunning();
    landWords(10);
    ASSERT_EQ(board.fallSlot(), 10);
    EXPECT_EQ(board.slot(10).wordId, board.wordRecord(10).WordId);
    EXPECT_EQ(rowOf(board.slot(10).wordId), -1);
    EXPECT_FALSE(board.meaningShown(10));
    // A match below brings the queue down: row 10's meaning moves into row 9.
    const int queued = board.slot(10).wordId;
    match(0);
    EXPECT_EQ(board.fallSlot(), 9);
    EXPECT_EQ(board.slot(9).wordId, queued);
    EXPECT_EQ(rowOf(queued), 9);
}

TEST_F(Board, AShortGroupRefillsFromFreshSelectionsAndSkipStopsAtTheEndOfEachList) {
    // Five words for thirteen rows: the board asks for a fresh list whenever one runs out. The
    // second fresh list only repeats the board: the skip stops at its last record, which is used.
    study.groups = {words(5, 6), words(5, 1), words(5, 11)};
    study.startWith(words(5));
    ASSERT_TRUE(board.start());
    EXPECT_EQ(study.selects, 3);
    const int expected[RowCount] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 5, 11, 12};
    for (int r = 0; r < RowCount; ++r) EXPECT_EQ(board.meaningLabel(r).wordId, expected[r]) << r;
}

// A failed selection has said why itself; an empty one is told with the empty-list box.
TEST(Selection, ASelectionThatFailsOrFindsNothingDuringTheFillingLeavesTheGameUnstarted) {
    for (const std::optional<std::vector<BoardWord>>& fresh :
         {std::optional<std::vector<BoardWord>>(), std::optional(std::vector<BoardWord>())}) {
        SCOPED_TRACE(fresh ? "empty" : "failed");
        FakeHost host;
        qvtest::FakeStudy study;
        study.otherwise = fresh;
        qvtest::ScriptedRandom random;
        FallBoard board(host, study, {}, random);
        EXPECT_FALSE(board.start());  // no first group: the new-group step failed and said so
        EXPECT_EQ(board.phase(), Phase::Fresh);
        study.startWith(words(5));
        EXPECT_FALSE(board.start());
        EXPECT_EQ(board.phase(), Phase::Fresh);
        EXPECT_FALSE(board.started());
        EXPECT_FALSE(board.fallRuns());
        EXPECT_EQ(host.emptyBoxes, fresh ? 1 : 0);
    }
}

TEST_F(Board, SkipShownWordsPassesRecordsThatRepeatAMeaningOrAWordOfRowsZeroToEleven) {
    std::vector<BoardWord> list = words(13);
    list.insert(list.begin() + 3, {90, QStringLiteral("w1"), QStringLiteral("new")});  // repeats a word
    list.insert(list.begin() + 4, {91, QStringLiteral("new"), QStringLiteral("m2")});  // repeats a meaning
    study.startWith(list);
    ASSERT_TRUE(board.start());
    EXPECT_EQ(board.meaningLabel(3).wordId, 4);
    EXPECT_EQ(board.listPosition(), 15);
    // The previous game's texts count too: a new game of the same words starts past them.
    board.clear();
    study.startWith(words(30));
    ASSERT_TRUE(board.start());
    EXPECT_EQ(board.meaningLabel(0).wordId, 13);  // row 12 (w13) is not compared
    EXPECT_EQ(board.meaningLabel(1).wordId, 14);
}

TEST_F(Board, RefillingRowTwelveAfterAMatchTakesTheNextRecordThatTheBoardDoesNotShow) {
    std::vector<BoardWord> list = words(13);
    list.push_back({77, QStringLiteral("w5"), QStringLiteral("x")});  // repeats a shown word
    list.push_back({78, QStringLiteral("w78"), QStringLiteral("m78")});
    startRunning(list);
    match(0);
    EXPECT_EQ(board.meaningLabel(12).wordId, 78);
    EXPECT_EQ(board.wordRecord(12).Status, 0);
    EXPECT_EQ(board.meaningLabel(11).wordId, 13);
}

TEST_F(Board, TheFirstBurstOfAGameLastsThreeTicksAndLaterOnesTwo) {
    startRunning();
    auto burstLength = [&] {
        board.clickWord(board.fallSlot());
        board.clickMeaning(rowOf(board.slot(board.fallSlot()).wordId));
        int ticks = 0;
        std::vector<int> frames;
        while (board.bursting() && ticks < 10) {
            frames.push_back(board.burstFrame());
            board.burstTick();
            ++ticks;
        }
        return std::make_pair(ticks, frames);
    };
    EXPECT_EQ(burstLength(), std::make_pair(3, std::vector<int>{0, 0, 1}));
    EXPECT_EQ(burstLength(), std::make_pair(2, std::vector<int>{0, 1}));
    EXPECT_EQ(burstLength(), std::make_pair(2, std::vector<int>{0, 1}));
    // The fall waits while a burst runs.
    board.clickWord(0);
    board.clickMeaning(rowOf(board.slot(0).wordId));
    const int top = board.slot(0).top;
    EXPECT_EQ(board.fallTick(), Tick::Waiting);
    EXPECT_EQ(board.slot(0).top, top);
}

TEST_F(Board, EveryPairIsRecordedOnceWithItsResult) {
    startRunning();
    const int id = board.slot(0).wordId;
    const int wrong = rowOf(id) == 0 ? 1 : 0;
    board.clickMeaning(wrong);
    board.clickMeaning(rowOf(id));
    burstToEnd();
    EXPECT_EQ(study.answers, (std::vector<Answer>{{board.meaningRecord(wrong).WordId, false}, {id, true}}));
    EXPECT_EQ(board.lastMatch(), QStringLiteral("w%1\nm%1").arg(id));
}

// Clicks during a burst leave the selections alone, so the close-up closes up the matched rows.
TEST_F(Board, ClicksDuringABurstAreIgnored) {
    startRunning();
    landWords(2);
    const int id = board.slot(1).wordId;
    const int matchedRow = rowOf(id);
    board.clickWord(1);
    board.clickMeaning(matchedRow);
    ASSERT_TRUE(board.bursting());
    const int otherRow = matchedRow == 0 ? 1 : 0;
    const int otherId = board.meaningLabel(otherRow).wordId;
    board.clickWord(0);
    board.clickMeaning(otherRow);
    EXPECT_EQ(board.selWord(), 1);
    EXPECT_EQ(board.selMeaning(), matchedRow);
    EXPECT_EQ(study.answers.size(), 1u);
    burstToEnd();
    EXPECT_EQ(rowOf(id), -1);
    EXPECT_GE(rowOf(otherId), 0);
}

// The pause sets the fall timer and the board's input rather than inverting them, so a pause
// during the opening turn, or a new game while paused, never leaves them the wrong way round.
TEST_F(Board, APauseDuringTheTurnKeepsTheFallStoppedUntilContinue) {
    study.startWith(words(40));
    ASSERT_TRUE(board.start());
    board.togglePause();
    EXPECT_FALSE(board.fallRuns());
    finishTurn();  // the turn itself goes on
    EXPECT_FALSE(board.fallRuns());
    EXPECT_FALSE(board.takesInput());
    EXPECT_EQ(board.fallTick(), Tick::Idle);
    board.togglePause();
    EXPECT_TRUE(board.fallRuns());
    EXPECT_TRUE(board.takesInput());
}

TEST_F(Board, ANewGameStartedWhilePausedRunsUnpaused) {
    startRunning();
    board.togglePause();
    ASSERT_TRUE(board.paused());
    board.clear();
    study.startWith(words(40));
    ASSERT_TRUE(board.start());
    EXPECT_FALSE(board.paused());
    finishTurn();
    EXPECT_TRUE(board.fallRuns());
    EXPECT_TRUE(board.takesInput());
}

TEST_F(Board, APauseDuringABurstLetsTheCloseUpRunAndTheFallWaitsForContinue) {
    startRunning();
    board.clickMeaning(rowOf(board.slot(0).wordId));
    ASSERT_TRUE(board.bursting());
    board.togglePause();
    burstToEnd();
    EXPECT_EQ(board.slot(0).top, 0);  // the close-up gave slot 0 a new word
    EXPECT_EQ(board.fallTick(), Tick::Idle);
    board.togglePause();
    EXPECT_EQ(board.fallTick(), Tick::Moved);
}

// A restart stops the burst and fall timers: nothing of the old game ticks into the new one.
TEST_F(Board, ARestartStopsTheBurstAndTheFall) {
    startRunning();
    board.clickMeaning(rowOf(board.slot(0).wordId));
    ASSERT_TRUE(board.bursting());
    board.clear();
    EXPECT_FALSE(board.bursting());
    EXPECT_FALSE(board.fallRuns());
    study.startWith(words(40, 100));
    ASSERT_TRUE(board.start());
    EXPECT_FALSE(board.bursting());
    EXPECT_EQ(board.burstTicks(), 0);
    EXPECT_FALSE(board.fallRuns());  // not before the turn has ended
    const int before = board.meaningLabel(0).wordId;
    board.burstTick();  // a stale tick of the old burst closes nothing up
    EXPECT_EQ(board.meaningLabel(0).wordId, before);
    for (int r = 0; r < RowCount; ++r) EXPECT_GE(board.meaningLabel(r).wordId, 100);
}

TEST_F(Board, ClearHidesEveryCellAndZeroesTheRowIdsButKeepsTexts) {
    startRunning();
    board.clear();
    EXPECT_EQ(board.phase(), Phase::Cleared);
    for (int r = 0; r < RowCount; ++r) {
        EXPECT_FALSE(board.slotShown(r));
        EXPECT_FALSE(board.meaningShown(r));
        EXPECT_EQ(board.meaningPicture(r), Picture::None);
        EXPECT_EQ(board.wordRecord(r).WordId, 0);
        EXPECT_EQ(board.meaningRecord(r).WordId, 0);
        EXPECT_FALSE(board.wordRecord(r).Text.isEmpty());
    }
}

// The source row is drawn among the free rows, and with none any shown row serves, so a board
// whose shown rows are all marked in play still draws at once.
TEST_F(Board, TheSourceRowIsDrawnAmongTheFreeRowsWithoutLooping) {
    // Thirteen copies of one word. Each falling word is drawn from the lowest free row but matched
    // through its twin in row 9, so its own row stays marked in play.
    std::vector<BoardWord> same(13, BoardWord{7, QStringLiteral("same"), QStringLiteral("同")});
    study.groups.assign(40, same);
    startRunning(same);
    for (int round = 0; round < 15; ++round) {
        board.clickWord(board.fallSlot());
        board.clickMeaning(9);
        burstToEnd();
    }
    int inPlay = 0;
    for (int r = 0; r < VisibleRows; ++r) inPlay += board.wordRecord(r).Status == 1;
    EXPECT_EQ(board.fallSlot(), 0);
    EXPECT_EQ(inPlay, VisibleRows);  // no free row: any shown row serves
    EXPECT_LT(random.draws, 100);
    EXPECT_EQ(board.phase(), Phase::Running);
}

TEST_F(Board, TheDrawPicksAmongFreeRowsInOrder) {
    random.script = {3};
    startRunning();
    const int first = board.slot(0).wordId;
    EXPECT_EQ(rowOf(first), 3);
    EXPECT_EQ(board.wordRecord(3).Status, 1);
    random.script = {3};
    land();
    EXPECT_EQ(rowOf(board.slot(1).wordId), 4);  // free rows 0,1,2,4,...: the fourth is row 4
}

TEST_F(Board, TheMasteredQuestionConcernsTheSelectedWord) {
    EXPECT_EQ(board.selectedWordId(), 0);  // before the first game no cell carries an id
    startRunning();
    land();
    board.clickWord(0);
    EXPECT_EQ(board.selectedWordId(), board.slot(0).wordId);
}

// The duel's keyboard board: cursors instead of clicks, a home row for the meaning cursor, no
// opening turn, a wrong pair counted against the word, and a list shared with the other board.
TEST(DuelRules, KeyboardCursorsWrapAndEnterJudges) {
    FakeHost host;
    qvtest::FakeStudy study;
    qvtest::ScriptedRandom random;
    BoardRules rules;
    rules.openingTurn = false;
    rules.selectionFollowsLanding = false;
    rules.meaningHome = 5;
    rules.wrongCountsMeaning = false;
    rules.atListEnd = BoardRules::AtListEnd::Wrap;
    FallBoard right(host, study, rules, random), left(host, study, rules, random);
    study.startWith(words(13));
    ASSERT_TRUE(right.start());
    left.startLike(right);
    EXPECT_EQ(right.phase(), Phase::Running);
    EXPECT_EQ(right.selMeaning(), 5);
    EXPECT_EQ(left.meaningLabel(7).wordId, right.meaningLabel(7).wordId);
    EXPECT_EQ(left.listPosition(), right.listPosition());

    right.moveMeaningCursor(+5);
    EXPECT_EQ(right.selMeaning(), 0);
    right.moveMeaningCursor(-1);
    EXPECT_EQ(right.selMeaning(), 9);
    right.moveWordCursor(+1);  // from the falling word (slot 0) back to slot 0
    EXPECT_EQ(right.selWord(), 0);
    // The cursor stays where the falling word was when it lands.
    for (int i = 0; i < 200 && right.fallSlot() == 0; ++i) right.fallTick();
    EXPECT_EQ(right.selWord(), 0);
    right.moveWordCursor(-1);
    EXPECT_EQ(right.selWord(), 1);

    const int wordId = right.slot(1).wordId;
    // Steps the meaning cursor down the shown rows to the first that `holds`; one round at most, so
    // a cursor that never gets there fails here instead of spinning.
    const auto cursorTo = [&right](auto holds) {
        for (int i = 0; i < VisibleRows && !holds(right.meaningLabel(right.selMeaning()).wordId); ++i)
            right.moveMeaningCursor(+1);
        return holds(right.meaningLabel(right.selMeaning()).wordId);
    };
    ASSERT_TRUE(cursorTo([wordId](int id) { return id != wordId; }));
    right.judge();
    EXPECT_EQ(study.answers.back(), (Answer{wordId, false}));
    EXPECT_FALSE(right.bursting());
    ASSERT_TRUE(cursorTo([wordId](int id) { return id == wordId; }));
    right.judge();
    ASSERT_TRUE(right.bursting());
    for (int i = 0; i < 5 && right.bursting(); ++i) right.burstTick();
    EXPECT_EQ(right.selMeaning(), 5);
    // The list wraps instead of asking for a new selection, and the other board's place stays.
    EXPECT_EQ(study.selects, 0);
    EXPECT_LT(right.listPosition(), 13);
    EXPECT_EQ(left.listPosition(), 13);
}

// The duel's penalty: an extra word at the bottom, the stack one slot higher.
struct ExtraWord : Board {
    int slideSteps() {
        int n = 0;
        while (board.slideStep() && n < 100) ++n;
        return n;
    }
};

TEST_F(ExtraWord, ComesInAtTheBottomAndTheFallingWordLandsOneSlotHigherAtTheNextStep) {
    startRunning();
    landWords(3);
    for (int i = 0; i < 10; ++i) board.fallTick();
    const int ids[4] = {board.slot(0).wordId, board.slot(1).wordId, board.slot(2).wordId, board.slot(3).wordId};
    const int spoken = int(host.spoken.size());
    board.clickWord(1);
    ASSERT_TRUE(board.pushExtraWord());
    EXPECT_EQ(board.fallSlot(), 4);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(board.slot(s + 1).wordId, ids[s]) << s;
    EXPECT_EQ(board.selWord(), 2);  // the selection moved up with its word
    EXPECT_EQ(board.slot(0).top, slotTop(0) + qv::fallboard::CellHeight);
    EXPECT_EQ(board.wordRecord(rowOf(board.slot(0).wordId)).Status, 1);
    EXPECT_EQ(int(host.spoken.size()), spoken);  // the extra word is not spoken
    EXPECT_EQ(board.fallTick(), Tick::Waiting);  // nothing falls while the stack slides
    EXPECT_EQ(slideSteps(), 9);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(board.slot(s).top, slotTop(s)) << s;
    EXPECT_EQ(board.fallTick(), Tick::Landed);
    EXPECT_EQ(board.fallSlot(), 5);
}

TEST_F(ExtraWord, WithAnEmptyStackTheFallingWordKeepsItsHeight) {
    startRunning();
    for (int i = 0; i < 30; ++i) board.fallTick();
    const int height = board.slot(0).top;
    ASSERT_TRUE(board.pushExtraWord());
    EXPECT_EQ(board.slot(1).top, height);
    slideSteps();
    EXPECT_EQ(board.fallTick(), Tick::Moved);
    EXPECT_EQ(board.slot(1).top, height + 5);
}

// The duel's penalty never takes a board past slot 12.
TEST_F(ExtraWord, AFullStackTakesNoWordAndNeverGoesPastSlotTwelve) {
    startRunning();
    landWords(11);
    ASSERT_EQ(board.fallSlot(), 11);
    EXPECT_FALSE(board.pushExtraWord());  // raised to 12: full, nothing inserted
    EXPECT_EQ(board.fallSlot(), 12);
    EXPECT_TRUE(board.full());
    EXPECT_FALSE(board.pushExtraWord());
    EXPECT_EQ(board.fallSlot(), 12);
    EXPECT_EQ(board.fallTick(), Tick::Full);
}

}  // namespace
