#include "SessionModel.h"

#include <algorithm>
#include <cstring>

#include "text/qgb2312.h"
#include "tobrin/GameNotify.h"

namespace qv::fennock {

namespace {

QString says() { return QStringLiteral(" 说:"); }
QString entered() { return QStringLiteral(" 进入了房间."); }
QString noWords() { return QStringLiteral("所选的词库中没有单词，无法开始游戏."); }
QString peerCannotStart() { return QStringLiteral("对方无法开始游戏."); }

}  // namespace

QString SessionModel::talkLine(const QString& name, const QString& text) { return name + says() + text; }

SessionModel::Speaker SessionModel::speakerOf(const QString& line) {
    if (const qsizetype at = line.indexOf(says()); at >= 0) return {at, says().size()};
    if (line.endsWith(entered())) return {line.size() - entered().size(), entered().size()};
    return {};
}

SessionModel::SessionModel(SessionHost& host, const QByteArray& userName, const GameOpt& options)
    : host_(host), userName_(userName), roundOptions_(options) {}

void SessionModel::notify(int code, std::intptr_t lParam) {
    const void* data = reinterpret_cast<const void*>(lParam);
    switch (code) {
    case GN_ACCEPTED:
    case GN_CONNECTED: linkedAs(code == GN_ACCEPTED); break;
    case GN_PEER_GONE: peerGone(); break;
    case GN_CONNECT_FAILED:
    case GN_BAD_ADDRESS: connectFailed(); break;
    case GN_PEER_READY:
        if (linked_) peerReadyChanged(lParam != 0);
        break;
    case GN_PEER_LOST:
        if (linked_) peerLost();
        break;
    case GN_PEER_BOARD:
        if (data) {
            peerDealt_ = true;
            std::int32_t kinds[91];
            std::memcpy(kinds, data, sizeof kinds);
            host_.showOpponent(kinds, std::clamp(kinds[90], 0, kMaxPeerScore));
        }
        break;
    case GN_PEER_TALK:
        if (data) host_.addChatLine(qv::text::fromGb2312(static_cast<const char*>(data)).left(kMaxPeerLine));
        break;
    case GN_GAME_DATA:
        if (linked_ && data) gameData(static_cast<const char*>(data));
        break;
    case GN_GAME_DATA_SENT:
        if (linked_) gameDataTaken();
        break;
    default: break;
    }
}

void SessionModel::linkedAs(bool host) {
    linked_ = true;
    asHost_ = host;
    joining_ = false;
    ownReady_ = false;
    peerReady_ = false;
    awaitingStart_ = false;
    host_.play(Sound::Enter);
    if (!host) host_.sendTalk(userName_ + qv::text::toGb2312(entered()));
    host_.closeLinkDialogs();
    host_.changed();
}

void SessionModel::peerGone() {
    const bool wasPlaying = host_.playing();
    linked_ = false;
    joining_ = false;
    ownReady_ = false;
    peerReady_ = false;
    awaitingStart_ = false;
    host_.setReady(0);
    host_.redrawIdle();
    if (wasPlaying) host_.winRound();
    host_.closeLinkDialogs();
    asHost_ = false;
    host_.changed();
}

void SessionModel::connectFailed() {
    host_.postBox(QStringLiteral("无法连接到指定的游戏."), false);
    joining_ = false;
    host_.closeLinkDialogs();
    if (!linked_) asHost_ = false;
    host_.changed();
}

void SessionModel::joinStarted() {
    joining_ = true;
    host_.changed();
}

void SessionModel::joinEnded() {
    joining_ = false;
    host_.changed();
}

bool SessionModel::ready(const GameOpt& localOptions) {
    if (!canGetReady()) return false;
    roundOptions_ = localOptions;
    host_.setReady(1);
    host_.redrawIdle();
    ownReady_ = true;
    if (asHost_ && peerReady_) {
        sendOptions();
    } else {
        host_.play(Sound::Ready);
    }
    host_.changed();
    return true;
}

void SessionModel::roundEnded() {
    ownReady_ = false;
    host_.changed();
}

void SessionModel::peerReadyChanged(bool ready) {
    peerReady_ = ready;
    if (ready && ownReady_ && asHost_ && !awaitingStart_ && !host_.playing()) sendOptions();
    host_.changed();
}

void SessionModel::sendOptions() {
    awaitingStart_ = true;
    peerDealt_ = false;
    host_.sendGameData(roundOptions_);
}

void SessionModel::peerLost() {
    if (host_.playing()) {
        if (peerDealt_) {
            host_.winRound();
            return;
        }
        // Every started round deals a row, and so sends a board, before anything else: a loss
        // before any board is a start that failed over there, and nobody played.
        host_.abandonRound();
        host_.addChatLine(peerCannotStart());
        roundEnded();
        return;
    }
    // A lost round before any start: the peer could not start. Whatever was under way is off on
    // both sides.
    if (!ownReady_ && !peerReady_ && !awaitingStart_) return;
    const bool waited = ownReady_;
    clearReady();
    if (waited) {
        // The host chose the books: when they give no words here either, it is the one to change them.
        if (asHost_ && host_.checkWords(roundOptions_) == RoundModel::Start::NoWords)
            host_.postBox(noWords(), false);
        else
            host_.addChatLine(peerCannotStart());
    }
    host_.changed();
}

void SessionModel::gameData(const char* data) {
    if (asHost_ || host_.playing()) return;
    if (!ownReady_) {
        // The host thinks this side is ready: it must not start alone.
        host_.sendLost();
        return;
    }
    const std::size_t n = std::strlen(data);
    std::int32_t values[2];
    std::memcpy(values, data + n + 1, sizeof values);
    roundOptions_ = GameOpt{values[0], qv::text::fromGb2312(QByteArray(data, qsizetype(n))), values[1]}.checked();
    peerDealt_ = false;
    start();
}

void SessionModel::gameDataTaken() {
    if (asHost_ && awaitingStart_ && !host_.playing()) start();
}

void SessionModel::start() {
    host_.setReady(0);
    const RoundModel::Start started = host_.startRound(roundOptions_);
    if (started == RoundModel::Start::Started) {
        // Both ready marks go; this side stays ready until its round ends.
        peerReady_ = false;
        awaitingStart_ = false;
        host_.changed();
    } else if (started != RoundModel::Start::AlreadyPlaying) {
        startFailed(started);
    }
}

void SessionModel::startFailed(RoundModel::Start why) {
    clearReady();
    // The peer hears a lost round before any start, which ends its wait (or its round just started).
    host_.sendLost();
    if (why == RoundModel::Start::NoWords) {
        // The options are the host's: a client cannot change them, its host is told.
        if (asHost_)
            host_.postBox(noWords(), false);
        else
            host_.addChatLine(QStringLiteral("主控端所选的词库中没有单词，无法开始游戏."));
    }
    host_.changed();
}

void SessionModel::clearReady() {
    ownReady_ = false;
    peerReady_ = false;
    awaitingStart_ = false;
    host_.setReady(0);
    host_.redrawIdle();
}

}  // namespace qv::fennock
