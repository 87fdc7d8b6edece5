#include "NetModel.h"

#include "text/qgb2312.h"

#include <gtest/gtest.h>

using namespace qv::cobbleton;
namespace proto = qv::cobbleton::proto;

namespace {

class FakeNet : public NetHost {
public:
    std::vector<std::pair<int, QByteArray>> writes;
    std::vector<int> closed;
    int newGames = 0;
    std::vector<QByteArray> requests, ready;
    void write(int conn, const QByteArray& b) override { writes.push_back({conn, b}); }
    void closeConnection(int conn) override { closed.push_back(conn); }
    void startNewGame() override { ++newGames; }
    void viewRequested(int, const QByteArray& r) override { requests.push_back(r); }
    void viewReady(int, const QByteArray& ip) override { ready.push_back(ip); }
    void changed() override {}
};

struct Net : ::testing::Test {
    FakeNet host;
    NetModel model{host, "1001", QStringLiteral("张三")};
};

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
    ASSERT_TRUE(model.clientConnected(7));
    EXPECT_EQ(host.writes.back().first, 7);
    EXPECT_EQ(host.writes.back().second, model.ownInfo('3'));
    const QByteArray info = proto::userInfo('2', "1002", qv::text::toGb2312(QStringLiteral("李四")), 3);
    model.receive(7, info);
    EXPECT_EQ(host.writes.back(), (std::pair{7, info}));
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
    EXPECT_TRUE(model.clientConnected(1));
    EXPECT_TRUE(model.clientConnected(2));
    EXPECT_FALSE(model.clientConnected(3));
    host.writes.clear();
    model.sendToPeer("1");
    EXPECT_EQ(host.writes, (std::vector<std::pair<int, QByteArray>>{{1, "1"}}));
    model.clientDisconnected(1);
    EXPECT_TRUE(model.clientConnected(3));
    EXPECT_EQ(model.slotConnection(0), 3);
}

TEST_F(Net, PeerTextsAreCappedPlainLines) {
    model.receive(NetModel::kClientConn, proto::userInfo('3', "1002", "<b>x</b>\r\n" + QByteArray(500, 'n'), 1));
    EXPECT_EQ(model.rivalName().size(), NetModel::kMaxPeerText);
    EXPECT_TRUE(model.rivalName().startsWith("<b>x</b>  "));
}

TEST_F(Net, ViewMessagesReachTheirTargetOnly) {
    model.becomeServer();
    model.clientConnected(4);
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
    model.clientConnected(4);
    model.clientConnected(5);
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
    model.clientConnected(4);
    model.clientConnected(5);
    model.receive(4, proto::userInfo('2', "1002", qv::text::toGb2312(QStringLiteral("小红")), 2));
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
    ASSERT_TRUE(model.clientConnected(4));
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
    model.clientConnected(4);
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
    model.clientConnected(5);
    host.writes.clear();
    model.receive(5, "0bob");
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

}  // namespace
