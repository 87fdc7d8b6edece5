#include "DrillModel.h"

#include <QScopedValueRollback>

namespace qv::learn {

bool DrillModel::newGame() {
    if (judging_) return false;
    std::optional<qv::shared::StudyGroup> group = study_.newGroup();
    if (!group || group->words.empty()) return false;
    group_ = std::move(group->words);
    rand_ = std::move(group->distractors);
    pos_ = 0;
    ask();
    return true;
}

void DrillModel::ask() {
    if (buildQuestion() == Built::Ended) {
        endGame();
        return;
    }
    // The mastery row is an answer to one question: carried on, a drill left alone would mark every
    // following word as mastered. The other rows carry over.
    if (pick_ == kRowMastered) pick_ = kRowNo;
    playing_ = true;
    stopEnabled_ = true;
    paused_ = false;
    rowsEnabled_ = true;
    rightMark_ = errorMark_ = kNoMark;
    ticks_ = seconds_ * 10;
    timer_ = true;
    waiting_ = false;
}

// A group that comes back empty at the end of the list leaves nothing to ask: the drill goes back
// to its idle state rather than asking (and grading) a word that does not exist.
void DrillModel::endGame() {
    playing_ = false;
    stopEnabled_ = false;
    paused_ = false;
    rowsEnabled_ = true;
    timer_ = false;
    waiting_ = false;
    ticks_ = 0;
    curWordId_ = 0;
    rightMark_ = errorMark_ = kNoMark;
    status_.clear();
}

DrillModel::Built DrillModel::buildQuestion() {
    if (pos_ >= group_.size()) {
        std::optional<std::vector<DrillWord>> next = study_.selectGroup();
        if (!next) return playing_ ? Built::KeptLast : Built::Ended;
        if (next->empty()) {
            host_.showEmptyGroup();
            return Built::Ended;
        }
        group_ = std::move(*next);
        pos_ = 0;
    }

    int dir = random_.below(2);
    if (mode_ == ShowMode::EnglishToChinese) dir = 0;
    if (mode_ == ShowMode::ChineseToEnglish) dir = 1;
    direction_ = dir;

    const DrillWord& cur = group_[pos_];
    curWordId_ = cur.id;
    host_.speak(cur.word);
    q_ = qv::shared::buildChoiceQuestion(cur, dir, random_.below(qv::shared::kChoiceCount), rand_);

    ++pos_;
    ++questionNo_;
    return Built::Yes;
}

void DrillModel::tick() {
    if (!timer_) return;
    --ticks_;
    status_ = QStringLiteral("剩余可操作时间：") + QString::number(ticks_);
    if (ticks_ <= 0) {
        timer_ = false;
        // Running out of time is not a decision to master the word: judged as not known.
        if (pick_ == kRowMastered) pick_ = kRowNo;
        decide();
    }
}

void DrillModel::hover(int row) {
    if (timer_) pick_ = row;
}

bool DrillModel::click(int row) {
    if (!timer_ && !waiting_) return false;
    pick_ = row;
    timer_ = false;
    decide();
    return true;
}

bool DrillModel::key(Key k) {
    const bool picking = timer_ || waiting_;
    switch (k) {
    case Key::Up:
        if (!picking) return false;
        pick_ = pick_ <= kRowNo ? kRowMastered : pick_ - 1;
        return true;
    case Key::Down:
        if (!picking) return false;
        pick_ = pick_ >= kRowMastered ? kRowNo : pick_ + 1;
        return true;
    case Key::Enter:
        if (picking) {
            timer_ = false;
            decide();
        }
        return true;
    case Key::Other: return true;
    }
    return true;
}

void DrillModel::decide() {
    if (!playing_ || curWordId_ <= 0) return;
    const bool right = q_.isRight(pick_);
    if (waiting_) {
        if (right) newWord();
        return;
    }
    rightMark_ = right ? pick_ : q_.correct;
    if (pick_ >= 0 && pick_ < qv::shared::kChoiceCount && !right) {
        errorMark_ = pick_;
        answerRight_ = false;
        waiting_ = true;
    }
    if (pick_ == kRowNo) answerRight_ = false;
    try {
        if (pick_ == kRowMastered)
            study_.setMastered(curWordId_);
        else
            study_.recordAnswer(curWordId_, answerRight_);
    } catch (...) {
        // A failed write (say, a read-only database) ends the game: half-judged, the clock and the
        // pause button would disagree and judge the question again. The caller reports the error.
        answerRight_ = true;
        endGame();
        throw;
    }
    answerRight_ = true;
    if (waiting_) {
        status_ = QStringLiteral(" 等待点击、回车出牌");
        return;
    }
    {
        // The clock is off and no corrective click is awaited, so ticks, clicks and keys take nothing
        // while the answer is held; only the pause and a new game need telling.
        const QScopedValueRollback<bool> held(judging_, true);
        host_.showJudged();
    }
    newWord();
}

void DrillModel::newWord() {
    rightMark_ = errorMark_ = kNoMark;
    ask();
}

// While the drill waits for the corrective click, or holds a judged answer on screen, the clock is
// already off; pausing then would only start it again, so the press is ignored.
bool DrillModel::togglePause() {
    if (ticks_ <= 0 || waiting_ || judging_) return false;
    paused_ = !paused_;
    timer_ = !timer_;
    rowsEnabled_ = !rowsEnabled_;
    return true;
}

bool DrillModel::holdClock() {
    const bool was = timer_;
    timer_ = false;
    return was;
}

void DrillModel::resumeClock(bool wasRunning) {
    if (wasRunning) timer_ = true;
}

}  // namespace qv::learn
