#include "BoardView.h"
#include "ChildUnit.h"
#include "Ports.h"
#include "loopback.h"
#include "qvtest/app.h"
#include "qvtest/fakes.h"
#include "text/qgb2312.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

using namespace qv::cobbleton;
using loopback::freePort;
using loopback::waitFor;

namespace {

struct Game : ::testing::Test, qvtest::WindowFakes {
    Game() : WindowFakes(7) {}
    // A window closed by its quit box deletes itself.
    QPointer<TChildFrm> server;
    QPointer<TChildFrm> client;

    TChildFrm* open(const QString& number, const QString& name) {
        auto* w = new TChildFrm;
        qv::shared::Systems s;
        s.UserID = db.addUser({number, name});
        s.UserNumber = number;
        s.UserName = name;
        s.DefBook = QStringLiteral("4");
        s.DefClass = QStringLiteral("1");
        s.GroupSize = 20;
        s.Connection = &db.connection();
        w->ApplySystems(s);
        w->show();
        return w;
    }
    void SetUp() override {
        qvtest::app("cobbleton_tests");
        ports().game = freePort();
        ports().loopbackOnly = true;
        db.addWords(40, QStringLiteral("word"), 4, 1);
        server = open(QStringLiteral("1001"), QStringLiteral("张三"));
        client = open(QStringLiteral("1002"), QStringLiteral("李四"));
    }
    void TearDown() override {
        delete client.data();
        delete server.data();
    }
    void connectBoth() {
        server->btnCreaServClick();
        ASSERT_EQ(prompter.lastText(), QStringLiteral("创建服务器成功!"));
        client->connectToServer(QStringLiteral("127.0.0.1"), false);
        // The client's own introduction comes back to it through the server's relay, so its table is
        // the place to look for the host.
        ASSERT_TRUE(
            waitFor([&] { return server->net().rivalNumber() == "1002" && client->net().users().size() == 2; }));
        EXPECT_EQ(client->net().users()[0].number, "1002");
        EXPECT_EQ(client->net().users()[1].name, QStringLiteral("张三"));
    }
    // The client's player is told that the server let it go, and why.
    void expectLetGo(const char* why) {
        ASSERT_TRUE(waitFor([&] { return prompter.lastText() == QStringLiteral("与服务器的连接已断开!"); }));
        EXPECT_EQ(prompter.shown.back().icon, qv::ui::Icon::Warning);
        const QString shown = client->mMessage()->toPlainText();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(why) + QLatin1Char('\n'))) << qPrintable(shown);
        EXPECT_TRUE(shown.endsWith(QStringLiteral("与服务器的连接已断开"))) << qPrintable(shown);
        EXPECT_TRUE(client->btnConn()->isEnabled());
    }
    // The rival panel of `w` shows `other`'s board.
    static bool mirrors(TChildFrm* w, TChildFrm* other) {
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                const Cell& cell = other->model().cell(r, c);
                QLabel* l = w->rivalLabel(r, c);
                if (l->isVisibleTo(w->pnlRival()) != cell.shown) return false;
                if (cell.shown && l->text() != cell.text) return false;
            }
        return true;
    }
};

TEST_F(Game, ServerAndClientPlayTogetherOverLoopback) {
    connectBoth();
    EXPECT_FALSE(server->btnCreaServ()->isEnabled());
    EXPECT_FALSE(client->btnConn()->isEnabled());
    EXPECT_EQ(server->net().rivalName(), QStringLiteral("李四"));
    EXPECT_EQ(client->dbgOnlineUser()->rowCount(), 2);
    EXPECT_EQ(client->LocalIP(), qv::shared::GetLocalIP());

    // A new game on the server starts the client's game too; each board shows in the other's panel.
    server->sbNewClick();
    ASSERT_TRUE(server->model().running());
    ASSERT_TRUE(waitFor([&] { return client->model().running(); }));
    EXPECT_TRUE(waitFor([&] { return mirrors(client, server) && mirrors(server, client); }));
    EXPECT_TRUE(client->pnlRival()->isVisible());
    EXPECT_TRUE(client->rivalLabel(0, 0)->textFormat() == Qt::PlainText);

    // Boards go out without pausing the window's thread.
    for (const auto& wait : pacer.waits) EXPECT_NE(wait.ms, 1);

    // A push on the client reaches the server's panel.
    client->tMoveTimer();
    EXPECT_EQ(client->model().lowestRow(0), 1);
    EXPECT_TRUE(waitFor([&] { return mirrors(server, client); }));

    // The pointer over column 4 moves the rival's marker.
    QMouseEvent move(QEvent::MouseMove, QPointF(4 * kCellW + 10, 100), QPointF(), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(client->pBack(), &move);
    EXPECT_TRUE(waitFor([&] {
        return server->imgRi()->isVisibleTo(server->pnlRival()) &&
               server->imgRi()->x() == server->rivalLabel(0, 4)->x();
    }));

    // Both players are in each other's online table, the own row in red.
    QTableWidget* t = server->dbgOnlineUser();
    ASSERT_EQ(t->rowCount(), 2);
    EXPECT_EQ(t->item(0, 1)->text(), QStringLiteral("张三"));
    EXPECT_EQ(t->item(0, 1)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(t->item(1, 1)->text(), QStringLiteral("李四"));
    EXPECT_EQ(t->item(1, 2)->text(), QStringLiteral("0"));
    EXPECT_EQ(server->comOnlineList()->count(), 2);

    // The client quits: the server's table loses its row.
    prompter.answers.push_back(qv::ui::Answer::Yes);
    client->spQuitClick();
    EXPECT_TRUE(waitFor([&] { return server->dbgOnlineUser()->rowCount() == 1; }));
    EXPECT_TRUE(server->mMessage()->toPlainText().contains(QStringLiteral("玩家\"李四\"退出游戏")));
    EXPECT_FALSE(server->pnlRival()->isVisible());
    // The player who closed the window is not told that its connection ended.
    ASSERT_TRUE(waitFor([&] { return client.isNull(); }));
    EXPECT_TRUE(std::none_of(prompter.shown.begin(), prompter.shown.end(),
                             [](const auto& box) { return box.text == QStringLiteral("与服务器的连接已断开!"); }));
}

TEST_F(Game, ThirdConnectionIsClosed) {
    connectBoth();
    QTcpSocket second, third;
    second.connectToHost(QHostAddress::LocalHost, ports().game);
    second.write("0second");
    // Broadcasts reach the first client only, so the second learns nothing; it holds the second slot.
    ASSERT_TRUE(waitFor([&] { return server->net().slotConnection(1) != 0; }));
    third.connectToHost(QHostAddress::LocalHost, ports().game);
    third.write("0third");
    QByteArray told;
    EXPECT_TRUE(waitFor([&] {
        told += third.readAll();
        return third.state() == QAbstractSocket::UnconnectedState;
    }));
    told += third.readAll();
    EXPECT_EQ(told, "8" + qv::text::toGb2312(QStringLiteral("服务器已有两位玩家，无法加入游戏。")));
    EXPECT_EQ(second.state(), QAbstractSocket::ConnectedState);
}

TEST_F(Game, FloodingPeerIsDropped) {
    server->btnCreaServClick();
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, ports().game);
    ASSERT_TRUE(waitFor([&] { return peer.state() == QAbstractSocket::ConnectedState; }));
    peer.write("41" + QByteArray(70000, 'a'));  // a cell that never ends
    EXPECT_TRUE(waitFor([&] { return peer.state() == QAbstractSocket::UnconnectedState; }));
}

// A client that sends chat and never reads is dropped once the relays it has not taken pass the bound.
TEST_F(Game, PeerThatNeverReadsIsDropped) {
    server->btnCreaServClick();
    QTcpSocket peer;
    peer.setReadBufferSize(4096);  // once full, nothing more is taken from the system
    peer.connectToHost(QHostAddress::LocalHost, ports().game);
    peer.write("0peer");
    ASSERT_TRUE(waitFor([&] { return server->net().slotConnection(0) != 0; }));
    const QByteArray chat = "8" + QByteArray(64 * 1024, 'x');
    qint64 sent = 0;
    EXPECT_TRUE(waitFor(
        [&] {
            if (peer.bytesToWrite() < 1 << 20 && sent < (256 << 20)) sent += peer.write(chat);
            return server->net().slotConnection(0) == 0;
        },
        30000));
    EXPECT_GT(sent, NetModel::kMaxUnsent);
}

TEST_F(Game, ServerThatCannotListenSaysSo) {
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, ports().game));
    server->btnCreaServClick();
    EXPECT_EQ(prompter.lastText(), QStringLiteral("创建服务器失败!"));
    EXPECT_TRUE(server->btnCreaServ()->isEnabled());
}

TEST_F(Game, ColumnAtTheBaseAsksForANewGame) {
    server->sbNewClick();
    for (int i = 0; i < 12; ++i) server->tMoveTimer();
    ASSERT_TRUE(server->model().gameOverNow());
    prompter.answers.push_back(qv::ui::Answer::Yes);
    server->tMoveTimer();
    EXPECT_EQ(prompter.shown.back().title, QStringLiteral("游戏结束"));
    EXPECT_EQ(prompter.lastText(), QStringLiteral("是否继续新游戏？"));
    EXPECT_EQ(server->model().lowestRow(0), 0);  // started again
    EXPECT_TRUE(server->tMove().isActive());
}

TEST_F(Game, RefusedConnectionSaysSo) {
    client->connectToServer(QStringLiteral("127.0.0.1"), false);  // nobody listens on the game port
    ASSERT_TRUE(waitFor([&] { return !prompter.shown.empty(); }));
    EXPECT_EQ(prompter.lastText(), QStringLiteral("   系统提示  \n\n连接服务器失败!"));
    EXPECT_EQ(prompter.shown.back().buttons, qv::ui::Buttons::Yes);
    EXPECT_EQ(prompter.shown.back().icon, qv::ui::Icon::Warning);
    EXPECT_TRUE(client->btnConn()->isEnabled());
}

TEST_F(Game, ChatBoxOnlyClearsTheMessages) {
    connectBoth();
    ASSERT_FALSE(client->mMessage()->toPlainText().isEmpty());
    client->btnSendMessClick();
    EXPECT_TRUE(client->mMessage()->toPlainText().isEmpty());
}

// A start whose selection fails (no class ticked) or finds no word starts nothing, and says why.
TEST_F(Game, AStartWithoutWordsStartsNothing) {
    struct Case {
        int tick;  // the one class ticked, -1 none
        const char* box;
    } cases[] = {{-1, "请选择词类！"}, {2, "所选单词已学习完毕！请选择其它词类或或更高级别词库"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        for (int i = 0; i < 6; ++i)
            server->clbClass()->item(i)->setCheckState(i == c.tick ? Qt::Checked : Qt::Unchecked);
        server->sbNewClick();
        EXPECT_EQ(prompter.lastText(), QString::fromUtf8(c.box));
        EXPECT_FALSE(server->model().running());
        EXPECT_FALSE(server->tMove().isActive());
    }
}

TEST_F(Game, AlonePlaysWithoutPeer) {
    server->sbNewClick();
    EXPECT_TRUE(server->model().running());
    EXPECT_TRUE(server->tMove().isActive());
    EXPECT_EQ(server->tMove().interval(), 15000);
    server->tMoveTimer();
    EXPECT_EQ(server->model().lowestRow(2), 1);
    // The slide: 45 frames of 2 ms.
    int frames = 0;
    for (const auto& w : pacer.waits) frames += w.ms == 2;
    EXPECT_EQ(frames, 45);
}

// A third connection floods user lists with a new name each time while the game peer reads slowly (a
// slow machine or link): the peer is never dropped for what the other sent, and the game still reaches it.
TEST_F(Game, UserListFloodDoesNotDropTheReadingPeer) {
    server->btnCreaServClick();
    QTcpSocket peer, intruder;
    peer.connectToHost(QHostAddress::LocalHost, ports().game);
    peer.write(proto::userInfo('2', "1002", "peer", 0));
    ASSERT_TRUE(waitFor([&] { return server->net().rivalNumber() == "1002"; }));
    peer.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    intruder.connectToHost(QHostAddress::LocalHost, ports().game);
    intruder.write("0intruder");
    ASSERT_TRUE(waitFor([&] { return server->net().slotConnection(1) != 0; }));
    QElapsedTimer t;
    t.start();
    qint64 taken = 0;
    for (int n = 0; t.elapsed() < 1500 && peer.state() == QAbstractSocket::ConnectedState; ++n) {
        intruder.write("0" + QByteArray::number(n).leftJustified(199, 'x'));
        intruder.readAll();
        QCoreApplication::processEvents();
        taken += peer.read(1024).size();  // the peer reads, a little at a time
    }
    EXPECT_EQ(peer.state(), QAbstractSocket::ConnectedState);
    EXPECT_LT(taken, 64 * 1024);
    // The next game's board reaches it.
    QByteArray got;
    server->sbNewClick();
    EXPECT_TRUE(waitFor([&] {
        got += peer.readAll();
        return got.contains(proto::kBoardEnd);
    }));
}

// Two connections that never name themselves hold no place: a player joins at once.
TEST_F(Game, PlayerJoinsWhileTwoSilentConnectionsAreHeld) {
    server->btnCreaServClick();
    QTcpSocket silent[2];
    for (QTcpSocket& s : silent) s.connectToHost(QHostAddress::LocalHost, ports().game);
    ASSERT_TRUE(waitFor([&] {
        return silent[0].state() == QAbstractSocket::ConnectedState &&
               silent[1].state() == QAbstractSocket::ConnectedState;
    }));
    ASSERT_TRUE(waitFor([&] { return server->net().unnamedCount() == 2; }));  // the server has taken both
    client->connectToServer(QStringLiteral("127.0.0.1"), false);
    EXPECT_TRUE(waitFor([&] {
        return server->net().rivalNumber() == "1002" && client->dbgOnlineUser()->rowCount() == 2 &&
               client->clientConnected();
    }));
}

// A connection that has not named itself within the naming time is closed (the window's clock).
TEST_F(Game, SilentConnectionIsClosedAfterTheNamingTime) {
    server->btnCreaServClick();
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, ports().game);
    ASSERT_TRUE(waitFor([&] { return server->net().unnamedCount() == 1; }));
    clock.advance(NetModel::kNamingMs - 1);
    waitFor([] { return false; }, 3 * NetModel::kTickMs);
    EXPECT_EQ(silent.state(), QAbstractSocket::ConnectedState);
    clock.advance(1);
    EXPECT_TRUE(waitFor([&] { return silent.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(server->net().unnamedCount(), 0);
}

// However many identities a connection sends it holds one row of the online table, and the row goes
// when the connection drops without a quit.
TEST_F(Game, OnlineRowGoesWithItsConnection) {
    server->btnCreaServClick();
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, ports().game);
    for (int i = 0; i < 100; ++i) {
        peer.write(proto::userInfo('2', QByteArray::number(2000 + i), "eve", 0));
        ASSERT_TRUE(waitFor([&] { return server->net().rivalNumber() == QString::number(2000 + i); }));
    }
    EXPECT_EQ(server->net().rivalNumber(), "2099");
    EXPECT_EQ(server->dbgOnlineUser()->rowCount(), 2);
    peer.abort();
    EXPECT_TRUE(waitFor([&] { return server->dbgOnlineUser()->rowCount() == 1; }));
    EXPECT_EQ(server->dbgOnlineUser()->item(0, 1)->text(), QStringLiteral("张三"));
}

// A player let go by the server is told so in a box, and why in the system messages.
TEST_F(Game, TurnedAwayPlayerIsToldWhy) {
    server->btnCreaServClick();
    QTcpSocket held[2];
    for (QTcpSocket& s : held) {
        s.connectToHost(QHostAddress::LocalHost, ports().game);
        s.write("0held");
    }
    ASSERT_TRUE(waitFor([&] { return server->net().slotConnection(1) != 0; }));
    client->connectToServer(QStringLiteral("127.0.0.1"), false);
    expectLetGo("服务器已有两位玩家，无法加入游戏。");
}

TEST_F(Game, ServerLeavingIsToldToThePlayer) {
    connectBoth();
    prompter.answers.push_back(qv::ui::Answer::Yes);
    server->spQuitClick();
    expectLetGo("服务器已退出游戏。");
}

}  // namespace
