#include "DuelGame.h"
#include "qvtest/study.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using qv::tumbleduel::DuelGame;
using qv::tumbleduel::FallBoard;
using qv::tumbleduel::Keyboard;
using qv::tumbleduel::Mouse;
using qv::tumbleduel::Side;
using qv::fallboard::BoardWord;
using qv::fallboard::RowCount;
using qv::fallboard::VisibleRows;

namespace {

using Answer = qvtest::FakeStudy::Answer;

struct FakeHost : qv::fallboard::BoardHost {
    int spoken = 0;
    int wordFontSize(const QString&) override { return 14; }
    void speak(const QString&) override { ++spoken; }
    void showEmptyGroup() override {}
};

std::vector<BoardWord> words(int count) {
    std::vector<BoardWord> out;
    for (int id = 1; id <= count; ++id)
        out.push_back({id, QStringLiteral("w%1").arg(id), QStringLiteral("m%1").arg(id)});
    return out;
}

struct Duel : ::testing::Test {
    FakeHost host;
    std::array<qvtest::FakeStudy, 2> players;  // the mouse board's and the keyboard board's
    qvtest::ScriptedRandom random;             // every draw 0 unless a test says otherwise
    DuelGame game{host, players[Mouse], players[Keyboard], random};
    void SetUp() override {
        players[Mouse].startWith(words(60));
        ASSERT_TRUE(game.start());
    }

    int meaningRowOf(const FallBoard& b, int wordId) {
        for (int r = 0; r < VisibleRows; ++r)
            if (b.meaningLabel(r).wordId == wordId) return r;
        return -1;
    }
    // Pairs a word of a board with its meaning (the mouse clicks, the keyboard moves its
    // cursors and presses Enter), then runs the burst; true when the other board got an extra word.
    bool match(Side side) {
        FallBoard& b = game.board(side);
        // The falling word, or else the highest landed word whose meaning is shown.
        int slot = b.fallSlot();
        while (slot > 0 && meaningRowOf(b, b.slot(slot).wordId) < 0) --slot;
        const int row = meaningRowOf(b, b.slot(slot).wordId);
        EXPECT_GE(row, 0);
        if (side == Mouse) {
            b.clickWord(slot);
            b.clickMeaning(row);
        } else {
            for (int i = 0; i < RowCount && b.selWord() != slot; ++i) b.moveWordCursor(1);
            for (int i = 0; i < VisibleRows && b.selMeaning() != row; ++i) b.moveMeaningCursor(1);
            b.judge();
        }
        EXPECT_TRUE(b.bursting());
        bool pushed = false;
        for (int i = 0; i < 10 && b.bursting(); ++i) pushed |= game.burstTick(side);
        FallBoard& target = game.board(qv::tumbleduel::other(side));
        for (int i = 0; i < 100 && target.slideStep();) ++i;
        return pushed;
    }
    void wrong(Side side) {
        FallBoard& b = game.board(side);
        const int row = meaningRowOf(b, b.slot(b.fallSlot()).wordId);
        b.clickWord(b.fallSlot());
        b.clickMeaning((row + 1) % VisibleRows);
        if (side == Keyboard) b.judge();
    }
    // Fall steps until both boards' falling words have landed `n` times.
    void landAll(int n) {
        for (int i = 0; i < n * 200 && game.board(Keyboard).fallSlot() < n; ++i) game.fallTick();
    }
};

TEST_F(Duel, BothBoardsStartFromTheSameListWithTheirOwnCursors) {
    for (int r = 0; r < RowCount; ++r)
        EXPECT_EQ(game.board(Mouse).meaningLabel(r).wordId, game.board(Keyboard).meaningLabel(r).wordId);
    EXPECT_EQ(game.board(Mouse).listPosition(), game.board(Keyboard).listPosition());
    EXPECT_EQ(game.board(Mouse).selMeaning(), -1);
    EXPECT_EQ(game.board(Keyboard).selMeaning(), 5);
    EXPECT_EQ(game.board(Keyboard).phase(), FallBoard::Phase::Running);  // no opening turn
    // One list for both, through the mouse player's records.
    EXPECT_EQ(players[Mouse].starts, 1);
    EXPECT_EQ(players[Keyboard].starts, 0);
    // Each board then refills from its own place in the list.
    match(Mouse);
    EXPECT_EQ(game.board(Mouse).listPosition(), game.board(Keyboard).listPosition() + 1);
    EXPECT_EQ(game.board(Mouse).selMeaning(), -1);
}

TEST_F(Duel, EveryThirdMatchGivesTheOtherBoardAnExtraWordAtTheBottom) {
    landAll(3);
    FallBoard& kb = game.board(Keyboard);
    const int before = kb.fallSlot();
    const int bottom = kb.slot(0).wordId;
    EXPECT_FALSE(match(Mouse));
    wrong(Mouse);  // wrong answers do not touch the streak
    EXPECT_FALSE(match(Mouse));
    EXPECT_EQ(game.streak(Mouse), 2);
    EXPECT_TRUE(match(Mouse));
    EXPECT_EQ(game.streak(Mouse), 0);
    EXPECT_EQ(kb.fallSlot(), before + 1);
    EXPECT_EQ(kb.slot(1).wordId, bottom);  // the stack moved up one slot
    EXPECT_NE(kb.slot(0).wordId, 0);
    EXPECT_EQ(kb.slot(0).top, qv::fallboard::slotTop(0));
    // The keyboard's answers are its own, graded against the word on a wrong pair.
    const size_t mouseAnswers = players[Mouse].answers.size();
    wrong(Keyboard);
    EXPECT_EQ(players[Mouse].answers.size(), mouseAnswers);
    ASSERT_FALSE(players[Keyboard].answers.empty());
    EXPECT_EQ(players[Keyboard].answers.back(), (Answer{kb.slot(kb.fallSlot()).wordId, false}));
}

TEST_F(Duel, InputDuringABurstIsIgnored) {
    landAll(2);
    FallBoard& kb = game.board(Keyboard);
    const int slot = kb.fallSlot();
    const int row = meaningRowOf(kb, kb.slot(slot).wordId);
    for (int i = 0; i < RowCount && kb.selWord() != slot; ++i) kb.moveWordCursor(1);
    for (int i = 0; i < VisibleRows && kb.selMeaning() != row; ++i) kb.moveMeaningCursor(1);
    kb.judge();
    ASSERT_TRUE(kb.bursting());
    auto answers = [&] { return players[Mouse].answers.size() + players[Keyboard].answers.size(); };
    const size_t before = answers();
    kb.moveWordCursor(1);
    kb.moveMeaningCursor(1);
    kb.judge();
    EXPECT_EQ(kb.selWord(), slot);
    EXPECT_EQ(kb.selMeaning(), row);
    EXPECT_EQ(answers(), before);
}

TEST_F(Duel, KeyboardCursorsWrap) {
    landAll(3);
    FallBoard& kb = game.board(Keyboard);
    const int top = kb.fallSlot();
    for (int i = 0; i < RowCount && kb.selWord() != top; ++i) kb.moveWordCursor(1);
    kb.moveWordCursor(1);  // A on the falling word's slot: slot 0
    EXPECT_EQ(kb.selWord(), 0);
    kb.moveWordCursor(-1);  // Z on slot 0: the falling word
    EXPECT_EQ(kb.selWord(), top);
    for (int i = 0; i < 4; ++i) kb.moveMeaningCursor(1);  // Up from 5 to 9
    EXPECT_EQ(kb.selMeaning(), 9);
    kb.moveMeaningCursor(1);
    EXPECT_EQ(kb.selMeaning(), 0);
    kb.moveMeaningCursor(-1);
    EXPECT_EQ(kb.selMeaning(), 9);
}

// A penalty that fills the stack inserts no word, and a board never goes past slot 12.
TEST_F(Duel, APenaltyOnANearlyFullBoardStopsItAndAFullBoardLetsTheOtherPlayOn) {
    landAll(RowCount - 2);  // both boards' falling words in slot 11
    FallBoard& kb = game.board(Keyboard);
    ASSERT_EQ(kb.fallSlot(), RowCount - 2);
    match(Mouse);
    match(Mouse);
    EXPECT_FALSE(match(Mouse));
    EXPECT_EQ(kb.fallSlot(), RowCount - 1);
    game.fallTick();
    EXPECT_EQ(kb.phase(), FallBoard::Phase::Over);
    for (int i = 0; i < 3; ++i) match(Mouse);
    EXPECT_EQ(kb.fallSlot(), RowCount - 1);
    EXPECT_FALSE(game.over());
    // The mouse board plays on: it falls, and it can still be matched.
    const int mouseSlot = game.board(Mouse).fallSlot();
    EXPECT_EQ(game.fallTick(), DuelGame::Tick::Running);
    EXPECT_EQ(game.board(Mouse).phase(), FallBoard::Phase::Running);
    // Only when both are full is the game over.
    int ticks = 0;
    while (game.fallTick() == DuelGame::Tick::Running && ++ticks < 20000) {
    }
    EXPECT_TRUE(game.over());
    EXPECT_GT(game.board(Mouse).fallSlot(), mouseSlot);
    EXPECT_EQ(game.board(Mouse).fallSlot(), RowCount - 1);
}

// Both boards start with no row in play, so each drops only words of its own free rows: played to
// the end with matches and penalties on both sides, neither drops a word that is already on its
// stack while one of its shown meanings has no word on the stack.
TEST_F(Duel, NeitherBoardDropsAWordTwiceWhileAFreeRowRemains) {
    auto stack = [](const FallBoard& b) {
        std::multiset<int> ids;
        for (int s = 0; s <= b.fallSlot(); ++s) ids.insert(b.slot(s).wordId);
        return ids;
    };
    auto check = [&](const char* when) {
        for (Side side : {Mouse, Keyboard}) {
            const FallBoard& b = game.board(side);
            const std::multiset<int> ids = stack(b);
            bool freeRow = false;
            for (int r = 0; r < VisibleRows; ++r) freeRow |= ids.count(b.meaningLabel(r).wordId) == 0;
            bool twice = false;
            for (int id : ids) twice |= ids.count(id) > 1;
            if (freeRow && twice) {
                ADD_FAILURE() << "board " << side << " holds a word twice " << when << " at slot " << b.fallSlot();
                return false;
            }
        }
        return true;
    };
    for (unsigned seed = 1; seed <= 5; ++seed) {
        random.otherwise = [draws = std::mt19937(seed)](int n) mutable { return int(draws() % unsigned(n)); };
        game.clear();
        players[Mouse].startWith(words(60));
        ASSERT_TRUE(game.start());
        int matches = 0, penalties = 0;
        for (int tick = 1; tick < 100000 && !game.over(); ++tick) {
            game.fallTick();
            if (!check("after a fall step")) return;
            // A match on each board in turn now and then, the first sixteen of the game.
            const Side side = (tick / 40) % 2 ? Keyboard : Mouse;
            FallBoard& b = game.board(side);
            if (tick % 40 != 0 || matches >= 16 || !b.takesInput()) continue;
            int slot = b.fallSlot();
            while (slot >= 0 && meaningRowOf(b, b.slot(slot).wordId) < 0) --slot;
            if (slot < 0) continue;
            ++matches;
            penalties += match(side);
            if (!check("after a match")) return;
        }
        EXPECT_TRUE(game.over()) << seed;
        EXPECT_EQ(matches, 16) << seed;
        EXPECT_GE(penalties, 4) << seed;
    }
}

TEST_F(Duel, ARestartReplaysTheListFromItsStart) {
    landAll(2);
    match(Mouse);
    match(Mouse);
    const int position = game.board(Mouse).listPosition();
    game.clear();
    players[Mouse].startWith(words(60));
    ASSERT_TRUE(game.start());
    // The words shown before are skipped, as at every refill, but the list starts over.
    EXPECT_LT(game.board(Mouse).listPosition(), position + RowCount);
    EXPECT_LE(game.board(Mouse).meaningLabel(0).wordId, RowCount + 2);
    EXPECT_EQ(game.streak(Mouse), 0);
}

}  // namespace
