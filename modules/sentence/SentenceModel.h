#pragma once
// The sentence game without widgets: the lesson tree and its keys, moving between the sentences and
// lessons of the Sentence table, and the board on which a sentence cut into pieces is scrambled onto
// tiles and rebuilt slot by slot. The window (ChildUnit) is a view of it; the database, speech and
// message boxes come through SentenceHost, chance from the random source.
#include "ui/clock.h"

#include <QPoint>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace qv::sentence {

// The board: 36 slots above, 36 tiles below, six to a row.
constexpr int kBoardSize = 36;
constexpr int kColumns = 6;

// A piece of a sentence and its number: its own index, or that of the first equal piece (letter
// case ignored, trailing blank included), so either tile of an equal word fits either slot.
struct Piece {
    QString text;
    int number = 0;
    bool operator==(const Piece&) const = default;
};

// Cuts an English sentence into pieces: each piece but the last ends with the blank after it, the
// closing punctuation mark belongs to none, commas go except one ending a piece. Pieces that are
// empty once trimmed are left out, and at most kBoardSize pieces are kept.
std::vector<Piece> cutSentence(const QString& sentence);

// How a piece reads on a dealt tile: a one-character word in capitals, any other as written.
QString tileText(const QString& piece);
// How a picked or placed piece reads: in lower case, except the word "I".
QString placedText(const QString& piece);

// The lesson tree: one root, three books, their lessons. A state index is seven digits: series
// (2), book (2), lesson (3; 000 for the root and the books).
struct LessonNode {
    int stateIndex = 0;
    QString text;
};
const std::vector<LessonNode>& lessonTree();
bool isLessonNode(int stateIndex);
// "新概念" + book + lesson for a lesson node; empty for the root, a book or an unknown index.
QString lessonKeyOf(int stateIndex);
// The two digits before the final "课", when the key ends so.
std::optional<int> lessonNumber(const QString& key);

constexpr const char* kDefaultLesson = "新概念第二册第01课";

// The way a picked word flies from its tile up to a slot, and back; each ends exactly on its goal.
std::vector<QPoint> flightOut(QPoint tile, QPoint slot);
std::vector<QPoint> flightBack(QPoint slot, QPoint tile);

// One row of a lesson.
struct SentenceRow {
    QString engl;
    QString chin;
};

class SentenceHost {
public:
    virtual ~SentenceHost() = default;
    // The distinct lesson keys in ascending order; the rows of one lesson in the database's order.
    // Both may throw (a missing table).
    virtual std::vector<QString> lessonKeys() = 0;
    virtual std::vector<SentenceRow> lessonRows(const QString& key) = 0;
    virtual void speak(const QString& text) = 0;
    virtual void inform(const QString& text) = 0;
};

// A slot, a tile or the moving tile.
struct Cell {
    QString caption;  // the piece; empty for an empty slot or tile
    int tag = 0;      // the piece's number
    bool shown = false;
};

class Board {
public:
    enum class Drop { Ignored, Fit, Miss };

    // Empties and hides every slot, tile and the moving tile.
    void clear();
    // Cuts the sentence, numbers its pieces and deals them in scrambled order onto the tiles; the
    // last piece always lands on the last tile.
    void deal(const QString& sentence, const std::function<int(int)>& randomBelow);
    // Picks a tile up onto the moving tile; false for an empty or unknown tile.
    bool pick(int tile);
    // Drops the picked word on a slot: it fits when the numbers agree; otherwise the tile stays
    // picked. Ignored without a pick or on a filled or unused slot.
    Drop drop(int slot);
    // The first empty slot in use, -1 when none.
    int firstEmptySlot() const;
    bool complete() const { return wordsLeft_ < 0; }
    void resetCounters() { rightCount_ = wrongCount_ = wordsLeft_ = 0; }

    const Cell& slot(int i) const { return slots_[size_t(i)]; }
    const Cell& tile(int i) const { return tiles_[size_t(i)]; }
    const Cell& moving() const { return moving_; }
    int picked() const { return picked_; }
    int lastIndex() const { return lastIndex_; }
    int wordsLeft() const { return wordsLeft_; }
    int rightCount() const { return rightCount_; }
    int wrongCount() const { return wrongCount_; }

private:
    std::array<Cell, kBoardSize> slots_{};
    std::array<Cell, kBoardSize> tiles_{};
    Cell moving_;
    int picked_ = -1;
    int lastIndex_ = -1;
    int wordsLeft_ = 0;
    int rightCount_ = 0;
    int wrongCount_ = 0;
};

class SentenceModel {
public:
    static constexpr int kRadios = 10;

    explicit SentenceModel(SentenceHost& host, qv::ui::Random& random = qv::ui::appRandom())
        : host_(host), random_(random) {}

    // Every module start: counters zeroed, the radio list filled, the default lesson prepared
    // (closed). The board keeps what it shows.
    void enter();
    // A click in the lesson tree.
    void chooseNode(int stateIndex);
    // "开始".
    void start();
    // The radio list: a click on radio n, and the paging button.
    void radioClick(int n);
    void contSelect();
    // "上一句", "下一句", "上一课", "下一课".
    void prevSentence();
    void nextSentence();
    void prevLesson();
    void nextLesson();
    // Shows the next sentence of the open lesson (the current one when asked to stay), wrapping
    // from the last to the first; nothing while the lesson is closed.
    void load();
    // "朗读": the current sentence, while the lesson is open.
    void recite();

    // Picking speaks the word.
    bool pick(int tile);
    Board::Drop drop(int slot) { return board_.drop(slot); }

    const Board& board() const { return board_; }
    const QString& lessonKey() const { return lessonKey_; }
    const QString& lessonTitle() const { return lessonTitle_; }
    const QString& status() const { return status_; }
    const QString& meaning() const { return meaning_; }
    bool startEnabled() const { return startEnabled_; }
    bool reciteEnabled() const { return reciteEnabled_; }
    bool lessonOpen() const { return open_; }
    int rowCount() const { return int(rows_.size()); }
    int row() const { return row_; }  // from 0
    const QString& radio(int n) const { return radios_[size_t(n)]; }
    bool radioShown(int n) const { return !radios_[size_t(n)].isEmpty(); }

private:
    void openLesson();
    void closeLesson();
    // Opens a closed lesson; false, after its box, when it has no rows.
    bool openWithRows();
    void clearRadios();
    void moveToLesson(int number);

    SentenceHost& host_;
    qv::ui::Random& random_;
    Board board_;
    QString lessonKey_;
    QString lessonTitle_;
    bool stayOnRow_ = false;
    bool prepared_ = false;
    bool open_ = false;
    std::vector<SentenceRow> rows_;
    int row_ = 0;
    QString status_;
    QString meaning_;
    bool startEnabled_ = true;
    bool reciteEnabled_ = false;
    bool keysOpen_ = false;
    std::vector<QString> keys_;
    size_t keyPos_ = 0;
    std::array<QString, kRadios> radios_{};
};

}  // namespace qv::sentence
