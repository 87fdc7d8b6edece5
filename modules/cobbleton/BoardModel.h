#pragma once
// The card-column board without widgets: six columns of word and meaning cells hang from the top and
// move down one row every tick; the player takes up to three of the current column's lowest cells and
// puts them back under any column; a word put directly under (or over) its own meaning bursts both.
// The window (ChildUnit) is a view over it and supplies what is its own through BoardHost; the study
// records come from the frame (Study) and chance from the random source.
#include "Study.h"
#include "StudyWords.h"
#include "ui/clock.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace qv::cobbleton {

using Word = qv::shared::StudyWord;

inline constexpr int kRows = 13;  // row 0 at the top, row 12 next to the base
inline constexpr int kCols = 6;
inline constexpr int kCellW = 140;
inline constexpr int kCellH = 45;
inline constexpr int kMaxHeld = 3;

// A cell's kind as the board shows it: a word or a meaning (an empty queue cell shows as a blank meaning).
enum Status { kWord = 0, kMeaning = 1 };

// One cell of the word queue.
struct QueueCell {
    int wordId = 0;  // 0 = empty
    QString text;
    QString otherText;
    int recNo = -1;
    int status = -1;  // 0 word, 1 meaning, -1 empty
};

// One cell of the board or of the hand.
struct Cell {
    QString text;
    int wordId = 0;
    int status = kMeaning;
    bool shown = false;
    bool operator==(const Cell&) const = default;
};

// The queue holds 6 rows for one to three repeats of each word, else two rows per repeat.
int queueSizeFor(int reNumber);

class BoardHost {
public:
    virtual ~BoardHost() = default;
    virtual void playSound(const char* name) = 0;
    virtual void speak(const QString& word) = 0;
    // Show the two burst frames over the matched pair (board rows of the upper cell, column).
    virtual void burst(int upperRow, int column) = 0;
    // What goes to the peer.
    virtual void sendBoard() = 0;
    virtual void sendCursor(int column, int lowestRow) = 0;
    virtual void sendScore(int score) = 0;
};

class BoardModel {
public:
    BoardModel(BoardHost& host, qv::shared::Study& study, qv::ui::Random& random = qv::ui::appRandom());

    // "重复单词数：" (1..10), read whenever the queue is filled.
    void setReNumber(int n) { reNumber_ = n; }
    int reNumber() const { return reNumber_; }
    // Fixes the queue size from the current repeat count (once, when the window is shown).
    void fixQueueSize();
    int queueSize() const { return queueSize_; }
    void setSound(bool on) { sound_ = on; }
    void setSpeak(bool on) { speak_ = on; }

    // "新游戏"/"开始": a new group from the study records. False (and nothing starts) when it failed
    // or is empty (said so). Later words come from fresh selections whenever the queue is filled.
    bool newGame();
    // A restart's clearing, before its group is selected: board, queue and hand empty.
    void clear();
    // The timer: true when it pushed a row, false when the game is over (nothing else happens then).
    bool tick();
    bool gameOverNow() const;
    // Pointer at x in the board's coordinates.
    bool hover(int x);
    enum class Button { Left, Right, Middle };
    void press(Button b);
    // The word the mastered box asks about (Del): the lowest cell of the last put-back column; 0 = none.
    int masteredCandidate() const;

    // Fills the queue at random (also when it runs out during a game).
    void fillQueue();
    // A free queue cell near (r0, c0): the rings around it, then every cell; nullopt when the queue is full.
    std::optional<std::pair<int, int>> findFreeCell(int r0, int c0) const;

    // State for the view and the tests.
    const Cell& cell(int r, int c) const { return board_[r][c]; }
    const std::array<Cell, kCols>& preview() const { return preview_; }
    const std::vector<Cell>& hand() const { return hand_; }
    int lowestRow(int c) const { return lowest_[c]; }
    int currentColumn() const { return current_; }
    int lastPutColumn() const { return lastPut_; }
    bool running() const { return running_; }
    int ownScore() const { return score_; }
    int nextQueueRow() const { return nextQueueRow_; }
    const QString& hint() const { return hint_; }
    const std::vector<std::array<QueueCell, kCols>>& queue() const { return queue_; }
    // Beam from the current column's lowest cell to the hand: its top in board pixels.
    int beamTop() const { return lowest_[current_] * kCellH; }

private:
    Cell styled(const QueueCell& q) const;
    bool columnOk(int c) const;
    void decide();
    bool selectIntoList();

    BoardHost& host_;
    qv::shared::Study& study_;
    qv::ui::Random& random_;
    int reNumber_ = 3;
    int queueSize_ = 6;
    bool sound_ = false;
    bool speak_ = false;

    std::vector<Word> words_;
    size_t pos_ = 0;
    std::vector<std::array<QueueCell, kCols>> queue_;
    std::array<std::array<Cell, kCols>, kRows> board_{};
    std::array<Cell, kCols> preview_{};
    std::array<int, kCols> lowest_{};
    std::vector<Cell> hand_;
    int current_ = 0;
    int lastPut_ = 0;
    int nextQueueRow_ = 0;
    bool running_ = false;
    int score_ = 0;
    QString hint_;
};

}  // namespace qv::cobbleton
