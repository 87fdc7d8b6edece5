#pragma once
// The two-player drill without widgets: one six-choice question for two players at one computer,
// one answering with the mouse and one with the keyboard, a countdown in seconds, and a judgement
// for each side when both have committed or the time is up. The window (ChildUnit) is a view over
// it and supplies what is its own through DuelHost; each player's study records come from the
// frame (Study) and chance from the random source.
#include "Study.h"
#include "StudyWords.h"
#include "ui/clock.h"

#include <QString>

#include <array>
#include <vector>

namespace qv::wordduel {

using DuelWord = qv::shared::StudyWord;

class DuelHost {
public:
    virtual ~DuelHost() = default;
    virtual void speak(const QString& word) = 0;
    // Repaint and hold the screen for kJudgedWaitMs; the duel takes no input meanwhile (judging()).
    // Called twice per judgement: with the correct row highlighted, then with the marks and counts.
    virtual void holdJudged() = 0;
};

class DuelModel {
public:
    static constexpr int kRowNo = -1;  // "不认识"
    static constexpr int kNoMark = -2;
    static constexpr int kJudgedWaitMs = 2000;
    // "单词刷新速度：": seconds per question, 1 to kLongestSeconds.
    static constexpr int kDefaultSeconds = 15;
    static constexpr int kLongestSeconds = 20;
    enum Side { Mouse = 0, Keyboard = 1 };

    struct Score {
        int pick = kRowNo;    // the mouse bar's row, or the row committed with Enter
        int cursor = kRowNo;  // the bar's row (the keyboard's moves before it commits)
        bool committed = false;
        int right = 0;
        int wrong = 0;
        int mark = kNoMark;  // the row a mark stands at
        bool markRight = false;
        int score() const { return right - wrong; }
    };

    // `mouse` and `keyboard`: the study records of the players who answer with the mouse and with
    // the keyboard.
    DuelModel(DuelHost& host, qv::shared::Study& mouse, qv::shared::Study& keyboard,
              qv::ui::Random& random = qv::ui::appRandom())
        : host_(host), players_{&mouse, &keyboard}, random_(random) {}

    // Options: seconds per question, and the direction (0 word to meaning, 1 meaning to word, 2 random).
    void setSeconds(int s) { seconds_ = s; }
    void setShowMode(int m) { mode_ = m; }

    // "新游戏": the lists from the study records (the window's, selected at its first game), asked
    // from their first word again; the counts run on. False when the group failed or is empty.
    bool newGame();
    // One second of the countdown; judges at zero.
    void tick();
    // The mouse player: pointer over a row, click (on a row or on the bar).
    void hover(int row);
    bool click();
    enum class Key { Up, Down, Enter, Other };
    // The keyboard player; false when the key is not taken (no question, or already committed).
    bool key(Key k);

    bool playing() const { return playing_; }
    bool timerRunning() const { return timer_; }
    bool judging() const { return judging_; }
    bool correctShown() const { return correctShown_; }
    int questionNo() const { return questionNo_; }
    const QString& question() const { return q_.question; }
    const QStringList& rows() const { return q_.rows; }
    int correctRow() const { return q_.correct; }
    // Whether the row shows the answer (a short list repeats it): every such row is right.
    bool isRight(int row) const { return q_.isRight(row); }
    int direction() const { return direction_; }
    int ticks() const { return ticks_; }
    int curWordId() const { return curWordId_; }
    const Score& side(Side s) const { return sides_[s]; }

private:
    void ask();
    void judge();

    DuelHost& host_;
    std::array<qv::shared::Study*, 2> players_;
    qv::ui::Random& random_;
    int seconds_ = kDefaultSeconds;
    int mode_ = 0;
    std::vector<DuelWord> words_;
    std::vector<DuelWord> rand_;
    size_t pos_ = 0;

    bool playing_ = false;
    bool timer_ = false;
    bool judging_ = false;
    bool correctShown_ = false;
    int questionNo_ = 0;
    qv::shared::ChoiceQuestion q_;
    int direction_ = 0;
    int ticks_ = 0;
    int curWordId_ = 0;
    std::array<Score, 2> sides_{};
};

}  // namespace qv::wordduel
