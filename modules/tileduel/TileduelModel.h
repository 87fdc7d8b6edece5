#pragma once
// Word dominoes against the computer, without widgets: the deal to both sides, the turns under a
// turn clock, the player's placements, the computer's search and its move, the scores and the
// end-of-game questions. The window (ChildUnit) is a view over it and supplies the outside world
// through TileduelHost.
//
// The computer's move runs as timed steps (the turned tile's pause, the glide, the pause before
// giving up) driven by the host's timer, never by processing events inside a handler: between two
// steps the window is live, and everything that could pull the tiles from under the move (a new
// game, surrender, quit, "取牌", "PASS", another computer move) is refused until the move ends. The
// table itself may still move (a drag begun on the player's turn, a new cell size): the computer's
// tile lands on its target's cell wherever the table lies then.
#include "TileGame.h"

#include <QPoint>
#include <QString>

#include <optional>
#include <vector>

namespace qv::tileduel {

using qv::dominoes::DominoTable;
using qv::dominoes::Tile;
using qv::dominoes::TileWord;
namespace tile = qv::shared::tile;

// The game's outside world; its informAllDealt says "牌已取完！".
class TileduelHost : public virtual qv::dominoes::TileGameHost {
public:
    // "musPoint" at the start of each turn.
    virtual void turnSound() = 0;
    // "对手PASS"
    virtual void informOpponentPass() = 0;
    // The game-over question: OK (true) or Cancel.
    virtual bool askNewGame(const QString& title, const QString& text) = 0;
    // A new game: the tiles leave the table (renew) and start() deals from a new group.
    virtual void renewGame() = 0;
    // Call step() after `ms` milliseconds.
    virtual void scheduleStep(int ms) = 0;
};

enum class Turn { None, Player, Computer };

// The computer's chosen move: its tile C, the target T, and which cell of each meet.
struct ComputerMove {
    int tile = -1;
    int target = -1;
    int tileCell = 0;
    int targetCell = 0;
    bool fillsTarget = true;  // first strategy: C fills T's blank; else T fills C's blank
};

// The computer's search over the table as it stands (no drawing): the first strategy, then the
// second, each passing over a move whose tile would lie on other letters; nullopt when no tile of
// the computer's hand fits.
std::optional<ComputerMove> searchMove(const DominoTable& table);

// Glide steps towards `dest`: the positions C passes through before it is set on `dest`. A step
// is a tenth of the distance on each axis (truncated); with either step 0 C jumps.
std::vector<QPoint> glidePath(QPoint from, QPoint dest);

class TileduelModel : public qv::dominoes::TileGame {
public:
    static constexpr int kDefaultMoveSeconds = 30;
    static constexpr int kTurnPauseMs = 1000;
    static constexpr int kGlideStepMs = 10;

    TileduelModel(TileduelHost& host, qv::shared::Study& study, qv::ui::Random& random = qv::ui::appRandom())
        : TileGame(host, study, random), host_(host) {}

    // "每回合时间 ：", seconds per turn.
    void setMoveSeconds(int s) { moveSeconds_ = s; }

    // Deals a new game from a new group of the study records; false when the deal failed (said so).
    bool start();
    // The tiles leave the table; the start follows.
    void renew();

    // Buttons. Each does nothing while the computer moves.
    // "新游戏" during a game: the restart question; true when OK asked for a new game (which the
    // host has started). Before the first game the window starts one itself.
    bool newGameAsked();
    void fetch() override;
    void pass();
    void surrender();
    // The quit question holds the clock: hold() stops it and says whether it ran.
    bool holdClock();
    void resumeClock(bool wasOn) { clockOn_ = wasOn; }

    // One second of the turn clock.
    void tick();
    // The next step of the computer's move (the host's timer).
    void step();
    // The window closes: the move stops where it is and no step follows.
    void abandonMove();

    bool computerMoving() const { return phase_ != Phase::Idle; }
    // The computer's move under way, or its last one.
    const ComputerMove& lastMove() const { return move_; }
    int playerHand() const { return playerHand_; }
    int computerHand() const { return computerHand_; }
    int playerScore() const { return playerScore_; }
    int computerScore() const { return computerScore_; }
    Turn turn() const { return turn_; }
    int secondsLeft() const { return seconds_; }
    bool clockOn() const { return clockOn_; }
    bool passEnabled() const { return passEnabled_; }
    bool surrenderEnabled() const { return surrenderEnabled_; }
    QString turnText() const;
    // The text of the end-of-game question.
    QString scoreText() const;
    static QString askTitle(int kind);

private:
    enum class Phase { Idle, Turned, Gliding, GivingUp };

    // TileProtocol::Host
    void layTile(int s) override;
    bool mayMove() const override { return started_ && turn_ == Turn::Player && !computerMoving(); }
    bool ignoresPress(int t) const override { return table_[t].status != 1 && !table_[t].placed; }

    void beginPlayerTurn();
    void beginComputerTurn();
    void computerFirstTile();
    void computerDraws();
    void finishMove();
    void giveUp();
    // The end-of-game question of `kind`: stops the clock; OK starts a new game.
    bool askNewGame(int kind);
    void schedule(Phase next, int ms);
    // Where the computer's tile lies on its target's cell, as the table lies now.
    QPoint destination() const;
    void planGlide();

    TileduelHost& host_;
    int moveSeconds_ = kDefaultMoveSeconds;
    int playerHand_ = 0;
    int computerHand_ = 0;
    int playerScore_ = 0;
    int computerScore_ = 0;
    Turn turn_ = Turn::None;
    int seconds_ = 0;
    bool clockOn_ = false;
    bool passEnabled_ = false;
    bool surrenderEnabled_ = false;

    Phase phase_ = Phase::Idle;
    ComputerMove move_;
    std::vector<QPoint> glide_;  // offsets from the destination
    size_t glideAt_ = 0;
};

}  // namespace qv::tileduel
