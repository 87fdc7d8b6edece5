#include "ChildUnit.h"
#include "PictureLink.h"
#include "Ports.h"
#include "db/testdb.h"
#include "loopback.h"
#include "qvtest/app.h"
#include "qvtest/fakes.h"
#include "speech/engine.h"
#include "tsPublic.h"
#include "ui/clock.h"
#include "ui/pacer.h"
#include "ui/prompter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace qv::cobbleton;
using loopback::freePort;
using loopback::waitFor;

namespace {

TEST(SafeFileName, KeepsABareHarmlessName) {
    const std::pair<const char*, const char*> cases[] = {
        {"1001.Jpg", "1001.Jpg"},
        {"..\\..\\evil.Jpg", "evil.Jpg"},
        {"/etc/passwd", "passwd"},
        {"C:x", "x"},
        {"..", ""},
        {"a b*?.jpg", "a_b__.jpg"},
        {"张三", "__"},
        {"", ""},
    };
    for (auto [in, out] : cases) EXPECT_EQ(safeFileName(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// A file server that answers from a script and records what it was asked.
struct FakeFileServer {
    QTcpServer server;
    QByteArray header;  // the answer to BEGIN
    QByteArray data;    // the file
    int extra = 0;      // bytes sent beyond each asked chunk
    QList<QByteArray> lines;
    explicit FakeFileServer(quint16 port, const QHostAddress& at = QHostAddress(QHostAddress::LocalHost)) {
        server.listen(at, port);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                while (s->canReadLine()) {
                    const QByteArray l = s->readLine().trimmed();
                    lines << l;
                    if (l == "BEGIN")
                        s->write(header + "\r\n");
                    else if (l != "END")
                        s->write(data.mid(l.toLongLong(), kChunkSize + extra));
                }
            });
        });
    }
};

struct Link : ::testing::Test {
    QTemporaryDir dir;
    QString temp() const { return dir.path() + "/Temp"; }
    void SetUp() override {
        qvtest::app("cobbleton_tests");
        ports().picture = freePort();
        ports().pictureFallback = freePort();
        ports().loopbackOnly = true;
    }
    QString fetch(PictureLink& link) {
        QString got = "pending";
        link.fetch("127.0.0.1", [&](const QString& p) { got = p; });
        EXPECT_TRUE(waitFor([&] { return got != "pending"; }));
        return got;
    }
};

TEST_F(Link, ExactMultipleOfTheChunkEndsWithoutAnEmptyChunk) {
    FakeFileServer fake(ports().picture);
    fake.data = QByteArray(2 * kChunkSize, 'x');
    fake.header = QByteArray::number(fake.data.size()) + "|1001.Jpg";
    PictureLink link(temp(), "1002");
    const QString path = fetch(link);
    EXPECT_EQ(path, temp() + "/A1001.Jpg");
    EXPECT_EQ(fake.lines, (QList<QByteArray>{"BEGIN", "0", QByteArray::number(kChunkSize), "END"}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), fake.data);
    link.removeFiles();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(Link, FallbackChannelAndHostileAnswers) {
    // Nothing on the first port: the second serves, into "B" + a name without its directories.
    FakeFileServer fake(ports().pictureFallback);
    fake.data = "jpeg";
    fake.header = "4|..\\..\\1001.Jpg";
    PictureLink link(temp(), "1002");
    EXPECT_EQ(fetch(link), temp() + "/B1001.Jpg");
    EXPECT_FALSE(QFile::exists(dir.path() + "/1001.Jpg"));

    const QByteArray bad[] = {QByteArray::number(kMaxPictureBytes + 1) + "|x.Jpg", "4|..", "x|a.Jpg", "-4|a.Jpg"};
    for (const auto& h : bad) {
        fake.header = h;
        EXPECT_EQ(fetch(link), QString()) << h.constData();
    }
    fake.data = QByteArray(kChunkSize + 100, 'y');
    fake.header = QByteArray::number(fake.data.size()) + "|a.Jpg";
    fake.extra = 10;  // more bytes than were asked for
    EXPECT_EQ(fetch(link), QString());
}

TEST_F(Link, ServesItsPictureByTheLineProtocol) {
    PictureLink link(temp(), "../10 01");
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(link.serve(img, QHostAddress(QHostAddress::LocalHost)));
    EXPECT_EQ(link.ownFile(), temp() + "/10_01.jpg");
    ASSERT_TRUE(QFile::exists(link.ownFile()));
    EXPECT_EQ(link.servingPort(), ports().picture);
    // The link's own fetch is the client of its own server.
    const QString path = fetch(link);
    EXPECT_EQ(path, temp() + "/A10_01.Jpg");
    EXPECT_FALSE(QImage(path).isNull());
    // After END nothing is served any more.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, ports().picture);
    s.write("BEGIN\r\n");
    EXPECT_TRUE(waitFor([&] { return s.state() == QAbstractSocket::UnconnectedState; }));
    link.removeFiles();
    EXPECT_FALSE(QFile::exists(link.ownFile()));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(Link, BadOffsetEndsTheConnection) {
    PictureLink link(temp(), "1001");
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(link.serve(img, QHostAddress(QHostAddress::LocalHost)));
    for (const char* line : {"99999999\r\n", "abc\r\n", "-1\r\n"}) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, ports().picture);
        s.write(QByteArray("BEGIN\r\n") + line);
        EXPECT_TRUE(waitFor([&] { return s.state() == QAbstractSocket::UnconnectedState; })) << line;
    }
}

// Two windows: a view request from the client reaches the server, which answers; the client fetches
// the board picture into its rival panel.
struct Windows : ::testing::Test, qvtest::WindowFakes {
    Windows() : WindowFakes(7) {}
    QPointer<TChildFrm> server, client;
    TChildFrm* open(const QString& number) {
        auto* w = new TChildFrm;
        qv::shared::Systems s;
        s.UserID = db.addUser({number, number});
        s.UserNumber = number;
        s.UserName = number;
        s.DefBook = "4";
        s.Connection = &db.connection();
        w->ApplySystems(s);
        w->show();
        return w;
    }
    void SetUp() override {
        qvtest::app("cobbleton_tests");
        ports() = {freePort(), freePort(), freePort(), true};
        server = open("1001");
        client = open("1002");
        server->btnCreaServClick();
        client->connectToServer("127.0.0.1", false);
        ASSERT_TRUE(waitFor([&] { return server->net().rivalNumber() == "1002"; }));
    }
    void TearDown() override {
        delete client.data();
        delete server.data();
    }
};

TEST_F(Windows, ViewRequestBringsTheBoardPicture) {
    client->net().sendToPeer(proto::viewRequest("1001", "1002", "127.0.0.1"));
    ASSERT_TRUE(waitFor([&] { return !client->imgRival()->pixmap().isNull(); }));
    EXPECT_TRUE(QFile::exists(db.dir() + "/Temp/1001.jpg"));
    EXPECT_TRUE(QFile::exists(db.dir() + "/Temp/A1001.Jpg"));
    server->close();
    client->close();
    EXPECT_FALSE(QFile::exists(db.dir() + "/Temp/1001.jpg"));
    EXPECT_FALSE(QFile::exists(db.dir() + "/Temp/A1001.Jpg"));
}

// Both windows on one machine, the game over 127.0.0.1: the answer names the address the game
// connection uses here, whatever the machine's network address is.
TEST_F(Windows, ViewRequestOverLoopbackWithANetworkAddress) {
    server->setLocalIP("192.0.2.2");
    client->net().sendToPeer(proto::viewRequest("1001", "1002", "127.0.0.1"));
    EXPECT_TRUE(waitFor([&] { return !client->imgRival()->pixmap().isNull(); }));
}

TEST_F(Windows, ViewAnswerNamingAnotherAddressIsIgnored) {
    client->net().sendToPeer(proto::viewReady("1001", "10.9.9.9"));  // to the server, whose number it names
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(server->imgRival()->pixmap().isNull());
    EXPECT_FALSE(QDir(db.dir() + "/Temp").exists());
}

// A third machine (127.0.0.3; the players are on 127.0.0.1) opens a game connection of its own.
struct Intruder : Windows {
    const QHostAddress address{QStringLiteral("127.0.0.3")};
    QTcpSocket game;
    void SetUp() override {
        Windows::SetUp();
        ASSERT_TRUE(game.bind(address));
        game.connectToHost(QHostAddress::LocalHost, ports().game);
        game.write("0eve");  // it names itself, and so takes the second place
        ASSERT_TRUE(waitFor([&] { return server->net().slotConnection(1) != 0; }));
    }
    // Sends `m`, then a chat line that the server shows once it has read both ("44end" ends any
    // number at the end of `m`).
    void send(const QByteArray& m) {
        const QString line = QStringLiteral("sync%1").arg(++sent);
        game.write(m + proto::kBoardEnd + "8" + line.toLatin1());
        ASSERT_TRUE(waitFor([&] { return server->net().messages().contains(line); }));
        for (int i = 0; i < 20; ++i) {  // room for a fetch or a capture to begin
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
    }
    int sent = 0;
};

TEST_F(Intruder, ViewAnswerFromAnotherConnectionFetchesNothing) {
    FakeFileServer fake(ports().picture, address);
    ASSERT_TRUE(fake.server.isListening());
    fake.data = "jpeg";
    fake.header = "4|evil.Jpg";
    send(proto::viewReady("1001", address.toString().toLatin1()));
    EXPECT_TRUE(fake.lines.isEmpty());
    EXPECT_TRUE(server->imgRival()->pixmap().isNull());
    EXPECT_FALSE(QFile::exists(db.dir() + "/Temp/Aevil.Jpg"));
}

TEST_F(Intruder, ViewRequestFromAnotherConnectionServesNothing) {
    for (const QByteArray& requester : {QByteArray("9999"), QByteArray("1002")})
        send(proto::viewRequest("1001", requester, address.toString().toLatin1()));
    EXPECT_EQ(server->pictureLink().servingPort(), 0);
    EXPECT_FALSE(QFile::exists(db.dir() + "/Temp/1001.jpg"));
    EXPECT_TRUE(client->imgRival()->pixmap().isNull());
    QTcpSocket fetch;
    ASSERT_TRUE(fetch.bind(address));
    fetch.connectToHost(QHostAddress::LocalHost, ports().picture);
    EXPECT_FALSE(fetch.waitForConnected(2000));
}

// The third machine's board, cursor, identity and a quit in the opponent's name change nothing the
// server's player sees (the model's tests show that nothing of it reaches the opponent either).
TEST_F(Intruder, GameMessagesChangeNothingTheServerShows) {
    QByteArray board;
    for (int r = 0; r < proto::kBoardRows; ++r)
        for (int c = 0; c < proto::kBoardCols; ++c) board += proto::cell(true, "evil", r, c, 0);
    send(proto::userInfo('2', "1003", "eve", 0) + board + proto::cursor(2, -1));
    game.write(proto::quit("1002"));
    waitFor([] { return false; }, 100);  // a quit runs to the end of its read: the server reads it alone
    send({});
    EXPECT_EQ(server->net().rivalNumber(), "1002");
    EXPECT_NE(server->rivalLabel(0, 0)->text(), "evil");
    EXPECT_FALSE(server->imgRi()->isVisibleTo(server->pnlRival()));
    ASSERT_EQ(server->dbgOnlineUser()->rowCount(), 2);
    EXPECT_EQ(server->dbgOnlineUser()->item(1, 1)->text(), "1002");
    EXPECT_FALSE(server->mMessage()->toPlainText().contains(QStringLiteral("退出游戏")));
}

TEST_F(Intruder, FileServerAnswersTheGamePeerOnly) {
    // The peer asks on behalf of a number that is not its own, so the picture stays on offer.
    client->net().sendToPeer(proto::viewRequest("1001", "9999", "127.0.0.1"));
    ASSERT_TRUE(waitFor([&] { return server->pictureLink().servingPort() != 0; }));
    const auto firstLine = [&](const QHostAddress& from) {
        QTcpSocket s;
        EXPECT_TRUE(s.bind(from));
        s.connectToHost(QHostAddress::LocalHost, ports().picture);
        s.write("BEGIN\r\n");
        QByteArray got;
        waitFor([&] {
            got += s.readAll();
            return got.contains('\n') || s.state() == QAbstractSocket::UnconnectedState;
        });
        return got;
    };
    EXPECT_EQ(firstLine(address), QByteArray());
    EXPECT_TRUE(firstLine(QHostAddress(QHostAddress::LocalHost)).endsWith("|1001.Jpg\r\n"));
}

}  // namespace
