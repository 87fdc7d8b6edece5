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

// What the player at the other end of a dropped connection is told (a server's chat line), and what a
// client tells its own player when it drops the server.
QString dropReason(NetModel::Drop why, bool server) {
    switch (why) {
    case NetModel::Drop::Full: return QStringLiteral("服务器已有两位玩家，无法加入游戏。");
    case NetModel::Drop::Slow:
        return server ? QStringLiteral("本机未能及时接收游戏数据，服务器已断开连接。")
                      : QStringLiteral("服务器未能及时接收游戏数据，已断开连接。");
    case NetModel::Drop::Garbled:
        return server ? QStringLiteral("服务器无法识别本机发来的数据，已断开连接。")
                      : QStringLiteral("无法识别服务器发来的数据，已断开连接。");
    case NetModel::Drop::Leaving: return QStringLiteral("服务器已退出游戏。");
    }
    return {};
}

}  // namespace

NetModel::NetModel(NetHost& host, const QString& ownNumber, const QString& ownName, qv::ui::Clock& clock)
    : host_(host), clock_(clock), ownNumber_(ownNumber), ownName_(ownName), rivalNumber_(ownNumber),
      rivalName_(ownName) {}

void NetModel::becomeServer() {
    role_ = Role::Server;
    memo_.append(ownName_);
    updateOnlineUser(true);
}

void NetModel::becomeClient() {
    role_ = Role::Client;
    scores_.clear();
    send(kClientConn, ownInfo(proto::MSG_USERINFO));
}

void NetModel::clientClosed() {
    splitters_.erase(kClientConn);
    scores_.clear();
    removeRows(kClientConn);
    notify();
}

bool NetModel::isGamePeer(int conn) const {
    if (role_ == Role::Client) return conn == kClientConn;
    if (role_ == Role::Server) return !order_.empty() && order_.front() == conn;
    return false;
}

NetModel::Slot* NetModel::slotOf(int conn) {
    for (auto& s : slots_)
        if (s.inUse && s.conn == conn) return &s;
    return nullptr;
}

void NetModel::clientConnected(int conn, const QString& source) {
    const auto from = [&](const QString& src) {
        return std::count_if(unnamed_.begin(), unnamed_.end(), [&](const Unnamed& u) { return u.source == src; });
    };
    // Room for the newcomer: an address past its share gives up its own oldest; a full table, the
    // oldest of the address that holds the most. A player who names itself at once never waits long.
    QString giver;
    if (from(source) >= kMaxUnnamedPerSource) {
        giver = source;
    } else if (int(unnamed_.size()) >= kMaxUnnamed) {
        qsizetype most = 0;
        for (const auto& u : unnamed_) {
            const qsizetype n = from(u.source);
            if (n <= most) continue;
            most = n;
            giver = u.source;
        }
    }
    if (!giver.isNull())
        cut(std::find_if(unnamed_.begin(), unnamed_.end(), [&](const Unnamed& u) { return u.source == giver; }));
    unnamed_.push_back({conn, source, clock_.nowMs()});
}

void NetModel::cut(std::vector<Unnamed>::iterator u) {
    const int conn = u->conn;
    unnamed_.erase(u);
    splitters_.erase(conn);
    host_.closeConnection(conn, false);
}

bool NetModel::seat(int conn) {
    std::erase_if(unnamed_, [&](const Unnamed& u) { return u.conn == conn; });
    for (auto& s : slots_) {
        if (s.inUse) continue;
        s = Slot{};
        s.conn = conn;
        s.inUse = true;
        order_.push_back(conn);
        // The host introduces itself to its game peer: a new one at once, one already playing at its
        // own pace, since another connection's arrival is what others send it.
        if (order_.front() == conn)
            broadcast(ownInfo(proto::MSG_HOSTINFO));
        else
            slotOf(order_.front())->hostInfoDue = true;
        return true;
    }
    sayAndClose(conn, Drop::Full);
    return false;
}

void NetModel::leave(int conn) {
    splitters_.erase(conn);
    std::erase(order_, conn);
    if (Slot* s = slotOf(conn)) {
        if (!s->userName.isEmpty()) memo_.removeAll(s->userName);
        *s = Slot{};
    }
    removeRows(conn);
}

void NetModel::clientDisconnected(int conn) {
    const auto u = std::find_if(unnamed_.begin(), unnamed_.end(), [&](const Unnamed& w) { return w.conn == conn; });
    if (u != unnamed_.end()) {
        unnamed_.erase(u);
        splitters_.erase(conn);
        return;
    }
    leave(conn);
    notify();
}

void NetModel::sayAndClose(int conn, Drop why) {
    splitters_.erase(conn);
    host_.write(conn, QByteArray(1, proto::MSG_CHAT) + qv::text::toGb2312(dropReason(why, true)));
    host_.closeConnection(conn, true);
}

void NetModel::drop(int conn, Drop why) {
    if (conn == kClientConn) {
        if (role_ != Role::Client) return;
        splitters_.erase(kClientConn);
        messages_.append(dropReason(why, false));
        host_.closeConnection(kClientConn, false);  // the window's disconnect handling follows
        notify();
        return;
    }
    const auto u = std::find_if(unnamed_.begin(), unnamed_.end(), [&](const Unnamed& w) { return w.conn == conn; });
    if (u != unnamed_.end()) {
        cut(u);  // no player to tell yet
        return;
    }
    if (!slotOf(conn)) return;
    leave(conn);
    sayAndClose(conn, why);
    notify();
}

void NetModel::closeServer() {
    while (!unnamed_.empty()) cut(unnamed_.begin());
    for (const int conn : std::vector<int>(order_)) drop(conn, Drop::Leaving);
}

void NetModel::tick() {
    const qint64 now = clock_.nowMs();
    while (!unnamed_.empty() && now - unnamed_.front().since >= kNamingMs) cut(unnamed_.begin());
    for (auto& s : slots_)
        if (s.inUse) flush(s);
}

void NetModel::flush(Slot& s) {
    if (s.chats.empty() && s.joined.isEmpty() && !s.hostInfoDue && !s.listDue) return;
    if (host_.unsent(s.conn) > 0) return;  // the peer has not taken what went before
    // One message a tick: a user list or a chat runs to the end of the receiver's read, so two in one
    // write would read as one.
    QByteArray next;
    if (s.hostInfoDue) {  // an arrival comes before what the newcomer says
        next = ownInfo(proto::MSG_HOSTINFO);
        s.hostInfoDue = false;
    } else if (!s.chats.empty()) {
        next = std::move(s.chats.front());
        s.chats.pop_front();
        s.chatBytes -= next.size();
    } else if (!s.joined.isEmpty()) {
        next = std::exchange(s.joined, {});
    } else {
        next = "0" + qv::text::toGb2312(memo_.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        s.listDue = false;
    }
    host_.write(s.conn, next);
}

void NetModel::relay(Slot& to, const QByteArray& chat) {
    if (to.chatBytes + chat.size() > kMaxRelayed) return;  // the peer is behind: this one is not passed on
    to.chats.push_back(chat);
    to.chatBytes += chat.size();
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
        if (!splitters_.count(conn)) break;  // the connection was let go while answering
    }
    if (!kept) {
        splitters_.erase(conn);
        drop(conn, Drop::Garbled);
    }
    if (outer) {
        reading_ = false;
        host_.changed();
    }
    return kept;
}

void NetModel::notify() {
    if (!reading_) host_.changed();
}

void NetModel::send(int conn, const QByteArray& bytes) {
    // A peer that does not take what is written to it is dropped, not buffered for without end. Only
    // what concerns it counts here: others' relays go out once it has taken everything (flush()).
    if (host_.unsent(conn) + bytes.size() > kMaxUnsent) {
        drop(conn, Drop::Slow);
        return;
    }
    host_.write(conn, bytes);
}

void NetModel::broadcast(const QByteArray& bytes) {
    for (size_t i = 0; i < order_.size() && i < size_t(kBroadcastCount); ++i) send(order_[i], bytes);
}

void NetModel::sendToPeer(const QByteArray& bytes) {
    if (role_ == Role::Server)
        broadcast(bytes);
    else if (role_ == Role::Client)
        send(kClientConn, bytes);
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
    if (role_ == Role::Client) send(kClientConn, proto::quit(qv::text::toGb2312(ownNumber_)));
}

void NetModel::addMessage(const QString& line) {
    messages_.append(line);
    notify();
}

void NetModel::updateOnlineUser(bool own) {
    if (own)
        updateRow(kOwnRow, ownNumber_, ownName_, ownScore_);
    else  // the rival is the game peer: a server's first named connection, or a client's server
        updateRow(role_ == Role::Server && !order_.empty() ? order_.front() : kClientConn, rivalNumber_, rivalName_,
                  rivalScore_);
}

void NetModel::updateRow(int holder, const QString& number, const QString& name, int score) {
    const QString key = number.trimmed();
    auto row =
        std::find_if(users_.begin(), users_.end(), [&](const OnlineUser& u) { return u.number.trimmed() == key; });
    if (row == users_.end() && holder != kOwnRow)
        row = std::find_if(users_.begin(), users_.end(), [&](const OnlineUser& u) { return u.holder == holder; });
    if (row == users_.end()) {
        users_.push_back({int(users_.size()) + 1, key, name, score, holder});
        messages_.append(QStringLiteral("玩家\"%1\"进入游戏!").arg(name));
    } else if (row->number.trimmed() == key) {
        row->score = score;
    } else {
        // A connection holds one row: a new identity on it takes the place of the old one.
        row->number = key;
        row->name = name;
        row->score = score;
    }
    notify();
}

// A row goes with its connection, as with a quit.
void NetModel::removeRows(int holder) {
    for (auto row = users_.begin(); row != users_.end();) {
        if (row->holder != holder) {
            ++row;
            continue;
        }
        messages_.append(QStringLiteral("玩家\"%1\"退出游戏").arg(row->name.trimmed()));
        row = users_.erase(row);
        rivalShown_ = false;
    }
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
    if (server && !slotOf(conn)) {
        // A connection takes a place by naming itself: a player's information, or a user name. Until
        // then nothing it sends is acted on; one the server has let go is not heard at all.
        const bool waits =
            std::any_of(unnamed_.begin(), unnamed_.end(), [&](const Unnamed& u) { return u.conn == conn; });
        const auto* info = std::get_if<proto::UserInfo>(&*parsed);
        const auto* list = std::get_if<proto::UserList>(&*parsed);
        const bool names =
            (info && info->kind == proto::MSG_USERINFO) || (list && !peerText(list->body, kMaxChatText).isEmpty());
        if (!waits || !names || !seat(conn)) return;
    }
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
                       // A connection's name is one line of the list; the list goes out when it changed.
                       Slot* sender = slotOf(conn);
                       if (body.isEmpty() || body == sender->userName) return;
                       if (!sender->userName.isEmpty()) {
                           const qsizetype old = memo_.lastIndexOf(sender->userName);
                           if (old >= 0) memo_.removeAt(old);
                       }
                       if (memo_.size() < kMaxMemoLines) memo_.append(body);
                       sender->userName = body;
                       messages_.append(body + QStringLiteral("进入游戏"));
                       const QByteArray joined = "0" + qv::text::toGb2312(body + QStringLiteral("进入游戏"));
                       for (int i = 0; i <= kBroadcastCount && i < kSlots; ++i) {
                           Slot& s = slots_[size_t(i)];
                           if (!s.inUse) continue;
                           s.listDue = true;
                           if (s.conn != conn) s.joined = joined;
                       }
                   },
                   [&](const proto::NewGame&) {
                       host_.startNewGame();
                       rivalShown_ = true;
                   },
                   [&](const proto::UserInfo& m) {
                       if (m.kind == proto::MSG_USERINFO && server) broadcast(message);
                       if (server && !slotOf(conn)) return;  // dropped: it did not take its own relays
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
                       // The game peer's own chat comes back to it at once; another's waits its turn.
                       if (server && isGamePeer(conn))
                           broadcast(message);
                       else if (server && !order_.empty())
                           relay(*slotOf(order_.front()), message);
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
