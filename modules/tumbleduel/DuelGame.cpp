/*
 * Plays the duel over two FallBoards: each gets its own rules, and the keyboard board starts from
 * the mouse board's list. fallTick steps both boards and ends the game only once both stacks are
 * full. burstTick counts each side's finished match close-ups, and every third one pushes an extra
 * word onto the other board while that board is still running.
 */
#include "DuelGame.h"

namespace qv::tumbleduel {

using qv::fallboard::BoardRules;

BoardRules DuelGame::rules(Side side) {
    BoardRules r;
    r.openingTurn = false;
    r.selectionFollowsLanding = false;
    r.atListEnd = BoardRules::AtListEnd::Wrap;
    // The mouse board starts with no meaning selected (-1), and the keyboard board's meaning
    // cursor starts at the middle visible row.
    r.meaningHome = side == Mouse ? -1 : qv::fallboard::VisibleRows / 2;
    r.wrongCountsMeaning = side == Mouse;
    return r;
}

DuelGame::DuelGame(qv::fallboard::BoardHost& host, qv::shared::Study& mouse, qv::shared::Study& keyboard,
                   qv::ui::Random& random)
    : boards_{FallBoard(host, mouse, rules(Mouse), random), FallBoard(host, keyboard, rules(Keyboard), random)} {}

bool DuelGame::start() {
    if (!boards_[Mouse].start()) return false;
    streak_ = {};
    over_ = false;
    // Copies the mouse board's started list, so only the mouse player's study records select the
    // group.
    boards_[Keyboard].startLike(boards_[Mouse]);
    return true;
}

void DuelGame::clear() {
    for (FallBoard& b : boards_) b.clear();
    streak_ = {};
    over_ = false;
}

void DuelGame::togglePause() {
    for (FallBoard& b : boards_) b.togglePause();
}

DuelGame::Tick DuelGame::fallTick() {
    if (over_) return Tick::Over;
    for (FallBoard& b : boards_) b.fallTick();
    // A full board stops at its next step (its phase is then Over) and takes no more input.
    if (boards_[Mouse].full() && boards_[Keyboard].full()) {
        over_ = true;
        return Tick::Over;
    }
    return Tick::Running;
}

bool DuelGame::burstTick(Side s) {
    FallBoard& b = boards_[size_t(s)];
    const bool wasBursting = b.bursting();
    b.burstTick();
    // Counts only the step where bursting turns from true to false, so each match adds one to the
    // streak.
    if (!wasBursting || b.bursting()) return false;
    // The close-up after a match has run.
    int& streak = streak_[size_t(s)];
    ++streak;
    FallBoard& target = boards_[size_t(other(s))];
    // If the other board is not running, the streak is kept, not reset, so a later match can still
    // send the extra word.
    if (streak < kPenaltyStreak || target.phase() != FallBoard::Phase::Running) return false;
    streak = 0;
    return target.pushExtraWord();
}

}  // namespace qv::tumbleduel
