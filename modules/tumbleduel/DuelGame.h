#pragma once
// The two-board falling-word duel without widgets: the falling-word board played twice from one word
// list, a mouse board and a keyboard board whose differences are BoardRules, with the duel's own
// rules on top: every third match on a board gives the other board an extra word at the bottom, a
// full board stops while the other plays on, and the game ends when both are full. Each board is
// graded through the study records of the player who plays it.
#include "FallBoard.h"

#include <array>
#include <vector>

namespace qv::tumbleduel {

using qv::fallboard::BoardWord;
using qv::fallboard::FallBoard;

enum Side { Mouse = 0, Keyboard = 1 };
constexpr Side other(Side s) { return s == Mouse ? Keyboard : Mouse; }

class DuelGame {
public:
    static constexpr int kPenaltyStreak = 3;

    // The rules of each board: both drop their first word at once, keep their word selection where it
    // is when a word lands and go back to the start of the list at its end; the keyboard board's
    // meaning cursor comes home to row 5 and a wrong pair counts against the word.
    static qv::fallboard::BoardRules rules(Side side);

    // `host` serves both boards; `mouse` and `keyboard` are the study records of each board's player.
    DuelGame(qv::fallboard::BoardHost& host, qv::shared::Study& mouse, qv::shared::Study& keyboard,
             qv::ui::Random& random = qv::ui::appRandom());

    FallBoard& board(Side s) { return boards_[size_t(s)]; }
    const FallBoard& board(Side s) const { return boards_[size_t(s)]; }

    // Both boards from the same list, the mouse board's new group from its player's study records;
    // false when the group gives no word.
    bool start();
    void clear();
    bool started() const { return boards_[0].started(); }
    bool paused() const { return boards_[0].paused(); }
    void togglePause();

    enum class Tick { Running, Over };
    // One fall step of both boards; Over once both stacks are full.
    Tick fallTick();
    // One burst step of a board. After a match's close-up the streak counts, and the third match
    // sends the other board an extra word: returns true when that board now slides (slideStep).
    bool burstTick(Side s);
    int streak(Side s) const { return streak_[size_t(s)]; }
    bool over() const { return over_; }

private:
    std::array<FallBoard, 2> boards_;
    std::array<int, 2> streak_{};
    bool over_ = false;
};

}  // namespace qv::tumbleduel
