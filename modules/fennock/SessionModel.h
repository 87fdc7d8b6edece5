#pragma once
// The hand game's link session without widgets: whether this side is linked and as host or client,
// who is ready, whether the host waits for the client's start, and what each notification of the
// link means in each state. The window hands it every WM_GAMENOTIFY and the player's link and ready
// presses; the session answers through SessionHost.
//
// A round starts only when both sides are ready and the client took the host's options: the client
// starts on the options (GN_GAME_DATA), the host when the client has handled them
// (GN_GAME_DATA_SENT). A side that cannot start says so with a lost round before any board of its
// own: then neither side is ready any more, both take their ready pictures down, and a round the
// other side had already started ends unscored. Only the host can change the options, so the host
// is the one told that they choose no words.
#include <QByteArray>
#include <QString>

#include <cstdint>

#include "GameOptions.h"
#include "RoundModel.h"

namespace qv::fennock {

class SessionHost {
public:
    virtual ~SessionHost() = default;
    // The link: this side's ready flag (a nonzero value is also sent to the peer), the round options
    // to the client, a lost round, a chat line (GB2312).
    virtual void setReady(int ready) = 0;
    virtual void sendGameData(const GameOpt& options) = 0;
    virtual void sendLost() = 0;
    virtual void sendTalk(const QByteArray& line) = 0;
    // The round: start one with `options`, whether one is playing, the opponent's loss that wins
    // it, the opponent's failed start that ends it unscored; whether `options` give words here
    // (Started when they do; QueryFailed has been reported).
    virtual RoundModel::Start startRound(const GameOpt& options) = 0;
    virtual bool playing() const = 0;
    virtual void winRound() = 0;
    virtual void abandonRound() = 0;
    virtual RoundModel::Start checkWords(const GameOpt& options) = 0;
    // The play field without the player (and without the ready picture once it is cleared).
    virtual void redrawIdle() = 0;
    // The host's and the joiner's waiting dialogs close, as answered by the link.
    virtual void closeLinkDialogs() = 0;
    virtual void play(Sound sound) = 0;
    virtual void addChatLine(const QString& line) = 0;
    // A box shown once the notification's handler has returned (the link's sender waits meanwhile).
    virtual void postBox(const QString& text, bool error) = 0;
    // The opponent's board: 90 kinds (15c + r) and its score.
    virtual void showOpponent(const std::int32_t* kinds, int score) = 0;
    // The state changed: buttons, the opponent's ready picture and the round count follow it.
    virtual void changed() = 0;
};

class SessionModel {
public:
    // A peer's score beyond this is shown as this: no round gets near it.
    static constexpr int kMaxPeerScore = 9999;
    static constexpr int kMaxPeerLine = 240;  // characters of a peer's chat line shown

    // Chat lines begin with their speaker's name: "<name> 说:<text>", or "<name> 进入了房间.".
    static QString talkLine(const QString& name, const QString& text);
    // Where a chat line's name ends (-1: the line names nobody) and how long the mark after it is.
    struct Speaker {
        qsizetype name = -1;
        qsizetype mark = 0;
    };
    static Speaker speakerOf(const QString& line);

    // `userName`: this player's name as the launcher gave it (GB2312), for the joining line.
    // `options`: the round options until the first ready press.
    SessionModel(SessionHost& host, const QByteArray& userName, const GameOpt& options = {});

    // One WM_GAMENOTIFY: `code` a GN_ code, `lParam` its value or the address of its data (valid only
    // during the call).
    void notify(int code, std::intptr_t lParam);

    // The join button: the attempt is under way (ConnectGame said yes), or it ended without a link
    // (refused at once, or the player cancelled the waiting dialog).
    void joinStarted();
    void joinEnded();
    // The ready press with this side's options; false when the press does nothing (not linked,
    // already ready, or playing).
    bool ready(const GameOpt& localOptions);
    // The round ended (won, lost or given up): this player is no longer ready.
    void roundEnded();

    bool linked() const { return linked_; }
    bool isHost() const { return asHost_; }
    bool joining() const { return joining_; }
    bool ownReady() const { return ownReady_; }
    bool peerReady() const { return peerReady_; }
    // Host: the options went out and the client's start is not yet confirmed.
    bool awaitingStart() const { return awaitingStart_; }
    // The options of the current or next round: the local ones on a host, the host's on a client.
    const GameOpt& roundOptions() const { return roundOptions_; }
    bool canGetReady() const { return linked_ && !ownReady_ && !host_.playing(); }

private:
    void linkedAs(bool host);
    void peerGone();
    void connectFailed();
    void peerReadyChanged(bool ready);
    void peerLost();
    void gameData(const char* data);
    void gameDataTaken();
    void sendOptions();
    void start();
    void startFailed(RoundModel::Start why);
    void clearReady();

    SessionHost& host_;
    QByteArray userName_;
    GameOpt roundOptions_;
    bool linked_ = false;
    bool asHost_ = false;
    bool joining_ = false;
    bool ownReady_ = false;
    bool peerReady_ = false;
    bool awaitingStart_ = false;
    // A board of the peer's round came after the options went out or came in: its round started.
    bool peerDealt_ = false;
};

}  // namespace qv::fennock
