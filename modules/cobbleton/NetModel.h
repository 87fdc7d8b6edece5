#pragma once
// The players' side of the game protocol without sockets: who is connected, what the peer sent (the
// rival's board and cursor, the online table, the system messages), and what goes back. The window
// owns the sockets and hands every read to receive(); the model answers through NetHost.
#include "Protocol.h"
#include "ui/clock.h"

#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <map>
#include <vector>

namespace qv::cobbleton {

class NetHost {
public:
    virtual ~NetHost() = default;
    // Writes one message on a connection (a server's connection id, or NetModel::kClientConn).
    virtual void write(int conn, const QByteArray& bytes) = 0;
    // Bytes written to a connection that its peer has not taken yet.
    virtual qint64 unsent(int conn) const = 0;
    // Closes a connection the model has let go. `afterWrites`: what was written to it last (why it is
    // closed) still goes out first, for a bounded time; otherwise it is cut at once.
    virtual void closeConnection(int conn, bool afterWrites) = 0;
    // A new game announced by the server ("新游戏" on the client's own board).
    virtual void startNewGame() = 0;
    // A view request naming this player, from the game peer's connection `conn`: capture the board,
    // serve it to that peer only, answer with viewReady.
    virtual void viewRequested(int conn, const QByteArray& requester) = 0;
    // A view answer for this player from the game peer's connection `conn`, naming the file server at `peerIp`.
    virtual void viewReady(int conn, const QByteArray& peerIp) = 0;
    // Something the window shows changed.
    virtual void changed() = 0;
};

struct OnlineUser {
    int seq = 0;     // 序号
    QString number;  // 用户标识
    QString name;    // 用户昵称
    int score = 0;   // 用户积分
    int holder = 0;  // the connection whose player this is (NetModel::kOwnRow: the player's own row)
};

struct RivalCell {
    QString text;
    bool shown = false;
    int status = 0;
};

class NetModel {
public:
    enum class Role { Alone, Server, Client };
    static constexpr int kClientConn = -1;
    static constexpr int kOwnRow = 0;  // a server's connections are numbered from 1
    static constexpr int kSlots = 2;
    static constexpr int kBroadcastCount = 1;  // broadcasts reach the first connection only
    static constexpr int kMaxPeerText = 32;    // characters of a peer's number or name shown
    static constexpr int kMaxChatText = 200;
    static constexpr int kMaxMemoLines = 64;
    // Bytes written to a connection and not yet taken by the peer; past this the peer is dropped.
    static constexpr qint64 kMaxUnsent = 1 << 20;
    // A server's connection takes a place only once it names itself (a player's information or a user
    // name); one that has not within this time is closed, so silence holds no place.
    static constexpr qint64 kNamingMs = 5000;
    static constexpr int kMaxUnnamed = 16;          // unnamed connections kept at once
    static constexpr int kMaxUnnamedPerSource = 4;  // ... from one address
    // What one connection sends for the others (its user name, a chat, its arrival) waits until each of them has
    // taken what went to it before, and goes out one message a tick: a third machine's flood reaches a
    // player no faster than the player reads, and never makes the server drop it. Chats past this many
    // waiting bytes are not passed on.
    static constexpr qsizetype kMaxRelayed = 16 * 1024;
    static constexpr int kTickMs = 250;  // how often a server's window calls tick()

    // Why a connection is let go; its player is told (see drop()).
    enum class Drop {
        Full,     // both places were taken when it named itself
        Slow,     // more than kMaxUnsent written to it and not taken
        Garbled,  // more than the splitter keeps of an unfinished message
        Leaving,  // the server's window closes
    };

    NetModel(NetHost& host, const QString& ownNumber, const QString& ownName,
             qv::ui::Clock& clock = qv::ui::appClock());

    Role role() const { return role_; }
    void becomeServer();  // the server socket listens
    void becomeClient();  // the client connection opened
    void clientClosed();  // the client connection closed
    // A server's new connection from the address `source`; it holds no place until it names itself.
    // When too many wait, the oldest of the address that has the most is closed.
    void clientConnected(int conn, const QString& source);
    // A server's connection closed by its peer.
    void clientDisconnected(int conn);
    // A server's timer: closes connections that did not name themselves in time, and passes on one
    // waiting relay to each connection that has taken what went to it before.
    void tick();
    // Lets a connection go. A server tells the player at the other end why (a chat line, the last
    // thing written before the close); a client tells its own player and closes its connection.
    void drop(int conn, Drop why);
    // The server's window closes: every player is told, every connection closed.
    void closeServer();

    // One read from a connection; false when what it leaves unfinished passes the cap (the connection
    // is then dropped). The window hears of the changes once, after the whole read.
    bool receive(int conn, const QByteArray& read);
    // One whole message (HandleNetText); a message that fails its checks changes nothing.
    void handle(int conn, const QByteArray& message);

    // To the peer: a server's broadcast, a client's write; nothing when alone.
    void sendToPeer(const QByteArray& bytes);
    QByteArray ownInfo(char kind) const;
    // The own score changed by a match: tell the peer; a server also updates its own row.
    void scoreChanged(int score);
    // The quit box's yes on a client.
    void sendQuit();
    // Adds or updates a row of the online table: the own values, or the rival's (the game peer's row).
    void updateOnlineUser(bool own);

    const QString& ownNumber() const { return ownNumber_; }
    const QString& ownName() const { return ownName_; }
    int ownScore() const { return ownScore_; }
    const QString& rivalNumber() const { return rivalNumber_; }
    const QString& rivalName() const { return rivalName_; }
    int rivalScore() const { return rivalScore_; }
    const RivalCell& rivalCell(int r, int c) const { return rival_[size_t(r)][size_t(c)]; }
    bool rivalShown() const { return rivalShown_; }
    bool cursorShown() const { return cursorShown_; }
    int cursorColumn() const { return cursorColumn_; }
    int cursorRow() const { return cursorRow_; }  // -1: top of the panel
    const std::vector<OnlineUser>& users() const { return users_; }
    const QStringList& memo() const { return memo_; }
    const QStringList& messages() const { return messages_; }
    void addMessage(const QString& line);
    void clearMessages() { messages_.clear(); }
    int slotConnection(int slot) const { return slots_[size_t(slot)].inUse ? slots_[size_t(slot)].conn : 0; }
    int unnamedCount() const { return int(unnamed_.size()); }
    // The connection of the one opponent: a client's own, a server's first (the one broadcasts reach).
    bool isGamePeer(int conn) const;

private:
    struct Slot {
        int conn = 0;
        QString userName;
        bool inUse = false;
        // Relays waiting for this connection to take what went before, sent in this order.
        std::deque<QByteArray> chats;  // others' chats
        qsizetype chatBytes = 0;
        QByteArray joined;         // the latest other connection's "进入游戏"
        bool hostInfoDue = false;  // another connection took a place: the host's introduction is owed
        bool listDue = false;      // the user list changed since it last went out
    };
    struct Unnamed {
        int conn;
        QString source;
        qint64 since;
    };
    Slot* slotOf(int conn);
    bool seat(int conn);
    void leave(int conn);
    void cut(std::vector<Unnamed>::iterator u);
    void sayAndClose(int conn, Drop why);
    void removeRows(int holder);
    void send(int conn, const QByteArray& bytes);
    void relay(Slot& to, const QByteArray& chat);
    void flush(Slot& s);
    void broadcast(const QByteArray& bytes);
    void setRival(const proto::UserInfo& info);
    void updateRow(int holder, const QString& number, const QString& name, int score);
    void notify();
    bool scoreFits(const QByteArray& number, qint64 score) const;

    NetHost& host_;
    qv::ui::Clock& clock_;
    Role role_ = Role::Alone;
    QString ownNumber_, ownName_;
    int ownScore_ = 0;
    QString rivalNumber_, rivalName_;
    int rivalScore_ = 0;
    std::array<Slot, kSlots> slots_{};
    std::vector<int> order_;        // seated connections in the order they named themselves
    std::vector<Unnamed> unnamed_;  // in the order they came
    std::map<int, proto::Splitter> splitters_;
    bool reading_ = false;  // inside receive(): the window hears of changes once, at its end
    // The last score each user sent on the current connection, to tell a new game glued after a score.
    std::map<QByteArray, int> scores_;
    std::array<std::array<RivalCell, proto::kBoardCols>, proto::kBoardRows> rival_{};
    bool rivalShown_ = false;
    bool cursorShown_ = false;
    int cursorColumn_ = 0;
    int cursorRow_ = -1;
    std::vector<OnlineUser> users_;
    QStringList memo_{"M", "e", "m", "o"};  // the hidden list's design text
    QStringList messages_;
};

}  // namespace qv::cobbleton
