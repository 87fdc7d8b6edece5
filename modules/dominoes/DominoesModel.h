#pragma once
// The solo word dominoes without widgets: the deal, drawing tiles, laying them by the chord mouse
// protocol, the answers for filled blanks, the cell-size option and the end of the deal. The window
// (ChildUnit) is a view over it and supplies the outside world through DominoesHost.
#include "DominoTable.h"

#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace qv::dominoes {

class DominoesHost {
public:
    virtual ~DominoesHost() = default;
    // The study group again, for a deal that runs past its last word. nullopt: the selection
    // failed and said so itself.
    virtual std::optional<std::vector<TileWord>> reselect() = 0;
    virtual int randomBelow(int n) = 0;
    virtual void speak(const QString& word) = 0;
    // A filled blank: one right answer for the completed word, then the statistics follow.
    virtual void recordRight(int wordId) = 0;
    // The empty-list box.
    virtual void showEmptyGroup() = 0;
    // "牌已摸完！"
    virtual void informAllDealt() = 0;
    // The game-over question; Yes renews the game, No closes the window.
    virtual void gameOver() = 0;
};

class DominoesModel : private TileProtocol::Host {
public:
    static constexpr int kDefaultCell = 30;

    explicit DominoesModel(DominoesHost& host) : host_(host), protocol_(table_, *this) {}

    // The table panel's size, for dealing and centring.
    void setTableSize(QSize size) { tableSize_ = size; }
    QSize tableSize() const { return tableSize_; }
    // The "边框：" option.
    void setCellSize(int cell);
    int cellSize() const { return table_.cellSize(); }

    // Deals a new game from a started group (the frame's new-group step has run). False when the
    // deal failed: a re-selection came back empty; the box has been shown and nothing changed.
    bool start(const std::vector<TileWord>& group);
    // "新游戏" during a game: the tiles leave the table; the start follows.
    void renew();
    // "取牌".
    void fetch();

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
    int handCount() const { return hand_; }
    // lHint: tiles left to deal, empty before the first game.
    QString hintText() const;

private:
    // TileProtocol::Host
    void speak(const QString& word) override { host_.speak(word); }
    void layTile(int s) override;

    DominoesHost& host_;
    DominoTable table_;
    TileProtocol protocol_;
    QSize tableSize_{800, 600};
    bool created_ = false;
    bool started_ = false;
    bool firstPlaced_ = false;
    int hand_ = 0;
};

}  // namespace qv::dominoes
