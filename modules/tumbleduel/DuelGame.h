#pragma once
// The two-board falling-word duel without widgets: the falling-word board played twice from one word
// list, a mouse board and a keyboard board whose differences are BoardRules, with the duel's own
// rules on top: every third match on a board gives the other board an extra word at the bottom, a
// full board stops while the other plays on, and the game ends when both are full.
#include "FallBoard.h"

#include <array>
#include <vector>

namespace qv::tumbleduel {

using qv::tumblestack::BoardWord;
using qv::tumblestack::FallBoard;

enum Side { Mouse = 0, Keyboard = 1 };
constexpr Side other(Side s) { return s == Mouse ? Keyboard : Mouse; }

class DuelHost {
public:
    virtual ~DuelHost() = default;
    virtual int randomBelow(int n) = 0;
    virtual int wordFontSize(const QString& word) = 0;
    virtual void speak(const QString& word) = 0;
    // Graded for the user who plays that board.
    virtual void recordAnswer(Side side, int wordId, bool right) = 0;
    virtual void requeryStats(Side side) = 0;
};

class DuelGame {
public:
    static constexpr int kPenaltyStreak = 3;

    // The rules of each board: both drop their first word at once, keep their word selection where it
    // is when a word lands and go back to the start of the list at its end; the keyboard board's
    // meaning cursor comes home to row 5 and a wrong pair counts against the word.
    static qv::tumblestack::BoardRules rules(Side side);

    explicit DuelGame(DuelHost& host);

    FallBoard& board(Side s) { return boards_[size_t(s)]; }
    const FallBoard& board(Side s) const { return boards_[size_t(s)]; }

    // Both boards from the same list, the mouse board first; false when the list gives no word.
    bool start(std::vector<BoardWord> list);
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
    class SideHost : public qv::tumblestack::BoardHost {
    public:
        SideHost(DuelHost& host, Side side) : host_(host), side_(side) {}
        std::optional<std::vector<BoardWord>> selectGroup() override { return std::nullopt; }
        int randomBelow(int n) override { return host_.randomBelow(n); }
        int wordFontSize(const QString& word) override { return host_.wordFontSize(word); }
        void speak(const QString& word) override { host_.speak(word); }
        void recordAnswer(int wordId, bool right) override { host_.recordAnswer(side_, wordId, right); }
        void requeryStats() override { host_.requeryStats(side_); }

    private:
        DuelHost& host_;
        Side side_;
    };

    std::array<SideHost, 2> hosts_;
    std::array<FallBoard, 2> boards_;
    std::array<int, 2> streak_{};
    bool over_ = false;
};

}  // namespace qv::tumbleduel
