#pragma once
// The six-choice drill without widgets: question building, the countdown, picking, judging and pause.
// The window (ChildUnit) is a view over it and supplies what is its own through DrillHost; the
// study records come from the frame (Study) and chance from the random source.
#include "Study.h"
#include "StudyWords.h"
#include "ui/clock.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qv::learn {

using DrillWord = qv::shared::StudyWord;

// Question direction choice of the "显示方式：" list.
enum class ShowMode { EnglishToChinese = 0, ChineseToEnglish = 1, Random = 2 };

class DrillHost {
public:
    virtual ~DrillHost() = default;
    virtual void speak(const QString& word) = 0;
    // The empty-list box: the fresh group at the end of the list had no word left.
    virtual void showEmptyGroup() = 0;
    // Repaint and hold the answer on screen for a second (kJudgedWaitMs); the drill takes no
    // input meanwhile (judging()).
    virtual void showJudged() = 0;
};

class DrillModel {
public:
    static constexpr int kRowNo = -1;       // "不认识"
    static constexpr int kRowMastered = 6;  // "将该单词熟悉程度设为最高级"
    static constexpr int kNoMark = -2;
    static constexpr int kJudgedWaitMs = 1000;
    // "单词刷新速度：": seconds per question, 1 to kLongestSeconds.
    static constexpr int kDefaultSeconds = 5;
    static constexpr int kLongestSeconds = 10;

    DrillModel(DrillHost& host, qv::shared::Study& study, qv::ui::Random& random = qv::ui::appRandom())
        : host_(host), study_(study), random_(random) {}

    // Options.
    void setSeconds(int s) { seconds_ = s; }
    int seconds() const { return seconds_; }
    void setShowMode(ShowMode m) { mode_ = m; }
    ShowMode showMode() const { return mode_; }

    // "新游戏": a new group from the study records, the first question asked. False (and nothing
    // changes) while an answer is being shown, or when the group failed or is empty (said so).
    bool newGame();
    // tick, click and key judge through the study records; an exception of their writes goes on to the caller
    // and leaves the drill idle, as before the first game.
    // One 100 ms step of the countdown; judges at zero.
    void tick();
    // Pointer over a row.
    void hover(int row);
    // Click on a row; false when the click is not taken (no countdown and no wait).
    bool click(int row);

    enum class Key { Up, Down, Enter, Other };
    // True when the key is consumed; Up and Down pass to the focused control when not picking.
    bool key(Key k);

    // "暂停"/"继续"; false when the press does nothing.
    bool togglePause();
    // Quit question: stops the clock, returning whether it ran; resumeClock restarts it if so.
    bool holdClock();
    void resumeClock(bool wasRunning);

    // State for the view.
    bool playing() const { return playing_; }  // a question is on screen (Panel2 shown)
    const QString& question() const { return q_.question; }
    // Counts the questions built, so a view can tell a new question from a repeated one.
    int questionNo() const { return questionNo_; }
    const QStringList& rows() const { return q_.rows; }
    int correctRow() const { return q_.correct; }
    int direction() const { return direction_; }
    int ticks() const { return ticks_; }
    int pick() const { return pick_; }
    int curWordId() const { return curWordId_; }
    bool waiting() const { return waiting_; }
    // A judged answer is held on screen: ticks, clicks, keys and the pause do nothing.
    bool judging() const { return judging_; }
    bool paused() const { return paused_; }
    bool timerRunning() const { return timer_; }
    bool rowsEnabled() const { return rowsEnabled_; }
    bool stopEnabled() const { return stopEnabled_; }
    int rightMark() const { return rightMark_; }
    int errorMark() const { return errorMark_; }
    const QString& status() const { return status_; }
    // Substrings the distractor list was narrowed by for the last question, in order; "" = no filter.
    const QStringList& filterChain() const { return q_.filterChain; }

private:
    enum class Built { Yes, KeptLast, Ended };
    void ask();
    Built buildQuestion();
    void decide();
    void newWord();
    void endGame();

    DrillHost& host_;
    qv::shared::Study& study_;
    qv::ui::Random& random_;
    int seconds_ = kDefaultSeconds;
    ShowMode mode_ = ShowMode::EnglishToChinese;

    std::vector<DrillWord> group_;
    size_t pos_ = 0;
    std::vector<DrillWord> rand_;

    bool playing_ = false;
    qv::shared::ChoiceQuestion q_;
    int questionNo_ = 0;
    int direction_ = 0;
    int ticks_ = 0;
    int pick_ = kRowNo;
    int curWordId_ = 0;
    bool answerRight_ = true;
    bool waiting_ = false;
    bool judging_ = false;
    bool paused_ = false;
    bool timer_ = false;
    bool rowsEnabled_ = true;
    bool stopEnabled_ = false;
    int rightMark_ = kNoMark;
    int errorMark_ = kNoMark;
    QString status_;
};

}  // namespace qv::learn
