#pragma once
// The falling-word board without widgets: thirteen meaning rows beside thirteen word slots, the
// fall, pairing and judging, the burst, the close-up after a match, the refill, the end of the game
// and the restart. It is driven by ticks (fall, burst, opening turn) and by selections; the window
// is a view over it and supplies what is its own through BoardHost, the study records of the board's
// player come from the frame (Study) and chance from the random source. Tumblestack plays one board,
// the duel two; what differs between them is a BoardRules value, not a second board.
#include "PubRecord.h"
#include "Study.h"
#include "StudyWords.h"
#include "ui/clock.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace qv::fallboard {

constexpr int ColCount = 2;  // 0 meanings, 1 words
constexpr int CellWidth = 140;
constexpr int CellHeight = 45;
// A cell's text keeps inside the rounded frame of its picture.
constexpr int CellTextInsetX = 6;
constexpr int CellTextInsetY = 3;
constexpr int RowCount = 13;     // rows and slots 0 (bottom) to 12 (top)
constexpr int VisibleRows = 10;  // meaning rows 10 to 12 are a queue that is never shown
constexpr int FallStepPx = 5;
constexpr int WordFontMax = 14;
constexpr int BurstIntervalMs = 20;
constexpr int TurnIntervalMs = 10;
constexpr int DefaultFallInterval = 2;  // tenths of a second per fall step

// Top of meaning row i and landing top of word slot s (slot 0 lands at 600, slot 12 at 0).
constexpr int meaningTop(int row) { return (CellHeight + 15) * (VisibleRows - row - 1) + 35; }
constexpr int slotTop(int slot) { return (CellHeight + 5) * (RowCount - slot - 1); }

// Cell names: prefix, two-digit row or slot, two-digit column ("ViewL0501"). The view finds a
// clicked cell from its name.
QString cellName(const QString& prefix, int index, int column);
struct CellRef {
    int index = -1;
    int column = -1;
};
std::optional<CellRef> parseCellName(const QString& name);

// One word of the list: ID, 单词, 词意.
using BoardWord = qv::shared::StudyWord;

// Pictures on the cell backgrounds (Mediapak names).
enum class Picture { None, CardBack, MeaningIdle, WordIdle, Selected };
const char* pictureName(Picture p);

class BoardHost {
public:
    virtual ~BoardHost() = default;
    // The largest point size from WordFontMax down at which the word is narrower than a cell.
    virtual int wordFontSize(const QString& word) = 0;
    virtual void speak(const QString& word) = 0;
    // The empty-list box: a fresh selection at the end of the word list had no word left.
    virtual void showEmptyGroup() = 0;
};

// What one board does its own way. The defaults are Tumblestack's mouse board.
struct BoardRules {
    // Every game opens with the card turn before the first word falls.
    bool openingTurn = true;
    // A selected falling word hands its selection on to the next falling word when it lands.
    bool selectionFollowsLanding = true;
    // The meaning selection after a match and at a start: -1 none (mouse), or a cursor's home row.
    int meaningHome = -1;
    // A wrong pair is recorded against the selected meaning's word (or else against the word's).
    bool wrongCountsMeaning = true;
    // At the end of the word list: a fresh selection from the study records, or back to its first
    // record.
    enum class AtListEnd { Reselect, Wrap };
    AtListEnd atListEnd = AtListEnd::Reselect;
};

class FallBoard {
public:
    enum class Phase {
        Fresh,    // never started: card backs in the meaning column
        Cleared,  // cleared for a restart that has not started (yet)
        Turning,  // the opening card turn
        Running,  // words fall
        Over,     // the stack is full
    };
    enum class Tick { Idle, Waiting, Moved, Landed, Full };

    struct Slot {
        QString text;
        int wordId = 0;
        int fontSize = WordFontMax;
        int top = 0;  // label and background move together
    };
    struct MeaningLabel {
        QString text;
        int wordId = 0;
    };
    // The opening turn of one meaning cell (all ten turn alike): the back shrinks to its middle
    // line, then the face grows back from it.
    struct TurnShape {
        bool backVisible = true;
        int backHeight = CellHeight;
        int backOffset = 0;  // from the row's top
        int faceHeight = CellHeight;
        int faceOffset = 0;
    };

    FallBoard(BoardHost& host, qv::shared::Study& study, BoardRules rules = {},
              qv::ui::Random& random = qv::ui::appRandom());

    // Cell positions: the left edges of the meaning column and the word column.
    void locate(int meaningLeft, int wordLeft);

    // The restart's clearing: every cell hidden, the row records' ids 0, timers and pause off.
    // Texts stay (a refill compares against them).
    void clear();
    // Takes a new group from the study records, fills the rows from its first word on and starts the
    // opening turn, or drops the first word at once when the rules have no turn. False when the group
    // failed or is empty (said so), or the list ran out and no fresh one came: the game does not start.
    bool start();
    // The duel plays one list on two boards: starts this board with the rows, the list and the
    // list place of `other`, which has just started, with none of the rows in play.
    void startLike(const FallBoard& other);

    // One step of the opening turn; true when it ended (the first word is then falling).
    bool turnTick();
    // One fall step (the fall timer).
    Tick fallTick();
    // One burst step (20 ms); the last one runs the close-up.
    void burstTick();

    // Clicks: a meaning row or a word slot. Ignored unless the board takes input. A click that
    // leaves both a meaning and a word selected judges them.
    void clickMeaning(int row);
    void clickWord(int slot);
    // Keyboard cursors (wrapping) and Enter.
    void moveMeaningCursor(int step);
    void moveWordCursor(int step);
    void judge();

    // The duel's penalty: the stack grows by one slot and an extra word comes in at the bottom; the
    // stack then slides up (slideStep until it returns false). A full stack takes nothing: the
    // board never goes past slot 12. False when no word was inserted.
    bool pushExtraWord();
    // One 5-pixel step of the slide after an extra word; false once the stack sits in its slots.
    bool slideStep();
    bool sliding() const { return sliding_; }

    // "暂停" / "继续". The fall runs and the board takes input only while running and not paused;
    // the burst and the turn go on.
    void togglePause();

    // State for the view and the window.
    Phase phase() const { return phase_; }
    bool started() const { return started_; }
    bool paused() const { return paused_; }
    bool turning() const { return phase_ == Phase::Turning; }
    bool bursting() const { return bursting_; }
    bool fallRuns() const { return phase_ == Phase::Running && !paused_; }
    bool takesInput() const { return fallRuns() && !bursting_; }
    bool full() const { return fallSlot_ + 1 >= RowCount; }

    int fallSlot() const { return fallSlot_; }
    int selMeaning() const { return selMeaning_; }
    int selWord() const { return selWord_; }
    int burstTicks() const { return burstTicks_; }
    int burstFrame() const { return burstFrame_; }
    // The word id of the selected word cell (0 for none): what the mastered question concerns.
    int selectedWordId() const;

    const TWord& meaningRecord(int row) const { return rows_[size_t(row)].meaning; }
    const TWord& wordRecord(int row) const { return rows_[size_t(row)].word; }
    const MeaningLabel& meaningLabel(int row) const { return meanings_[size_t(row)]; }
    const Slot& slot(int s) const { return slots_[size_t(s)]; }
    bool meaningShown(int row) const;  // the label of meaning row `row`
    bool slotShown(int s) const;
    Picture meaningPicture(int row) const;  // None: background hidden
    Picture slotPicture(int s) const;
    const TurnShape& turnShape() const { return turn_; }
    // The last match: word and meaning, for the hint line; empty before the first.
    const QString& lastMatch() const { return lastMatch_; }
    int listPosition() const { return next_; }

private:
    struct Row {
        TWord meaning;
        TWord word;
    };

    bool listAtEnd() const;
    bool restartList();
    bool repeatsBoard(const BoardWord& w) const;
    void skipShownWords();
    bool fillRow(int i);
    void nextWord();
    int drawSourceRow();
    void begin();
    void dropFirstWord();
    void shift();
    bool refillTopRow();

    BoardHost& host_;
    qv::shared::Study& study_;
    qv::ui::Random& random_;
    BoardRules rules_;
    int meaningLeft_ = 0;
    int wordLeft_ = 0;

    std::shared_ptr<std::vector<BoardWord>> list_ = std::make_shared<std::vector<BoardWord>>();
    int next_ = 0;  // the list's current record

    std::array<Row, RowCount> rows_{};
    std::array<MeaningLabel, RowCount> meanings_{};
    std::array<Slot, RowCount> slots_{};

    Phase phase_ = Phase::Fresh;
    bool started_ = false;
    bool paused_ = false;
    bool bursting_ = false;
    bool sliding_ = false;
    int slideTop_ = 0;  // the highest landed slot of a slide
    int fallSlot_ = 0;
    int selMeaning_ = -1;
    int selWord_ = 0;
    int burstTicks_ = 0;
    int burstFrame_ = 0;
    TurnShape turn_;
    QString lastMatch_;
};

}  // namespace qv::fallboard
