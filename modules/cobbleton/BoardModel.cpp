/*
 * Keeps the card-column board's play state: a queue of word and meaning cells filled at random
 * from study selections, a 13-by-6 board fed one row per tick through a preview row, each column's
 * lowest occupied row, and a hand of up to three cells. newGame seeds the board and must come
 * before tick, hover and press, each of which ends by sending the board through the host. Matches
 * found by decide go to the study records, the score and the host's burst.
 */
#include "BoardModel.h"

#include <algorithm>

namespace qv::cobbleton {

// Example: 1 to 3 repeats give 6 rows, and 5 repeats give 10.
int queueSizeFor(int reNumber) { return reNumber <= 3 ? 6 : 2 * reNumber; }

BoardModel::BoardModel(BoardHost& host, qv::shared::Study& study, qv::ui::Random& random)
    : host_(host), study_(study), random_(random) {
    lowest_.fill(-1);
    queue_.resize(size_t(std::max(kRows, queueSize_)));
}

void BoardModel::fixQueueSize() {
    queueSize_ = queueSizeFor(reNumber_);
    queue_.assign(size_t(std::max(kRows, queueSize_)), {});
}

bool BoardModel::selectIntoList() {
    auto sel = study_.selectGroup();
    if (!sel || sel->empty()) return false;
    words_ = std::move(*sel);
    pos_ = 0;
    return true;
}

// Walks square rings of growing radius around (r0, c0), clipped to the used queue rows and to the
// columns: left edge down, bottom edge right, right edge up, top edge left.
std::optional<std::pair<int, int>> BoardModel::findFreeCell(int r0, int c0) const {
    auto freeAt = [&](int r, int c) { return queue_[size_t(r)][size_t(c)].wordId == 0; };
    const int last = queueSize_ - 1;
    for (int i = 1; i < std::max(kCols, queueSize_); ++i) {
        const int top = std::max(0, r0 - i), bottom = std::min(last, r0 + i);
        const int left = std::max(0, c0 - i), right = std::min(kCols - 1, c0 + i);
        for (int r = top; r < bottom; ++r)
            if (freeAt(r, left)) return std::pair{r, left};
        for (int c = left; c < right; ++c)
            if (freeAt(bottom, c)) return std::pair{bottom, c};
        for (int r = bottom; r > top; --r)
            if (freeAt(r, right)) return std::pair{r, right};
        for (int c = right; c > left; --c)
            if (freeAt(top, c)) return std::pair{top, c};
    }
    // Clipped rings can miss corners; a plain scan settles it and ends.
    for (int r = 0; r <= last; ++r)
        for (int c = 0; c < kCols; ++c)
            if (freeAt(r, c)) return std::pair{r, c};
    return std::nullopt;
}

void BoardModel::fillQueue() {
    for (int r = 0; r < queueSize_; ++r)
        for (auto& q : queue_[size_t(r)]) q = QueueCell{};
    // Each word takes 2 * reNumber_ cells, so count words fill the queue: 6 rows by 6 columns with
    // 3 repeats gives 36 / 6 = 6 words, and one repeat gives 18.
    const int count = (queueSize_ * kCols) / (2 * reNumber_);
    auto place = [&](const Word& w, int status) {
        int r = random_.below(queueSize_), c = random_.below(kCols);
        // An occupied random cell moves the card to a nearby free one; with no free cell the card
        // is dropped.
        if (queue_[size_t(r)][size_t(c)].wordId != 0) {
            auto f = findFreeCell(r, c);
            if (!f) return;
            std::tie(r, c) = *f;
        }
        const bool word = status == kWord;
        queue_[size_t(r)][size_t(c)] =
            QueueCell{w.id, word ? w.word : w.meaning, word ? w.meaning : w.word, int(pos_), status};
    };
    for (int k = 0; k < count; ++k) {
        // Running out of words fetches a fresh selection; if that fails, the rest of the queue
        // stays empty.
        if (pos_ >= words_.size() && !selectIntoList()) return;
        const Word w = words_[pos_];
        for (int n = 0; n < reNumber_; ++n) {
            place(w, kWord);
            place(w, kMeaning);
        }
        ++pos_;
    }
}

Cell BoardModel::styled(const QueueCell& q) const {
    return Cell{q.text, q.wordId, q.status == kWord ? kWord : kMeaning, false};
}

bool BoardModel::newGame() {
    std::optional<qv::shared::StudyGroup> group = study_.newGroup();
    if (!group || group->words.empty()) return false;
    words_ = std::move(group->words);
    pos_ = 0;
    fillQueue();
    // Every column starts with row 0 shown, so each lowest row is 0; queue row 1 waits as the
    // preview, and the next tick reads queue row 2.
    for (int c = 0; c < kCols; ++c) {
        board_[0][size_t(c)] = styled(queue_[0][size_t(c)]);
        board_[0][size_t(c)].shown = true;
        lowest_[size_t(c)] = 0;
        preview_[size_t(c)] = styled(queue_[1][size_t(c)]);
    }
    host_.sendBoard();
    nextQueueRow_ = 2;
    running_ = true;
    return true;
}

void BoardModel::clear() {
    for (auto& row : board_)
        for (auto& cell : row) cell.shown = false;
    for (int r = 0; r < queueSize_; ++r)
        for (auto& q : queue_[size_t(r)]) q.wordId = 0;
    hand_.clear();
}

bool BoardModel::gameOverNow() const {
    for (int c = 0; c < kCols; ++c)
        if (lowest_[size_t(c)] >= kRows - 1) return true;
    // The hand counts against the current column: lowest row 9 with three cells held reaches 12,
    // the bottom row, and ends the game.
    return lowest_[size_t(current_)] + int(hand_.size()) >= kRows - 1;
}

bool BoardModel::tick() {
    if (gameOverNow()) return false;
    for (int c = 0; c < kCols; ++c) {
        // Contents slide down a row while each position keeps its own shown flag, so visibility
        // stays with the slot; the new lowest row is revealed after the shift.
        for (int r = kRows - 1; r >= 1; --r) {
            const bool shown = board_[size_t(r)][size_t(c)].shown;
            board_[size_t(r)][size_t(c)] = board_[size_t(r - 1)][size_t(c)];
            board_[size_t(r)][size_t(c)].shown = shown;
        }
        const bool shown = board_[0][size_t(c)].shown;
        board_[0][size_t(c)] = preview_[size_t(c)];
        board_[0][size_t(c)].shown = shown;
        preview_[size_t(c)] = styled(queue_[size_t(nextQueueRow_)][size_t(c)]);
        int& low = lowest_[size_t(c)];
        ++low;
        board_[size_t(low)][size_t(c)].shown = true;
    }
    if (++nextQueueRow_ >= queueSize_) {
        nextQueueRow_ = 0;
        fillQueue();
    }
    host_.sendBoard();
    return true;
}

bool BoardModel::columnOk(int c) const {
    // The hand needs room for all held cells, and it crosses every column between current_ and c,
    // so each of those must stay under the limit: holding 2 makes the limit 11.
    const int limit = kRows - int(hand_.size());
    if (lowest_[size_t(c)] >= limit) return false;
    for (int k = std::min(current_, c); k <= std::max(current_, c); ++k)
        if (lowest_[size_t(k)] >= limit) return false;
    return true;
}

bool BoardModel::hover(int x) {
    for (int c = 0; c < kCols; ++c) {
        // Edges are shared: x = 140 matches columns 0 and 1, and the later one wins. A matching
        // column that is blocked returns false at once.
        if (x < c * kCellW || x > c * kCellW + kCellW) continue;
        if (!columnOk(c)) return false;
        current_ = c;
    }
    if (running_) {
        host_.sendBoard();
        host_.sendCursor(current_, lowest_[size_t(current_)]);
    }
    return true;
}

void BoardModel::press(Button b) {
    if (sound_) host_.playSound("MusPoint");
    const size_t c = size_t(current_);
    // Taking moves the current column's lowest cell into the hand and raises that column's lowest
    // row by one; an empty column, with lowest row -1, gives nothing.
    if (b == Button::Left && hand_.size() < size_t(kMaxHeld)) {
        const int r = lowest_[c];
        if (r < 0) return;
        Cell& cell = board_[size_t(r)][c];
        if (cell.status == kMeaning) {
            if (sound_) host_.playSound("MusPoint");
        } else if (speak_) {
            host_.speak(cell.text);
        }
        hand_.push_back(cell);
        hand_.back().shown = true;
        cell.shown = false;
        cell.text.clear();
        cell.wordId = 0;
        --lowest_[c];
    } else if (b == Button::Right && !hand_.empty()) {
        if (lowest_[c] >= kRows - 1) return;
        // The hand goes back last-taken first; a full column stops it (the rest stays in the hand).
        while (!hand_.empty() && lowest_[c] < kRows - 1) {
            const int r = ++lowest_[c];
            board_[size_t(r)][c] = hand_.back();
            board_[size_t(r)][c].shown = true;
            hand_.pop_back();
            // Each put-back cell is judged at once, so a burst lowers the column by two before the
            // next held cell goes in.
            decide();
        }
    }
    host_.sendBoard();
}

void BoardModel::decide() {
    const int c = current_;
    const int r = lowest_[size_t(c)];
    lastPut_ = c;
    if (r < 1) return;
    Cell& low = board_[size_t(r)][size_t(c)];
    Cell& up = board_[size_t(r - 1)][size_t(c)];
    // A match needs the same nonzero word id in both cells, with one word and one meaning.
    if (low.wordId == 0 || low.wordId != up.wordId || low.status == up.status) return;
    lowest_[size_t(c)] -= 2;
    study_.recordAnswer(low.wordId, true);
    low.shown = up.shown = false;
    const Cell& word = low.status == kWord ? low : up;
    const Cell& meaning = low.status == kWord ? up : low;
    hint_ = word.text + QLatin1Char(' ') + meaning.text;
    ++score_;
    host_.sendScore(score_);
    host_.burst(r - 1, c);
    // After a burst, shown is rebuilt for the whole board: a row is shown exactly when it is at or
    // above its column's lowest row.
    for (int rr = 0; rr < kRows; ++rr)
        for (int cc = 0; cc < kCols; ++cc) board_[size_t(rr)][size_t(cc)].shown = rr <= lowest_[size_t(cc)];
}

int BoardModel::masteredCandidate() const {
    const int r = lowest_[size_t(lastPut_)];
    // An empty last put-back column, or a cell without a word id, gives 0.
    if (r < 0) return 0;
    const int id = board_[size_t(r)][size_t(lastPut_)].wordId;
    return id >= 1 ? id : 0;
}

}  // namespace qv::cobbleton
