#include "NetModel.h"

#include "text/qgb2312.h"

namespace qv::cobbleton {

namespace {

template <class... F>
struct Visit : F... {
    using F::operator()...;
};
template <class... F>
Visit(F...) -> Visit<F...>;

// A peer's text as the window shows it: decoded, one line, capped.
QString peerText(const QByteArray& gb, int maxChars) {
    QString s = qv::text::fromGb2312(gb).trimmed();
    s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s.left(maxChars);
}

}  // namespace

NetModel::NetModel(NetHost& host, const QString& ownNumber, const QString& ownName)
    : host_(host), ownNumber_(ownNumber), ownName_(ownName), rivalNumber_(ownNumber), rivalName_(ownName) {}

void NetModel::becomeServer() {
    role_ = Role::Server;
    memo_.append(ownName_);
    updateOnlineUser(true);
}

void NetModel::becomeClient() {
    role_ = Role::Client;
    scores_.clear();
    host_.write(kClientConn, ownInfo(proto::MSG_USERINFO));
}

void NetModel::clientClosed() {
    splitters_.erase(kClientConn);
    scores_.clear();
}

bool NetModel::isGamePeer(int conn) const {
    if (role_ == Role::Client) return conn == kClientConn;
    if (role_ == Role::Server) return !order_.empty() && order_.front() == conn;
    return false;
}

bool NetModel::clientConnected(int conn) {
    for (auto& s : slots_) {
        if (s.inUse) continue;
        s = Slot{conn, {}, true};
        order_.push_back(conn);
        broadcast(ownInfo(proto::MSG_HOSTINFO));
        return true;
    }
    return false;
}

void NetModel::clientDisconnected(int conn) {
    splitters_.erase(conn);
    std::erase(order_, conn);
    for (auto& s : slots_) {
        if (!s.inUse || s.conn != conn) continue;
        if (!s.userName.isEmpty()) memo_.removeAll(s.userName);
        s = Slot{};
    }
}

bool NetModel::scoreFits(const QByteArray& number, qint64 score) const {
    // Only a server announces new games, so only a client's reads can hold one.
    if (role_ != Role::Client) return true;
    const QByteArray user = number.trimmed();
    // A score of the player's own, relayed back, is one it already had.
    if (user == qv::text::toGb2312(ownNumber_).trimmed()) return score <= ownScore_;
    // A peer's score grows by one with each match, and each match sends it.
    const auto last = scores_.find(user);
    return last == scores_.end() || score <= qint64(last->second) + 1;
}

bool NetModel::receive(int conn, const QByteArray& read) {
    std::vector<QByteArray> messages;
    const bool kept = splitters_[conn].feed(
        read, messages, [this](const QByteArray& number, qint64 score) { return scoreFits(number, score); });
    const bool outer = !reading_;
    reading_ = true;
    for (const auto& m : messages) {
        handle(conn, m);
        if (!splitters_.count(conn)) break;  // the connection was dropped while answering
    }
    if (outer) {
        reading_ = false;
        host_.changed();
    }
    if (!kept) splitters_.erase(conn);
    return kept;
}

void NetModel::notify() {
    if (!reading_) host_.changed();
}

void NetModel::broadcast(const QByteArray& bytes) {
    for (size_t i = 0; i < order_.size() && i < size_t(kBroadcastCount); ++i) host_.write(order_[i], bytes);
}

void NetModel::sendToPeer(const QByteArray& bytes) {
    if (role_ == Role::Server)
        broadcast(bytes);
    else if (role_ == Role::Client)
        host_.write(kClientConn, bytes);
}

QByteArray NetModel::ownInfo(char kind) const {
    return proto::userInfo(kind, qv::text::toGb2312(ownNumber_), qv::text::toGb2312(ownName_), ownScore_);
}

void NetModel::scoreChanged(int score) {
    ownScore_ = score;
    sendToPeer(ownInfo(proto::MSG_USERINFO));
    if (role_ == Role::Server) updateOnlineUser(true);
    notify();
}

void NetModel::sendQuit() {
    if (role_ == Role::Client) host_.write(kClientConn, proto::quit(qv::text::toGb2312(ownNumber_)));
}

void NetModel::addMessage(const QString& line) {
    messages_.append(line);
    notify();
}

void NetModel::updateOnlineUser(bool own) {
    const QString number = (own ? ownNumber_ : rivalNumber_).trimmed();
    const QString name = own ? ownName_ : rivalName_;
    const int score = own ? ownScore_ : rivalScore_;
    auto row =
        std::find_if(users_.begin(), users_.end(), [&](const OnlineUser& u) { return u.number.trimmed() == number; });
    if (row != users_.end()) {
        row->score = score;
    } else {
        users_.push_back({int(users_.size()) + 1, number, name, score});
        messages_.append(QStringLiteral("玩家\"%1\"进入游戏!").arg(name));
    }
    notify();
}

void NetModel::setRival(const proto::UserInfo& info) {
    if (scores_.size() >= 8) scores_.clear();  // two players, and a third's relays at most
    scores_[info.number.trimmed()] = info.score;
    rivalNumber_ = peerText(info.number, kMaxPeerText);
    rivalName_ = peerText(info.name, kMaxPeerText);
    rivalScore_ = info.score;
    updateOnlineUser(false);
    rivalShown_ = true;
}

void NetModel::handle(int conn, const QByteArray& message) {
    const auto parsed = proto::parse(message);
    if (!parsed) return;
    const bool server = role_ == Role::Server;
    // The game is between the server and its game peer: what another connection sends about it (an
    // identity, a board, a cursor, a new game, a quit) is neither acted on nor passed on. A user list
    // and a chat are for every connection.
    const bool aboutTheGame =
        !std::holds_alternative<proto::UserList>(*parsed) && !std::holds_alternative<proto::Chat>(*parsed);
    if (server && aboutTheGame && !isGamePeer(conn)) return;
    std::visit(Visit{
                   [&](const proto::UserList& m) {
                       const QString body = peerText(m.body, kMaxChatText);
                       if (!server) {
                           memo_ = body.isEmpty() ? QStringList{} : QStringList{body};
                           return;
                       }
                       if (memo_.size() < kMaxMemoLines) memo_.append(body);
                       messages_.append(body + QStringLiteral("进入游戏"));
                       const QByteArray memoText =
                           qv::text::toGb2312(memo_.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
                       for (int i = 0; i <= kBroadcastCount && i < kSlots; ++i) {
                           Slot& s = slots_[size_t(i)];
                           if (!s.inUse) continue;
                           if (s.conn == conn)
                               s.userName = body;
                           else
                               host_.write(s.conn, "0" + m.body.left(kMaxChatText) +
                                                       qv::text::toGb2312(QStringLiteral("进入游戏")));
                           host_.write(s.conn, "0" + memoText);
                       }
                   },
                   [&](const proto::NewGame&) {
                       host_.startNewGame();
                       rivalShown_ = true;
                   },
                   [&](const proto::UserInfo& m) {
                       if (m.kind == proto::MSG_USERINFO && server) broadcast(message);
                       setRival(m);
                   },
                   [&](const proto::Cell& m) {
                       RivalCell& c = rival_[size_t(m.row)][size_t(m.column)];
                       c.shown = m.shown;
                       if (m.shown) {
                           c.text = peerText(m.text, kMaxPeerText);
                           c.status = m.status;
                       }
                       rivalShown_ = true;
                   },
                   [&](const proto::BoardEnd&) { rivalShown_ = true; },
                   [&](const proto::Cursor& m) {
                       cursorShown_ = true;
                       cursorColumn_ = m.column;
                       cursorRow_ = m.row;
                       rivalShown_ = true;
                   },
                   // The picture link is between the two players only: view messages from any other
                   // connection are neither answered nor relayed.
                   [&](const proto::ViewReady& m) {
                       if (!isGamePeer(conn)) return;
                       if (m.requester.trimmed() == qv::text::toGb2312(ownNumber_).trimmed())
                           host_.viewReady(conn, m.ip);
                   },
                   [&](const proto::ViewRequest& m) {
                       if (!isGamePeer(conn)) return;
                       if (m.target.trimmed() == qv::text::toGb2312(ownNumber_).trimmed())
                           host_.viewRequested(conn, m.requester);
                       else if (server)
                           broadcast(message);
                   },
                   [&](const proto::Chat& m) {
                       if (server) broadcast(message);
                       messages_.append(peerText(m.body, kMaxChatText));
                   },
                   [&](const proto::Quit& m) {
                       const QString number = qv::text::fromGb2312(m.number).trimmed();
                       auto row = std::find_if(users_.begin(), users_.end(),
                                               [&](const OnlineUser& u) { return u.number.trimmed() == number; });
                       if (row == users_.end()) return;
                       messages_.append(QStringLiteral("玩家\"%1\"退出游戏").arg(row->name.trimmed()));
                       users_.erase(row);
                       rivalShown_ = false;
                   },
               },
               *parsed);
    while (messages_.size() > 500) messages_.removeFirst();
    notify();
}

}  // namespace qv::cobbleton
