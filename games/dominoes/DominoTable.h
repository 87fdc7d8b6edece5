#pragma once
// The rules both dominoes games play by, without widgets: the 25 word tiles on the table, filling
// them with words and blanks, the placement scan that decides which blank a laid tile fills, the
// cell-size change, and the chord mouse protocol (press, drag, turn, lay). The solo game (Dominoes)
// and the game against the computer (Tileduel) drive a DominoTable with their own turn rules.
#include "StudyWords.h"
#include "WordTile.h"

#include <QChar>
#include <QPoint>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace qv::dominoes {

namespace tile = qv::shared::tile;

constexpr int kTileCount = 25;

// Which colour a tile shows: the table's, the pressed colour while the left button holds a face-up
// tile, or the placed colour.
enum class Look { Table, Pressed, Placed };

// One tile: the word it carries, as the tile control carries it, and where it lies.
struct Tile {
    int wordId = 0;
    QString source;       // the full word
    QString acceptation;  // its meaning
    QString words;        // what the cells show: the word with the blank's character as a space, or the full word
    int id = 0;           // 1-based position of the blank in words; 0 once filled
    QChar blankChar;      // the character the blank hides
    int status = 0;       // 1: the player's tile; 0: not the player's
    QPoint pos;           // top-left on the table
    bool vert = false;
    bool shown = false;
    bool faceUp = false;
    bool placed = false;  // on the table for good
    Look look = Look::Table;
    unsigned z = 0;  // stacking order: higher lies in front

    int cells() const { return int(words.size()) < tile::kMaxCells ? int(words.size()) : tile::kMaxCells; }
    bool blankOpen() const { return id != 0; }
    // Whether `cell` is the open blank: it shows a space but holds no letter, so it neither fills a
    // blank nor is filled as a letter, whatever character it hides.
    bool blankAt(int cell) const { return id == cell + 1; }
};

// A word of the study group.
using TileWord = qv::shared::StudyWord;

// The words of a group that a tile can carry: a word without characters cannot carry a blank and is
// left out.
std::vector<TileWord> tileWords(std::vector<TileWord> group);

// Where a laid tile S meets a placed tile P: S's cell j lies on P's cell k, and which tile's blank
// the letter of the other fills.
struct Hit {
    int placed = -1;  // P
    int cellS = 0;    // j
    int cellP = 0;    // k
    int filled = -1;  // P (S's letter fills P's blank) or S (P's letter fills S's blank)
    QPoint shift;     // what S moves by so the two cells lie exactly on each other
};

// Letters a to z as their upper case, every other character as it is: two characters match when
// their folds are equal.
inline char16_t FoldChar(QChar c) {
    const char16_t u = c.unicode();
    return u >= u'a' && u <= u'z' ? char16_t(u - u'a' + u'A') : u;
}
inline bool SameChar(QChar a, QChar b) { return FoldChar(a) == FoldChar(b); }

class DominoTable {
public:
    std::array<Tile, kTileCount>& tiles() { return tiles_; }
    const std::array<Tile, kTileCount>& tiles() const { return tiles_; }
    Tile& operator[](int i) { return tiles_[size_t(i)]; }
    const Tile& operator[](int i) const { return tiles_[size_t(i)]; }

    int cellSize() const { return cell_; }
    void setCellSize(int c) { cell_ = c; }
    // Tiles 0 .. dealCount-1 have been dealt.
    int dealCount() const { return deal_; }
    void setDealCount(int n) { deal_ = n; }

    QSize tileSize(int t) const;
    // Table position of a tile's cell.
    QPoint cellPos(int t, int cell) const { return (*this)[t].pos + tile::cellOffset(cell_, (*this)[t].vert, cell); }
    // Where a tile lying as a row or a column (`vert`) goes so that its cell `cell` lies on cell
    // `onCell` of tile t.
    QPoint posOnto(bool vert, int cell, int t, int onCell) const {
        return cellPos(t, onCell) - tile::cellOffset(cell_, vert, cell);
    }
    bool anyPlaced() const;

    // Hides every tile and turns it back to a row, ready for a deal.
    void gather();
    // Tile t joins a hand: shown at `pos`, owned by `status`, face up or down.
    void deal(int t, QPoint pos, int status, bool faceUp);
    void bringToFront(int t);
    // Turns a tile about its centre (a row becomes a column and back).
    void turn(int t);

    // Lays the first tile of a game where it lies.
    void layFirst(int s);
    // The first match, in the order placed tile, S's cells, P's cells: a cell of S close to a cell
    // of P (within half a cell on each axis) whose letter fills the other's blank, and where S,
    // snapped onto that cell, lies clear of every other letter.
    std::optional<Hit> scan(int s) const;
    // Whether tile s, lying as a row or a column (`vert`) at `pos`, leaves every letter on the table
    // in view (PlacedLetters::clear).
    bool liesClear(int s, bool vert, QPoint pos, int p, int cellP) const;
    // Lays S as the hit says: snaps it onto P, fills the blank, marks S placed. Returns the filled
    // tile's index.
    int lay(int s, const Hit& hit);

    // A new cell size for every tile. The placed tiles stay a connected lattice: the first placed
    // tile is centred on the table (`table` is its size) and every other placed tile keeps its
    // offset in cells from it. Tiles in the hand only change size.
    void rescale(int cell, QSize table);

private:
    std::array<Tile, kTileCount> tiles_{};
    int cell_ = 30;
    int deal_ = 0;
    unsigned zTop_ = 0;
};

// Where the letter cells of the placed tiles lie, taken once, so that a search trying many layings
// checks each without walking the table again.
class PlacedLetters {
public:
    // Every placed tile but `except`.
    explicit PlacedLetters(const DominoTable& table, int except = -1);

    // Whether a tile of n cells, lying as a row or a column (`vert`) at `pos`, leaves every letter in
    // view: its cells lie on no cell of a placed tile but cell `cellP` of placed tile p, the one it
    // crosses. A tile over other letters would show misspelt words.
    bool clear(int n, bool vert, QPoint pos, int p, int cellP) const;

private:
    // A tile's cells: n squares of edge `cell_` from (x, y), a pitch apart down or across.
    struct Line {
        int tile, x, y, n;
        bool vert;
        int right, bottom;  // the far edges of the last cell, exclusive
    };
    Line line(int tile, int n, bool vert, QPoint pos) const {
        const QPoint first = pos + tile::cellOffset(cell_, vert, 0);
        const int along = (n - 1) * tile::pitch(cell_) + cell_;
        return {tile,
                first.x(),
                first.y(),
                n,
                vert,
                first.x() + (vert ? cell_ : along),
                first.y() + (vert ? along : cell_)};
    }

    int cell_;
    std::array<Line, kTileCount> lines_{};
    int count_ = 0;
};

// The words of a deal, one per tile, before they are put on the tiles.
struct TileFill {
    int wordId = 0;
    QString source, acceptation;
    int blank = 0;  // 1-based; 0 for a word without characters
};

// Fills tiles in index order from a study group: each word in turn, with one random character
// (any, a space or hyphen of a phrase included) as its blank; past the last word the group is
// selected again. `reselect` gives nullopt when that selection failed (it has said so): filling
// stops and the tiles filled so far are used. An empty re-selection makes the whole deal fail.
class Filler {
public:
    using Reselect = std::function<std::optional<std::vector<TileWord>>()>;
    using RandomBelow = std::function<int(int)>;

    enum class Result { Full, Stopped, Empty };
    struct Deal {
        Result result = Result::Full;
        std::vector<TileFill> fills;  // for tiles 0 .. fills.size()-1
    };

    static Deal prepare(const std::vector<TileWord>& group, const Reselect& reselect, const RandomBelow& randomBelow);
    // Puts the prepared words on the tiles: word, blank and text; each filled tile leaves the table.
    static void apply(DominoTable& table, const Deal& deal);
};

// A deal starts with six tiles for the player, shown face up in a column of rows stacked upward
// from the table's bottom edge at left 300, where the player's later draws appear too.
constexpr int kFirstDeal = 6;
constexpr int kDealLeft = 300;
// A new game on the table: the tiles gathered, the prepared words put on them, the player's six
// dealt.
void dealOpening(DominoTable& table, const Filler::Deal& deal, QSize tableSize);
// The player draws the next tile; false when all 25 are dealt.
bool drawForPlayer(DominoTable& table, QSize tableSize);

// The mouse protocol of a tile table. A press selects the tile and brings it to the front; with
// exactly the left button on a face-up tile its word is spoken and it shows the pressed colour.
// Then, if moves are allowed: the left button on a placed tile pans the table; on a tile in the
// hand the left button drags it, the right button turns it, and both (one pressed while the other
// is held) lay it. Points are relative to the pressed control, which moves with its tile.
class TileProtocol {
public:
    class Host {
    public:
        virtual ~Host() = default;
        virtual void speak(const QString& word) = 0;
        // The chord on a tile in the hand.
        virtual void layTile(int t) = 0;
        // Whether dragging, panning, turning and laying are allowed now.
        virtual bool mayMove() const { return true; }
        // A press on this tile is ignored altogether.
        virtual bool ignoresPress(int) const { return false; }
    };

    enum class Drag { None, Tile, Table };

    TileProtocol(DominoTable& table, Host& host) : table_(table), host_(host) {}

    void press(int t, tile::ShiftState shift, QPoint at);
    // True when something moved.
    bool move(QPoint at);
    void release();
    void reset() { drag_ = Drag::None; }

    int selected() const { return selected_; }
    Drag drag() const { return drag_; }

private:
    DominoTable& table_;
    Host& host_;
    int selected_ = -1;
    Drag drag_ = Drag::None;
    QPoint grab_;
};

}  // namespace qv::dominoes
