#include "NetModel.h"

#include "text/qgb2312.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

using namespace qv::cobbleton;
namespace proto = qv::cobbleton::proto;

namespace {

class FakeNet : public NetHost {
public:
    std::vector<std::pair<int, QByteArray>> writes;
    std::vector<std::pair<int, bool>> closed;  // the connection, and whether what was written goes first
    std::map<int, qint64> backlog;             // what each peer has not taken yet
    std::set<int> stalled;                     // peers taking nothing: what goes to them adds to their backlog
    int newGames = 0;
    std::vector<QByteArray> requests, ready;
    void write(int conn, const QByteArray& b) override {
        writes.push_back({conn, b});
        if (stalled.count(conn)) backlog[conn] += b.size();
    }
    qint64 unsent(int conn) const override {
        const auto it = backlog.find(conn);
        return it == backlog.end() ? 0 : it->second;
    }
    void closeConnection(int conn, bool afterWrites) override { closed.push_back({conn, afterWrites}); }
    void startNewGame() override { ++newGames; }
    void viewRequested(int, const QByteArray& r) override { requests.push_back(r); }
    void viewReady(int, const QByteArray& ip) override { ready.push_back(ip); }
    void changed() override {}
};

QByteArray info(const char* number, const QString& name, int score = 0) {
    return proto::userInfo('2', number, qv::text::toGb2312(name), score);
}
QByteArray info(const QByteArray& number, const QString& name, int score = 0) {
    return info(number.constData(), name, score);
}
QByteArray chat(const QString& line) { return "8" + qv::text::toGb2312(line); }

// A model over a fake host and a clock that moves only when told.
struct Rig {
    qv::ui::FakeClock clock;
    FakeNet host;
    NetModel model{host, "1001", QStringLiteral("张三"), clock};

    // A server's connection from an address of its own that names itself with `naming`: a player's
    // information, or a user name.
    void join(int conn, const QByteArray& naming) {
        model.clientConnected(conn, QStringLiteral("10.0.0.%1").arg(conn));
        model.receive(conn, naming);
    }
    std::vector<QByteArray> writesTo(int conn) const {
        std::vector<QByteArray> out;
        for (const auto& [c, b] : host.writes)
            if (c == conn) out.push_back(b);
        return out;
    }
};

struct Net : ::testing::Test, Rig {};

TEST_F(Net, CellMessageLandsOnItsRivalLabel) {
    model.receive(NetModel::kClientConn, "41" + qv::text::toGb2312(QStringLiteral("苹果")) + "4ARS" + "123" + "1");
    const RivalCell& c = model.rivalCell(12, 3);
    EXPECT_TRUE(c.shown);
    EXPECT_EQ(c.text, QStringLiteral("苹果"));
    EXPECT_EQ(c.status, 1);
    EXPECT_TRUE(model.rivalShown());
}

TEST_F(Net, CursorOfAnEmptyColumnSitsAtTheTop) {
    model.receive(NetModel::kClientConn, "52-1");
    EXPECT_TRUE(model.cursorShown());
    EXPECT_EQ(model.cursorColumn(), 2);
    EXPECT_EQ(model.cursorRow(), -1);
}

TEST_F(Net, BadCellOrCursorChangesNothing) {
    for (const char* m : {"41x4ARS1351", "41x4ARS0951", "5912", "52x"}) model.receive(NetModel::kClientConn, m);
    EXPECT_FALSE(model.rivalShown());
    EXPECT_FALSE(model.cursorShown());
    model.receive(NetModel::kClientConn, "44end");
    EXPECT_TRUE(model.rivalShown());
}

TEST_F(Net, ServerRelaysAClientsUserInfoBackToIt) {
    model.becomeServer();
    model.clientConnected(7, QStringLiteral("10.0.0.7"));
    EXPECT_TRUE(host.writes.empty());  // no word before the connection names itself
    const QByteArray info = proto::userInfo('2', "1002", qv::text::toGb2312(QStringLiteral("李四")), 3);
    model.receive(7, info);
    // The host introduces itself to its new peer, then sends the peer's information back.
    EXPECT_EQ(host.writes, (std::vector<std::pair<int, QByteArray>>{{7, model.ownInfo('3')}, {7, info}}));
    EXPECT_EQ(model.rivalNumber(), "1002");
    EXPECT_EQ(model.rivalName(), QStringLiteral("李四"));
    ASSERT_EQ(model.users().size(), 2u);
    EXPECT_EQ(model.users()[1].score, 3);
    EXPECT_EQ(model.users()[1].seq, 2);
    EXPECT_TRUE(model.messages().contains(QStringLiteral("玩家\"李四\"进入游戏!")));
}

TEST_F(Net, UserInfoWithoutItsMarkersChangesNothing) {
    const QByteArray partial = "2" + proto::kMarkNumber2 + "1002" + proto::kMarkName2 + "eve";
    model.receive(NetModel::kClientConn, partial);
    model.receive(NetModel::kClientConn,
                  "2" + proto::kMarkNumber2 + "1002" + proto::kMarkName2 + "eve" + proto::kMarkScore2 + "x");
    EXPECT_EQ(model.rivalNumber(), "1001");
    EXPECT_EQ(model.rivalName(), QStringLiteral("张三"));
    EXPECT_TRUE(model.users().empty());
}

TEST_F(Net, QuitOfAnUnknownUserChangesNothing) {
    model.receive(NetModel::kClientConn, proto::userInfo('3', "1002", "bob", 0));
    ASSERT_EQ(model.users().size(), 1u);
    const auto messages = model.messages();
    model.receive(NetModel::kClientConn, proto::quit("9999"));
    EXPECT_EQ(model.users().size(), 1u);
    EXPECT_EQ(model.messages(), messages);
    EXPECT_TRUE(model.rivalShown());
    model.receive(NetModel::kClientConn, proto::quit("1002"));
    EXPECT_TRUE(model.users().empty());
    EXPECT_EQ(model.messages().back(), QStringLiteral("玩家\"bob\"退出游戏"));
    EXPECT_FALSE(model.rivalShown());
}

TEST_F(Net, TwoSlotsOnlyAndBroadcastReachesTheFirst) {
    model.becomeServer();
    join(1, "0ann");
    join(2, "0bob");
    join(3, "0cid");
    EXPECT_EQ(model.slotConnection(0), 1);
    EXPECT_EQ(model.slotConnection(1), 2);
    EXPECT_EQ(host.closed, (std::vector<std::pair<int, bool>>{{3, true}}));
    host.writes.clear();
    model.sendToPeer("1");
    EXPECT_EQ(host.writes, (std::vector<std::pair<int, QByteArray>>{{1, "1"}}));
    model.clientDisconnected(1);
    join(4, "0dan");
    EXPECT_EQ(model.slotConnection(0), 4);
}

TEST_F(Net, PeerTextsAreCappedPlainLines) {
    model.receive(NetModel::kClientConn, proto::userInfo('3', "1002", "<b>x</b>\r\n" + QByteArray(500, 'n'), 1));
    EXPECT_EQ(model.rivalName().size(), NetModel::kMaxPeerText);
    EXPECT_TRUE(model.rivalName().startsWith("<b>x</b>  "));
}

TEST_F(Net, ViewMessagesReachTheirTargetOnly) {
    model.becomeServer();
    join(4, "0bob");
    model.receive(4, proto::viewRequest("1001", "1002", "10.0.0.2"));
    EXPECT_EQ(host.requests, std::vector<QByteArray>{"1002"});
    host.writes.clear();
    const QByteArray other = proto::viewRequest("5555", "1002", "10.0.0.2");
    model.receive(4, other);
    EXPECT_EQ(host.writes.back(), (std::pair{4, other}));
    model.receive(4, proto::viewReady("1001", "10.0.0.3"));
    model.receive(4, proto::viewReady("7777", "10.0.0.4"));
    EXPECT_EQ(host.ready, std::vector<QByteArray>{"10.0.0.3"});
}

// Only the game peer, the connection broadcasts reach, may ask for the board picture or send this
// player to a file server; a second connection's view messages change nothing and go nowhere.
TEST_F(Net, ViewMessagesFromAnotherConnectionChangeNothing) {
    model.becomeServer();
    join(4, "0bob");
    join(5, "0eve");
    host.writes.clear();
    for (const QByteArray& m :
         {proto::viewRequest("1001", "1003", "10.0.0.3"), proto::viewRequest("1001", "1002", "10.0.0.3"),
          proto::viewRequest("5555", "1003", "10.0.0.3"), proto::viewReady("1001", "10.0.0.3")})
        model.receive(5, m);
    EXPECT_TRUE(host.requests.empty());
    EXPECT_TRUE(host.ready.empty());
    EXPECT_TRUE(host.writes.empty());
    model.clientDisconnected(4);  // the second connection is now the one broadcasts reach
    model.receive(5, proto::viewRequest("1001", "1003", "10.0.0.3"));
    EXPECT_EQ(host.requests, std::vector<QByteArray>{"1003"});
}

// A server plays its first connection; what another connection sends about the game changes nothing
// and is not passed on.
TEST_F(Net, GameMessagesFromAnotherConnectionChangeNothing) {
    model.becomeServer();
    join(4, proto::userInfo('2', "1002", qv::text::toGb2312(QStringLiteral("小红")), 2));
    join(5, "0eve");
    model.receive(4, proto::cell(true, "mine", 0, 0, 0) + proto::kBoardEnd + proto::cursor(3, 4));
    host.writes.clear();
    const auto messages = model.messages();
    for (const QByteArray& m :
         {proto::userInfo('2', "1003", "eve", 9), proto::userInfo('3', "1003", "eve", 9),
          proto::cell(true, "evil", 0, 0, 1) + proto::cell(true, "evil", 12, 5, 1) + proto::kBoardEnd,
          proto::cursor(2, -1), proto::quit("1002"), QByteArray("1")})
        model.receive(5, m);
    EXPECT_TRUE(host.writes.empty());
    EXPECT_EQ(host.newGames, 0);
    EXPECT_EQ(model.rivalNumber(), "1002");
    EXPECT_EQ(model.rivalScore(), 2);
    EXPECT_EQ(model.rivalCell(0, 0).text, "mine");
    EXPECT_FALSE(model.rivalCell(12, 5).shown);
    EXPECT_EQ(model.cursorColumn(), 3);
    EXPECT_EQ(model.cursorRow(), 4);
    ASSERT_EQ(model.users().size(), 2u);
    EXPECT_EQ(model.users()[1].number, "1002");
    EXPECT_EQ(model.messages(), messages);
    EXPECT_TRUE(model.rivalShown());
}

TEST_F(Net, ViewMessagesBeforeAConnectionChangeNothing) {
    model.receive(NetModel::kClientConn, proto::viewRequest("1001", "1002", "10.0.0.2"));
    model.receive(NetModel::kClientConn, proto::viewReady("1001", "10.0.0.2"));
    EXPECT_TRUE(host.requests.empty());
    EXPECT_TRUE(host.ready.empty());
}

// A cell without "4ARS" is dropped; what comes after it is read.
TEST_F(Net, MessagesAfterACellWithoutItsMarkerAreRead) {
    model.becomeClient();
    model.receive(NetModel::kClientConn, "41abc");
    model.receive(NetModel::kClientConn, "52-1");
    EXPECT_TRUE(model.cursorShown());
    model.receive(NetModel::kClientConn, "41abc");
    model.receive(NetModel::kClientConn, proto::userInfo('2', "1002", "bob", 4));
    EXPECT_EQ(model.rivalScore(), 4);
    model.receive(NetModel::kClientConn, "41abc");
    model.receive(NetModel::kClientConn, proto::cell(true, "word", 0, 0, 0) + proto::kBoardEnd);
    EXPECT_EQ(model.rivalCell(0, 0).text, QStringLiteral("word"));
    model.receive(NetModel::kClientConn, "41abc" + proto::cell(true, "next", 0, 0, 0));
    EXPECT_EQ(model.rivalCell(0, 0).text, QStringLiteral("next"));
    // The chat in the same read: until a whole message comes, it may be the words of a cell.
    model.receive(NetModel::kClientConn, "40another-broken8hello");
    model.receive(NetModel::kClientConn, proto::cursor(4, 7));
    EXPECT_EQ(model.messages().back(), QStringLiteral("hello"));
    EXPECT_EQ(model.cursorColumn(), 4);
}

// A board is one write that TCP may cut anywhere, in a cell's text too: the cells land, nothing else.
TEST_F(Net, CellCutAfterADigitInItsTextLands) {
    model.becomeServer();
    join(4, "0bob");
    host.writes.clear();
    const auto messages = model.messages();
    const QByteArray august = proto::cell(true, qv::text::toGb2312(QStringLiteral("n. 八月 8 月")), 3, 2, 1);
    const QByteArray reads = august + proto::cell(true, "word", 4, 2, 0);
    const qsizetype cut = august.indexOf(" 8 ") + 3;
    model.receive(4, reads.left(cut));
    model.receive(4, reads.mid(cut));
    EXPECT_EQ(model.rivalCell(3, 2).text, QStringLiteral("n. 八月 8 月"));
    EXPECT_EQ(model.rivalCell(4, 2).text, QStringLiteral("word"));
    EXPECT_EQ(model.messages(), messages);
    EXPECT_TRUE(host.writes.empty());
}

// The server announces a new game with "1", right after a score it relayed or sent: the score the
// peer could not have is not read from the digits.
TEST_F(Net, NewGameGluedAfterAScoreStartsTheGame) {
    model.becomeClient();
    model.receive(NetModel::kClientConn, proto::userInfo('3', "1002", "bob", 0));
    model.receive(NetModel::kClientConn, proto::userInfo('2', "1002", "bob", 3) + "1");
    EXPECT_EQ(host.newGames, 1);
    EXPECT_EQ(model.rivalScore(), 3);
    model.scoreChanged(3);
    model.receive(NetModel::kClientConn, model.ownInfo('2') + "1" + proto::cell(true, "w", 0, 0, 0));
    EXPECT_EQ(host.newGames, 2);
    EXPECT_EQ(model.rivalNumber(), "1001");  // the own row's score, as the server relayed it
    EXPECT_EQ(model.rivalScore(), 3);
    EXPECT_EQ(model.rivalCell(0, 0).text, QStringLiteral("w"));
    // Scores the peer could have keep every digit.
    model.receive(NetModel::kClientConn, proto::userInfo('2', "1002", "bob", 4));
    model.receive(NetModel::kClientConn, proto::userInfo('2', "1002", "bob", 5) + proto::cell(true, "v", 0, 0, 0));
    EXPECT_EQ(model.rivalScore(), 5);
    model.receive(NetModel::kClientConn, proto::userInfo('3', "1003", "eve", 21));
    EXPECT_EQ(model.rivalScore(), 21);
    EXPECT_EQ(host.newGames, 2);
}

// A score ending in "1" that its player could have, arriving at the end of a read, is all score.
TEST_F(Net, ScoreEndingInOneIsNotANewGame) {
    model.becomeClient();
    const struct {
        const char* number;
        int before, score;
    } cases[] = {{"1002", 10, 11}, {"1002", 20, 21}, {"1001", 11, 11}, {"1001", 21, 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        const bool own = QByteArray(c.number) == "1001";
        if (own)
            model.scoreChanged(c.before);  // the server sends the player's own score back
        else
            model.receive(NetModel::kClientConn, proto::userInfo('2', c.number, "bob", c.before));
        model.receive(NetModel::kClientConn, proto::userInfo('2', c.number, own ? "张三" : "bob", c.score));
        EXPECT_EQ(model.rivalScore(), c.score);
        EXPECT_EQ(host.newGames, 0);
    }
}

TEST_F(Net, ViewRequestGluedAfterAScoreIsAnswered) {
    model.becomeServer();
    join(4, "0bob");
    host.writes.clear();
    const QByteArray info = proto::userInfo('2', "1002", "bob", 12);
    model.receive(4, info + proto::viewRequest("1001", "1002", "10.0.0.2"));
    EXPECT_EQ(host.writes, (std::vector<std::pair<int, QByteArray>>{{4, info}}));
    EXPECT_EQ(model.rivalScore(), 12);
    EXPECT_EQ(host.requests, std::vector<QByteArray>{"1002"});
}

// A hundred boards that waited while the window was busy come in one read and are all taken.
TEST_F(Net, HundredBoardsInOneReadAreTaken) {
    model.becomeClient();
    QByteArray read;
    for (int b = 0; b < 100; ++b) {
        for (int r = 0; r < proto::kBoardRows; ++r)
            for (int c = 0; c < proto::kBoardCols; ++c)
                read += proto::cell(true, "w" + QByteArray::number(b % 2), r, c, 0);
        read += proto::kBoardEnd;
    }
    ASSERT_GT(read.size(), proto::kMaxPending);
    EXPECT_TRUE(model.receive(NetModel::kClientConn, read));
    EXPECT_EQ(model.rivalCell(12, 5).text, QStringLiteral("w1"));
}

TEST_F(Net, UserListOnTheServerNamesTheSlotAndAnswersWithTheList) {
    model.becomeServer();
    model.clientConnected(5, QStringLiteral("10.0.0.5"));
    model.receive(5, "0bob");
    // Named, it takes the first place and hears from the host; the list follows at the next tick.
    EXPECT_EQ(host.writes, (std::vector<std::pair<int, QByteArray>>{{5, model.ownInfo('3')}}));
    host.writes.clear();
    model.tick();
    const QByteArray list = qv::text::toGb2312(QStringLiteral("M\r\ne\r\nm\r\no\r\n张三\r\nbob\r\n"));
    EXPECT_EQ(host.writes, (std::vector<std::pair<int, QByteArray>>{{5, "0" + list}}));
    EXPECT_EQ(model.messages().back(), QStringLiteral("bob进入游戏"));
    model.clientDisconnected(5);  // the slot's name leaves the list
    EXPECT_FALSE(model.memo().contains("bob"));
}

TEST_F(Net, NewGameFromTheServerStartsTheGame) {
    model.receive(NetModel::kClientConn, "1");
    EXPECT_EQ(host.newGames, 1);
}

TEST_F(Net, OversizedInputDropsTheConnection) {
    EXPECT_FALSE(model.receive(NetModel::kClientConn, "2" + proto::kMarkNumber2 + QByteArray(proto::kMaxPending, 'a')));
}

// A connection holds no place until it names itself, and one that stays silent is closed in time: two
// silent connections leave both places to the players.
TEST_F(Net, SilentConnectionsHoldNoPlaceAndAreClosedInTime) {
    model.becomeServer();
    model.clientConnected(1, QStringLiteral("10.0.0.9"));
    model.clientConnected(2, QStringLiteral("10.0.0.9"));
    // Until it names itself nothing it sends is heard.
    const auto messages = model.messages();
    model.receive(1, chat(QStringLiteral("hello")));
    model.receive(2, proto::cell(true, "evil", 0, 0, 0) + proto::kBoardEnd);
    EXPECT_EQ(model.messages(), messages);
    EXPECT_FALSE(model.rivalShown());
    EXPECT_TRUE(host.writes.empty());

    join(3, info("1002", QStringLiteral("李四")));
    EXPECT_EQ(model.slotConnection(0), 3);
    EXPECT_TRUE(model.isGamePeer(3));
    EXPECT_EQ(host.writes.front(), (std::pair{3, model.ownInfo('3')}));
    EXPECT_EQ(model.unnamedCount(), 2);

    clock.advance(NetModel::kNamingMs - 1);
    model.tick();
    EXPECT_TRUE(host.closed.empty());
    clock.advance(1);
    model.tick();
    EXPECT_EQ(host.closed, (std::vector<std::pair<int, bool>>{{1, false}, {2, false}}));
    EXPECT_EQ(model.unnamedCount(), 0);
    // What a closed connection still sends is not heard.
    model.receive(1, "0eve");
    EXPECT_EQ(model.slotConnection(1), 0);
    EXPECT_EQ(model.unnamedCount(), 0);
}

// Unnamed connections are bounded per address and in all: an address past its share gives up its own
// oldest, a full table the oldest of the address that holds the most, so a player still gets in.
TEST_F(Net, UnnamedConnectionsAreBoundedPerAddress) {
    model.becomeServer();
    for (int conn = 1; conn <= NetModel::kMaxUnnamedPerSource + 2; ++conn)
        model.clientConnected(conn, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(host.closed, (std::vector<std::pair<int, bool>>{{1, false}, {2, false}}));
    int conn = 10;
    while (model.unnamedCount() < NetModel::kMaxUnnamed)
        model.clientConnected(conn, QStringLiteral("10.0.1.%1").arg(conn)), ++conn;
    host.closed.clear();
    model.clientConnected(99, QStringLiteral("10.0.2.1"));
    EXPECT_EQ(host.closed, (std::vector<std::pair<int, bool>>{{3, false}}));
    EXPECT_EQ(model.unnamedCount(), NetModel::kMaxUnnamed);
    model.receive(99, info("1002", QStringLiteral("李四")));
    EXPECT_TRUE(model.isGamePeer(99));
}

// A third connection floods user lists with a new name every millisecond. The others hear of it one
// message a tick, and only once they have taken what went before; nobody is dropped for it.
TEST_F(Net, UserListFloodReachesThePeerNoFasterThanItReads) {
    model.becomeServer();
    join(1, info("1002", QStringLiteral("李四")));
    join(2, "0intruder");
    host.writes.clear();
    const auto flood = [&](int from, int n) {
        for (int i = from; i < from + n; ++i) {
            model.receive(2, "0" + QByteArray::number(i).leftJustified(199, 'x'));
            clock.advance(1);
            if (i % NetModel::kTickMs == 0) model.tick();
        }
    };
    flood(0, 2000);  // the peer takes everything at once
    EXPECT_LE(writesTo(1).size(), size_t(2000 / NetModel::kTickMs + 1));
    EXPECT_LE(writesTo(2).size(), size_t(2000 / NetModel::kTickMs + 1));
    // The peer falls behind (a slow link): nothing more goes to it, and it stays.
    host.backlog[1] = NetModel::kMaxUnsent;
    host.writes.clear();
    flood(2000, 2000);
    EXPECT_TRUE(writesTo(1).empty());
    EXPECT_TRUE(host.closed.empty());
    EXPECT_EQ(model.slotConnection(0), 1);
    // Once it has caught up it hears the latest name and then the list as it stands, once.
    host.backlog[1] = 0;
    host.writes.clear();
    for (int i = 0; i < 4; ++i) model.tick();
    const QByteArray last = QByteArray::number(3999).leftJustified(199, 'x');
    ASSERT_EQ(writesTo(1).size(), 2u);
    EXPECT_EQ(writesTo(1)[0], "0" + last + qv::text::toGb2312(QStringLiteral("进入游戏")));
    EXPECT_EQ(writesTo(1)[1], "0" + qv::text::toGb2312(QStringLiteral("M\r\ne\r\nm\r\no\r\n张三\r\n")) + last + "\r\n");
    // The same name again changes nothing, so nothing goes out.
    host.writes.clear();
    model.receive(2, "0" + last);
    model.tick();
    EXPECT_TRUE(host.writes.empty());
    EXPECT_EQ(model.memo().size(), 6);
}

// Connections of a third machine take the second place and leave again, over and over, while the game
// peer is behind by nearly its bound (a slow link). The host's introduction that each arrival owes the
// peer waits its turn like the other relays: the peer is not dropped for it, and hears it once when it
// has caught up.
TEST_F(Net, ArrivalsOfOtherConnectionsDoNotDropAPeerThatIsBehind) {
    model.becomeServer();
    join(1, info("1002", QStringLiteral("李四")));
    host.backlog[1] = NetModel::kMaxUnsent - 1000;
    host.stalled.insert(1);
    host.writes.clear();
    for (int conn = 2; conn < 102; ++conn) {
        join(conn, "0eve");
        ASSERT_EQ(model.slotConnection(1), conn);
        model.clientDisconnected(conn);
    }
    EXPECT_TRUE(host.closed.empty());
    EXPECT_EQ(model.slotConnection(0), 1);
    EXPECT_TRUE(writesTo(1).empty());
    host.stalled.clear();
    host.backlog[1] = 0;
    for (int i = 0; i < 4; ++i) model.tick();
    const auto got = writesTo(1);
    EXPECT_EQ(std::count(got.begin(), got.end(), model.ownInfo('3')), 1);
    EXPECT_EQ(model.slotConnection(0), 1);
}

// Another connection's chats reach the game peer one a tick once it has taken what went before; those
// past the bound while it is behind are not passed on. The peer's own chat comes back at once.
TEST_F(Net, ChatsOfAnotherConnectionWaitTheirTurn) {
    model.becomeServer();
    join(1, info("1002", QStringLiteral("李四")));
    join(2, "0eve");
    for (int i = 0; i < 4; ++i) model.tick();  // the new name and the lists
    host.writes.clear();
    host.backlog[1] = 1;
    const QByteArray line = chat(QString(999, QLatin1Char('z')));
    for (int i = 0; i < 100; ++i) model.receive(2, line);
    model.tick();
    EXPECT_TRUE(host.writes.empty());
    host.backlog[1] = 0;
    for (int i = 0; i < 100; ++i) model.tick();
    EXPECT_EQ(writesTo(1).size(), size_t(NetModel::kMaxRelayed / line.size()));
    EXPECT_TRUE(host.closed.empty());
    host.writes.clear();
    model.receive(1, chat(QStringLiteral("你好")));
    EXPECT_EQ(host.writes, (std::vector<std::pair<int, QByteArray>>{{1, chat(QStringLiteral("你好"))}}));
}

// Every player the server lets go is told why: the last thing written before the close.
TEST_F(Net, DroppedPlayerIsToldWhy) {
    const struct Case {
        const char* name;
        std::function<void(Rig&)> drop;
        int conn;
        const char* reason;
    } cases[] = {
        {"both places taken", [](Rig& t) { t.join(3, "0cid"); }, 3, "服务器已有两位玩家，无法加入游戏。"},
        {"does not take its game",
         [](Rig& t) {
             t.host.backlog[1] = NetModel::kMaxUnsent;
             t.model.sendToPeer(proto::kBoardEnd);
         },
         1, "本机未能及时接收游戏数据，服务器已断开连接。"},
        {"never finishes a message", [](Rig& t) { t.model.receive(1, "41" + QByteArray(proto::kMaxPending + 1, 'a')); },
         1, "服务器无法识别本机发来的数据，已断开连接。"},
        {"the server leaves", [](Rig& t) { t.model.closeServer(); }, 1, "服务器已退出游戏。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig t;
        t.model.becomeServer();
        t.join(1, info("1002", QStringLiteral("李四")));
        t.join(2, "0bob");
        t.host.writes.clear();
        c.drop(t);
        ASSERT_FALSE(t.writesTo(c.conn).empty());
        EXPECT_EQ(t.writesTo(c.conn).back(), chat(QString::fromUtf8(c.reason)));
        EXPECT_EQ(t.host.closed.front(), (std::pair{c.conn, true}));
        if (c.conn == 1) {
            // The game peer's place and row go with it.
            EXPECT_NE(t.model.slotConnection(0), 1);
            EXPECT_EQ(t.model.users().size(), 1u);
            EXPECT_FALSE(t.model.rivalShown());
        }
    }
}

// A client that lets the server go tells its own player why.
TEST_F(Net, ClientThatDropsTheServerSaysWhy) {
    model.becomeClient();
    host.backlog[NetModel::kClientConn] = NetModel::kMaxUnsent;
    model.sendToPeer(proto::cursor(1, 2));
    EXPECT_EQ(model.messages().back(), QStringLiteral("服务器未能及时接收游戏数据，已断开连接。"));
    EXPECT_EQ(host.closed, (std::vector<std::pair<int, bool>>{{NetModel::kClientConn, false}}));
    host.backlog.clear();
    model.becomeClient();
    EXPECT_FALSE(model.receive(NetModel::kClientConn, "41" + QByteArray(proto::kMaxPending + 1, 'a')));
    EXPECT_EQ(model.messages().back(), QStringLiteral("无法识别服务器发来的数据，已断开连接。"));
}

// One connection holds at most one row of the online table, whatever identities it sends, and the row
// goes with the connection, on the server and on the client.
TEST_F(Net, EachConnectionHoldsOneRowThatGoesWithIt) {
    model.becomeServer();
    join(1, info("1002", QStringLiteral("李四")));
    for (int i = 0; i < 341; ++i) model.receive(1, info(QByteArray::number(2000 + i), QStringLiteral("eve%1").arg(i)));
    ASSERT_EQ(model.users().size(), 2u);
    EXPECT_EQ(model.users()[1].number, "2340");
    EXPECT_EQ(model.users()[1].name, "eve340");
    model.clientDisconnected(1);
    ASSERT_EQ(model.users().size(), 1u);
    EXPECT_EQ(model.users()[0].number, "1001");
    EXPECT_EQ(model.messages().back(), QStringLiteral("玩家\"eve340\"退出游戏"));
    EXPECT_FALSE(model.rivalShown());

    FakeNet clientHost;
    NetModel client(clientHost, "1002", QStringLiteral("李四"), clock);
    client.becomeClient();
    client.updateOnlineUser(true);
    client.receive(NetModel::kClientConn, proto::userInfo('3', "1001", qv::text::toGb2312(QStringLiteral("张三")), 0));
    client.receive(NetModel::kClientConn, info("1002", QStringLiteral("李四"), 1));  // its own, relayed back
    ASSERT_EQ(client.users().size(), 2u);
    EXPECT_EQ(client.users()[0].score, 1);
    client.clientClosed();
    ASSERT_EQ(client.users().size(), 1u);
    EXPECT_EQ(client.users()[0].number, "1002");
}

}  // namespace
