#pragma once
// What both dominoes games hold the same way, without widgets: the table and the chord mouse
// protocol over it, the table panel's size and the cell-size option, the opening deal and the
// state of the game. Each game adds its own turns, hands and answers; its window drives the mouse
// through press, move and release. The study records come from the frame (Study) and chance from
// the random source.
#include "DominoTable.h"
#include "Study.h"
#include "ui/clock.h"

#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace qv::dominoes {

// What both games ask of their window.
class TileGameHost {
public:
    virtual ~TileGameHost() = default;
    virtual void speak(const QString& word) = 0;
    // The empty-list box.
    virtual void showEmptyGroup() = 0;
    // The box that says all 25 tiles are dealt.
    virtual void informAllDealt() = 0;
};

class TileGame : private TileProtocol::Host {
public:
    static constexpr int kDefaultCell = 30;

    // The table panel's size, for dealing and centring.
    void setTableSize(QSize size) { tableSize_ = size; }
    QSize tableSize() const { return tableSize_; }
    // The "边框：" option.
    void setCellSize(int cell);
    int cellSize() const { return table_.cellSize(); }

    // "取牌": the player draws the next tile.
    virtual void fetch() = 0;

    // The mouse on tile t; points relative to the pressed control.
    void press(int t, tile::ShiftState shift, QPoint at) { protocol_.press(t, shift, at); }
    bool move(QPoint at) { return protocol_.move(at); }
    void release() { protocol_.release(); }

    const DominoTable& table() const { return table_; }
    const Tile& tile(int t) const { return table_[t]; }
    int selected() const { return protocol_.selected(); }
    TileProtocol::Drag drag() const { return protocol_.drag(); }
    // The word the mastery question asks about: the last pressed tile's, 0 before any press.
    int selectedWordId() const { return selected() >= 0 ? table_[selected()].wordId : 0; }

    bool created() const { return created_; }
    bool started() const { return started_; }
    bool firstPlaced() const { return firstPlaced_; }
    int dealCount() const { return table_.dealCount(); }
    // lHint: tiles left to deal, empty before the first game.
    QString hintText() const;

protected:
    TileGame(TileGameHost& host, qv::shared::Study& study, qv::ui::Random& random)
        : random_(random), tileHost_(host), study_(study), protocol_(table_, *this) {}
    ~TileGame() override = default;

    // The words of a new deal from a new group of the study records, found before anything on the
    // table changes; nullopt when the group failed (said so), or (after the empty-list box) when the
    // group and a re-selection came back empty, and the game stays as it was.
    std::optional<Filler::Deal> prepareDeal();
    // A prepared deal on the table with the player's six tiles dealt: the game has started and
    // nothing is placed yet.
    void openDeal(const Filler::Deal& deal);
    // "新游戏" during a game: the tiles leave the table.
    void clearTable();
    // The player filled a blank: one right answer for the completed word.
    void recordRight(int wordId);

    DominoTable table_;
    qv::ui::Random& random_;
    QSize tableSize_{800, 600};
    bool created_ = false;
    bool started_ = false;
    bool firstPlaced_ = false;

private:
    // TileProtocol::Host
    void speak(const QString& word) override { tileHost_.speak(word); }

    TileGameHost& tileHost_;
    qv::shared::Study& study_;
    TileProtocol protocol_;
};

}  // namespace qv::dominoes
