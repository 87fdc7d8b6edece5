/*
 * Runs the duel's question cycle. newGame loads the word list and distractors, and ask builds each
 * question, resets both sides and restarts the countdown. tick, hover, click and key change the
 * sides' picks, and judge runs when both sides have committed or time runs out. judge holds the
 * screen once with the answer shown, scores and records both sides, holds again with the marks,
 * then asks the next question.
 */
#include "DuelModel.h"

namespace qv::wordduel {

bool DuelModel::newGame() {
    // Both players are asked words from the mouse player's study group.
    std::optional<qv::shared::StudyGroup> group = players_[Mouse]->newGroup();
    if (!group || group->words.empty()) return false;
    words_ = std::move(group->words);
    rand_ = std::move(group->distractors);
    pos_ = 0;
    ask();
    return true;
}

// Each question starts its clock afresh, so time spent elsewhere (a judgement, a box) never counts
// against it.
void DuelModel::ask() {
    if (pos_ >= words_.size()) pos_ = 0;  // the list repeats for ever
    // Mode 2 picks direction 0 or 1 at random for each question.
    direction_ = mode_ == 2 ? random_.below(2) : mode_;
    const DuelWord& cur = words_[pos_++];
    curWordId_ = cur.id;
    host_.speak(cur.word);
    // The correct answer goes into a random row, 0 to kChoiceCount - 1.
    q_ = qv::shared::buildChoiceQuestion(cur, direction_, random_.below(qv::shared::kChoiceCount), rand_);
    for (Score& s : sides_) {
        s.pick = s.cursor = kRowNo;
        s.committed = false;
        s.mark = kNoMark;
    }
    playing_ = true;
    judging_ = false;
    correctShown_ = false;
    ticks_ = seconds_;
    timer_ = true;
    ++questionNo_;
}

void DuelModel::tick() {
    if (!timer_) return;
    // A countdown that is already at zero or below is clamped to 0 and judged.
    if (--ticks_ <= 0) {
        ticks_ = 0;
        judge();
    }
}

void DuelModel::hover(int row) {
    Score& m = sides_[Mouse];
    if (!timer_ || m.committed) return;
    m.pick = m.cursor = row;
}

bool DuelModel::click() {
    Score& m = sides_[Mouse];
    if (!timer_ || m.committed) return false;
    m.committed = true;
    if (sides_[Keyboard].committed) judge();
    return true;
}

bool DuelModel::key(Key k) {
    Score& kb = sides_[Keyboard];
    if (!timer_ || kb.committed) return false;
    switch (k) {
    // The cursor wraps over rows -1 to 5. From row 0, Up goes to -1, then to 5; from 5, Down goes
    // to -1.
    case Key::Up: kb.cursor = kb.cursor <= kRowNo ? 5 : kb.cursor - 1; break;
    case Key::Down: kb.cursor = kb.cursor >= 5 ? kRowNo : kb.cursor + 1; break;
    case Key::Enter:
        kb.committed = true;
        // The keyboard's pick changes only on Enter, while the mouse's pick follows hover.
        kb.pick = kb.cursor;
        if (sides_[Mouse].committed) judge();
        break;
    case Key::Other: break;
    }
    return true;
}

void DuelModel::judge() {
    timer_ = false;
    judging_ = true;
    correctShown_ = true;
    host_.holdJudged();
    // Cleared before scoring, so the second hold shows the marks and counts without the
    // correct-row highlight.
    correctShown_ = false;
    std::array<bool, 2> right{};
    for (int s : {Mouse, Keyboard}) {
        Score& side = sides_[size_t(s)];
        right[size_t(s)] = q_.isRight(side.pick);
        side.mark = kNoMark;
        if (right[size_t(s)]) {
            ++side.right;
            side.mark = side.cursor;
            side.markRight = true;
        } else if (side.pick >= 0) {
            // A pick of "不认识" (-1) is wrong but earns no mark and no count.
            ++side.wrong;
            side.mark = side.cursor;
            side.markRight = false;
        }
    }
    try {
        // Each player's own study records the answer under the same word id.
        for (int s : {Mouse, Keyboard}) players_[size_t(s)]->recordAnswer(curWordId_, right[size_t(s)]);
    } catch (...) {
        // A failed write leaves no half-judged question with a stopped clock: the game goes idle.
        judging_ = false;
        playing_ = false;
        throw;
    }
    host_.holdJudged();
    ask();
}

}  // namespace qv::wordduel
