#pragma once
// The solo word dominoes without widgets: the deal, drawing tiles, laying them by the chord mouse
// protocol, the answers for filled blanks, the cell-size option and the end of the deal. The window
// (ChildUnit) is a view over it and supplies the outside world through DominoesHost.
#include "TileGame.h"

#include <QString>

#include <optional>
#include <vector>

namespace qv::dominoes {

// The solo game's outside world; its informAllDealt says "牌已摸完！".
class DominoesHost : public virtual TileGameHost {
public:
    // The game-over question; Yes renews the game, No closes the window.
    virtual void gameOver() = 0;
};

class DominoesModel : public TileGame {
public:
    DominoesModel(DominoesHost& host, qv::shared::Study& study, qv::ui::Random& random = qv::ui::appRandom())
        : TileGame(host, study, random), host_(host) {}

    // Deals a new game from a new group of the study records. False when the deal failed: the group
    // failed or is empty, or a re-selection came back empty; it has been said and nothing changed.
    bool start();
    // "新游戏" during a game: the tiles leave the table; the start follows.
    void renew() { clearTable(); }
    void fetch() override;

    int handCount() const { return hand_; }

private:
    // TileProtocol::Host
    void layTile(int s) override;

    DominoesHost& host_;
    int hand_ = 0;
};

}  // namespace qv::dominoes
