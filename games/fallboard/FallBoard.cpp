/*
 * Runs a falling-word matching board: meanings stand in rows, words drawn from those rows fall one
 * at a time into slots, and the player pairs a slot with a meaning. start takes a study group into
 * a shared word list and fills every row, then begin either starts the card turn, advanced by
 * turnTick, or drops the first word at once. The host's timer drives fallTick, burstTick and
 * slideStep, while the click and cursor methods feed judge, which records the answer. A match
 * bursts, then shift closes the gap in both columns and refillTopRow takes the next list word.
 */
#include "FallBoard.h"

#include <algorithm>

namespace qv::fallboard {

QString cellName(const QString& prefix, int index, int column) {
    // Index and column are zero-padded to two digits each: index 3 and column 7 append "0307" to
    // the prefix.
    return prefix + QStringLiteral("%1%2").arg(index, 2, 10, QLatin1Char('0')).arg(column, 2, 10, QLatin1Char('0'));
}

std::optional<CellRef> parseCellName(const QString& name) {
    // The digits are read after a five-character prefix, so only names built by cellName with such
    // a prefix parse back.
    if (name.size() < 9) return std::nullopt;
    bool okIndex = false, okColumn = false;
    // Characters 6 and 7 hold the row or slot, 8 and 9 the column (counted from 1).
    const int index = name.mid(5, 2).toInt(&okIndex);
    const int column = name.mid(7, 2).toInt(&okColumn);
    // The index is checked against RowCount and the column against ColCount; anything outside
    // gives nullopt.
    if (!okIndex || !okColumn || index < 0 || index >= RowCount || column < 0 || column >= ColCount)
        return std::nullopt;
    return CellRef{index, column};
}

const char* pictureName(Picture p) {
    switch (p) {
    case Picture::CardBack: return "BackPic";
    case Picture::MeaningIdle: return "sBack";
    case Picture::WordIdle: return "wBack";
    case Picture::Selected: return "SelPic";
    case Picture::None: break;
    }
    return "";
}

FallBoard::FallBoard(BoardHost& host, qv::shared::Study& study, BoardRules rules, qv::ui::Random& random)
    : host_(host), study_(study), random_(random), rules_(rules) {
    // -1 means no meaning is selected, so clickWord does not judge until begin sets the home row.
    selMeaning_ = -1;
    for (int i = 0; i < RowCount; ++i) {
        // Each row's Y is fixed here; locate only sets the X.
        rows_[size_t(i)].meaning.Y = meaningTop(i);
        rows_[size_t(i)].word.Y = slotTop(i);
    }
}

void FallBoard::locate(int meaningLeft, int wordLeft) {
    // The lefts are kept so fillRow, refills and startLike place later rows at the same columns.
    meaningLeft_ = meaningLeft;
    wordLeft_ = wordLeft;
    for (Row& r : rows_) {
        r.meaning.X = meaningLeft;
        r.word.X = wordLeft;
    }
}

void FallBoard::clear() {
    for (Row& r : rows_) {
        r.meaning.WordId = 0;
        r.word.WordId = 0;
    }
    for (Slot& s : slots_) s.top = 0;
    phase_ = Phase::Cleared;
    // Nothing of the old game may tick on into the new one.
    bursting_ = false;
    sliding_ = false;
    paused_ = false;
    turn_ = {};
}

// Fails on no group, an empty group or a row that cannot be filled; rows filled before such a
// failure keep their new words.
bool FallBoard::start() {
    std::optional<qv::shared::StudyGroup> group = study_.newGroup();
    if (!group || group->words.empty()) return false;
    // The list is shared with any board started through startLike, so a reselection by either
    // board replaces the words both read, while each keeps its own next_.
    list_ = std::make_shared<std::vector<BoardWord>>(std::move(group->words));
    next_ = 0;
    for (int i = 0; i < RowCount; ++i)
        if (!fillRow(i)) return false;
    begin();
    return true;
}

void FallBoard::startLike(const FallBoard& other) {
    rows_ = other.rows_;
    // The other board has dropped its first word already; here no word has fallen yet.
    for (Row& r : rows_) r.word.Status = 0;
    meanings_ = other.meanings_;
    list_ = other.list_;
    next_ = other.next_;
    // The copied rows are moved to this board's own columns.
    locate(meaningLeft_, wordLeft_);
    begin();
}

void FallBoard::begin() {
    fallSlot_ = 0;
    selMeaning_ = rules_.meaningHome;
    selWord_ = 0;
    burstTicks_ = 0;
    burstFrame_ = 0;
    bursting_ = false;
    sliding_ = false;
    started_ = true;
    paused_ = false;
    turn_ = {};
    if (rules_.openingTurn)
        phase_ = Phase::Turning;
    else
        dropFirstWord();
}

void FallBoard::dropFirstWord() {
    phase_ = Phase::Running;
    nextWord();
}

bool FallBoard::listAtEnd() const { return next_ >= int(list_->size()); }

// Reselect replaces the shared list with a fresh group: a cancelled selection fails quietly, and
// an empty one tells the host first. Otherwise the same list is read again from its start unless
// it is empty.
bool FallBoard::restartList() {
    if (rules_.atListEnd == BoardRules::AtListEnd::Reselect) {
        std::optional<std::vector<BoardWord>> group = study_.selectGroup();
        if (!group) return false;
        if (group->empty()) {
            host_.showEmptyGroup();
            return false;
        }
        *list_ = std::move(*group);
    } else if (list_->empty()) {
        return false;
    }
    next_ = 0;
    return true;
}

bool FallBoard::repeatsBoard(const BoardWord& w) const {
    // Row 12 is not compared; rows not yet refilled still hold the previous game's texts.
    for (int r = 0; r < RowCount - 1; ++r)
        if (meanings_[size_t(r)].text == w.meaning || rows_[size_t(r)].word.Text == w.word) return true;
    return false;
}

void FallBoard::skipShownWords() {
    while (next_ + 1 < int(list_->size()) && repeatsBoard((*list_)[size_t(next_)])) ++next_;
}

bool FallBoard::fillRow(int i) {
    if (listAtEnd() && !restartList()) return false;
    skipShownWords();
    const BoardWord& w = (*list_)[size_t(next_)];
    const int recNo = next_ + 1;
    Row& r = rows_[size_t(i)];
    r.meaning = {w.id, w.meaning, w.word, recNo, 0, meaningLeft_, meaningTop(i)};
    r.word = {w.id, w.word, w.meaning, recNo, 0, wordLeft_, slotTop(i)};
    meanings_[size_t(i)] = {w.meaning, w.id};
    ++next_;
    return true;
}

int FallBoard::drawSourceRow() {
    // From slot 10 on, the word's meaning is still in the unseen queue.
    if (fallSlot_ >= VisibleRows) return fallSlot_;
    // With fewer slots than VisibleRows, the word comes from a random shown row whose word is not
    // in play: with rows 2 and 5 free, below(2) returning 1 picks row 5.
    std::vector<int> free;
    for (int r = 0; r < VisibleRows; ++r)
        if (rows_[size_t(r)].word.Status != 1) free.push_back(r);
    // Rows can be left marked in play (a duplicate word matched through its twin, a refill that
    // found no list): then any shown row serves, and its word may stand twice in the stack.
    const int n = free.empty() ? VisibleRows : int(free.size());
    // The clamp keeps an out-of-range random answer inside 0 to n-1.
    const int pick = std::clamp(random_.below(n), 0, n - 1);
    return free.empty() ? pick : free[size_t(pick)];
}

void FallBoard::nextWord() {
    TWord& source = rows_[size_t(drawSourceRow())].word;
    Slot& s = slots_[size_t(fallSlot_)];
    s.text = source.Text;
    s.wordId = source.WordId;
    s.fontSize = host_.wordFontSize(source.Text);
    s.top = 0;
    // Status 1 marks the row's word as in play, which drawSourceRow then avoids.
    source.Status = 1;
    host_.speak(source.Text);
}

bool FallBoard::turnTick() {
    if (phase_ != Phase::Turning) return false;
    TurnShape& t = turn_;
    // While the back shows and is taller than 4 pixels, back and face shrink by 4 and move down by
    // 2, keeping them centred; after that the back is reset and the face grows by 4 per tick.
    if (t.backVisible && t.backHeight > 4) {
        t.backHeight -= 4;
        t.backOffset += 2;
        t.faceHeight -= 4;
        t.faceOffset += 2;
    } else {
        t = {false, CellHeight, 0, t.faceHeight, t.faceOffset};
        if (t.faceHeight < CellHeight) {
            t.faceHeight += 4;
            t.faceOffset -= 2;
        }
    }
    // The turn ends, and the first word drops, once both heights are back to CellHeight.
    if (t.backHeight < CellHeight || t.faceHeight < CellHeight) return false;
    turn_ = {};
    dropFirstWord();
    return true;
}

FallBoard::Tick FallBoard::fallTick() {
    if (!fallRuns()) return Tick::Idle;
    if (full()) {
        phase_ = Phase::Over;
        return Tick::Full;
    }
    if (bursting_ || sliding_) return Tick::Waiting;
    Slot& falling = slots_[size_t(fallSlot_)];
    const int land = rows_[size_t(fallSlot_)].word.Y;
    // The word moves FallStepPx per tick and is clamped to its row's Y on the tick it reaches or
    // passes it.
    if (falling.top < land) falling.top += FallStepPx;
    if (falling.top < land) return Tick::Moved;
    falling.top = land;
    if (fallSlot_ < RowCount - 1) {
        // When the rules ask for it, a selection on the slot that just landed moves on to the new
        // falling word.
        if (rules_.selectionFollowsLanding && selWord_ == fallSlot_) ++selWord_;
        ++fallSlot_;
        nextWord();
    }
    return Tick::Landed;
}

void FallBoard::clickMeaning(int row) {
    // Only visible meaning rows can be picked; with a word already selected the click is judged at
    // once.
    if (!takesInput() || row < 0 || row >= VisibleRows) return;
    selMeaning_ = row;
    if (selWord_ >= 0) judge();
}

void FallBoard::clickWord(int slot) {
    // Slots past the falling one hold no word yet, so they cannot be picked.
    if (!takesInput() || slot < 0 || slot > fallSlot_) return;
    selWord_ = slot;
    if (selMeaning_ >= 0) judge();
}

void FallBoard::moveMeaningCursor(int step) {
    if (!takesInput()) return;
    // Wraps both ways: from row 0 a step of -1 gives ((-1 % 10) + 10) % 10 = 9 when VisibleRows is
    // 10.
    selMeaning_ = ((selMeaning_ + step) % VisibleRows + VisibleRows) % VisibleRows;
}

void FallBoard::moveWordCursor(int step) {
    if (!takesInput()) return;
    // Only slots 0 to fallSlot_ take part, so the wrap range grows as words land.
    const int n = fallSlot_ + 1;
    selWord_ = ((selWord_ + step) % n + n) % n;
}

void FallBoard::judge() {
    if (!takesInput() || selMeaning_ < 0 || selWord_ < 0) return;
    const Slot& w = slots_[size_t(selWord_)];
    const MeaningLabel& m = meanings_[size_t(selMeaning_)];
    // The pair matches by word id, not by text.
    if (w.wordId == m.wordId) {
        lastMatch_ = w.text + QLatin1Char('\n') + m.text;
        study_.recordAnswer(w.wordId, true);
        // The meaning's row is freed for drawSourceRow at once; the pair itself is removed in
        // shift when the burst ends.
        rows_[size_t(selMeaning_)].word.Status = 0;
        bursting_ = true;
        burstFrame_ = 0;
    } else {
        // A wrong pair is recorded against the meaning's word or the slot's word, as the rules
        // choose.
        study_.recordAnswer(rules_.wrongCountsMeaning ? m.wordId : w.wordId, false);
    }
}

void FallBoard::burstTick() {
    if (!bursting_) return;
    if (burstTicks_ == 1) burstFrame_ = 1;
    if (burstTicks_ == 2) {
        burstTicks_ = 0;
        bursting_ = false;
        shift();
    }
    // Counting on after the close-up makes every burst after a game's first one tick shorter.
    ++burstTicks_;
}

void FallBoard::shift() {
    // The matched meaning row m and word slot w are removed by moving every later entry down one
    // index; the two columns shift separately because m and w need not be equal.
    const int m = selMeaning_;
    const int w = selWord_;
    for (int i = m; i < RowCount - 1; ++i) {
        meanings_[size_t(i)] = meanings_[size_t(i + 1)];
        TWord& to = rows_[size_t(i)].word;
        const TWord& from = rows_[size_t(i + 1)].word;
        to.Text = from.Text;
        to.WordId = from.WordId;
        to.Status = from.Status;
    }
    for (int j = w; j < RowCount - 1; ++j) {
        Slot& to = slots_[size_t(j)];
        const Slot& from = slots_[size_t(j + 1)];
        to.text = from.text;
        to.wordId = from.wordId;
        to.fontSize = from.fontSize;
    }
    // If the falling word itself was matched, its slot gets a newly drawn word, which nextWord
    // starts from the top.
    if (w == fallSlot_) {
        nextWord();
    } else if (fallSlot_ > 0) {
        // The falling word, now one slot lower, falls on from where it was.
        --fallSlot_;
        slots_[size_t(fallSlot_)].top = slots_[size_t(fallSlot_ + 1)].top;
    }
    selMeaning_ = rules_.meaningHome;
    // With no word left to refill the last row, the selection is not moved on.
    if (!refillTopRow()) return;
    // A selection on the slot before the falling one moves onto the falling word.
    if (selWord_ == fallSlot_ - 1) selWord_ = fallSlot_;
}

bool FallBoard::refillTopRow() {
    if (listAtEnd() && !restartList()) return false;
    skipShownWords();
    const BoardWord& w = (*list_)[size_t(next_)];
    meanings_[RowCount - 1] = {w.meaning, w.id};
    TWord& r = rows_[RowCount - 1].word;
    r.WordId = w.id;
    r.Text = w.word;
    r.OtherText = w.meaning;
    r.RecNo = next_ + 1;
    r.Status = 0;
    ++next_;
    return true;
}

bool FallBoard::pushExtraWord() {
    if (!started_ || fallSlot_ >= RowCount - 1) return false;
    ++fallSlot_;
    // The advance of fallSlot_ stands even when this returns false.
    if (fallSlot_ >= RowCount - 1) return false;  // full now: the board stops at its next step
    // Every word moves one slot up without moving on the screen; the falling word takes the height
    // of the word below it, so it lands at the next step (with an empty stack it keeps its own).
    const int top = fallSlot_ - 1;
    TWord& source = rows_[size_t(drawSourceRow())].word;
    // Copying runs from the highest index down, so no slot is overwritten before it has been
    // copied.
    for (int i = top; i >= 0; --i) slots_[size_t(i + 1)] = slots_[size_t(i)];
    slots_[size_t(fallSlot_)].top = slots_[size_t(top)].top;
    slots_[size_t(top)].top = slotTop(top);
    // The new word enters slot 0 one cell from its place; slideStep moves slots 0 to top by
    // FallStepPx per step until slot 0 is home.
    slots_[0] = {source.Text, source.WordId, host_.wordFontSize(source.Text), slotTop(0) + CellHeight};
    // The selection keeps the same word, which now has the next index.
    ++selWord_;
    source.Status = 1;
    slideTop_ = top;
    sliding_ = true;
    return true;
}

bool FallBoard::slideStep() {
    if (!sliding_) return false;
    if (slots_[0].top > slotTop(0)) {
        for (int i = 0; i <= slideTop_; ++i) slots_[size_t(i)].top -= FallStepPx;
        return true;
    }
    // The last step snaps every moved slot to its exact top, as the step count need not divide the
    // distance evenly.
    for (int i = 0; i <= slideTop_; ++i) slots_[size_t(i)].top = slotTop(i);
    sliding_ = false;
    return false;
}

void FallBoard::togglePause() {
    // A pause before the first start is ignored.
    if (started_) paused_ = !paused_;
}

int FallBoard::selectedWordId() const {
    // 0 stands for no selected slot.
    return selWord_ >= 0 && selWord_ < RowCount ? slots_[size_t(selWord_)].wordId : 0;
}

bool FallBoard::meaningShown(int row) const {
    // Meanings and slots show only while the game runs or after it ends; during the turn the card
    // backs stand in their place.
    return row >= 0 && row < VisibleRows && (phase_ == Phase::Running || phase_ == Phase::Over);
}

bool FallBoard::slotShown(int s) const {
    return s >= 0 && s <= fallSlot_ && (phase_ == Phase::Running || phase_ == Phase::Over);
}

Picture FallBoard::meaningPicture(int row) const {
    if (row < 0 || row >= VisibleRows) return Picture::None;
    switch (phase_) {
    case Phase::Fresh: return Picture::CardBack;
    case Phase::Cleared: return Picture::None;
    case Phase::Turning: return turn_.backVisible ? Picture::CardBack : Picture::None;
    case Phase::Running:
    case Phase::Over: break;
    }
    return row == selMeaning_ ? Picture::Selected : Picture::MeaningIdle;
}

Picture FallBoard::slotPicture(int s) const {
    if (!slotShown(s)) return Picture::None;
    return s == selWord_ ? Picture::Selected : Picture::WordIdle;
}

}  // namespace qv::fallboard
