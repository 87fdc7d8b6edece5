// The card-column game's channel on loopback: the round trip of a player-information message through
// both sides' receive splitter and handler (the server relays it back, as the game does) against a
// bare QTcpSocket echo of the same bytes; how long a board send (79 cell messages and the terminator,
// plus the cursor) holds the window's thread, from a pointer move over a running game; and what a peer
// that never finishes a message costs the receiver, against the same bytes of chat.
#include "qvtest/app.h"
#include "BoardView.h"
#include "ChildUnit.h"
#include "NetModel.h"
#include "Ports.h"
#include "db/testdb.h"
#include "tests/loopback.h"
#include "speech/engine.h"
#include "tsPublic.h"
#include "ui/clock.h"
#include "ui/pacer.h"
#include "ui/prompter.h"

#include "ratio.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using namespace qv::cobbleton;

QApplication& app() { return qvtest::benchApp("cobbleton_bench"); }

template <class Pred>
bool pump(Pred done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents);
    return done();
}

const QByteArray kMessage = proto::userInfo('2', "1002", "player", 42);

// A connected pair of sockets on 127.0.0.1 (accepted side, connecting side).
struct Pair {
    QTcpServer server;
    QTcpSocket client;
    QTcpSocket* accepted = nullptr;
    Pair() {
        server.listen(QHostAddress::LocalHost, 0);
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        pump([&] { return server.hasPendingConnections() && client.state() == QAbstractSocket::ConnectedState; });
        accepted = server.nextPendingConnection();
        for (QTcpSocket* s : {&client, accepted}) s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }
};

void BM_BareEcho(benchmark::State& state) {
    app();
    Pair p;
    QObject::connect(p.accepted, &QTcpSocket::readyRead, [&] { p.accepted->write(p.accepted->readAll()); });
    QByteArray got;
    QObject::connect(&p.client, &QTcpSocket::readyRead, [&] { got += p.client.readAll(); });
    for (auto _ : state) {
        got.clear();
        p.client.write(kMessage);
        pump([&] { return got.size() >= kMessage.size(); });
    }
}
BENCHMARK(BM_BareEcho)->UseRealTime();

// Each side's NetModel over its socket: the server model relays the player information back.
struct SocketHost : NetHost {
    QTcpSocket* socket = nullptr;
    int received = 0;
    void write(int, const QByteArray& b) override { socket->write(b); }
    qint64 unsent(int) const override { return socket->bytesToWrite(); }
    void closeConnection(int, bool) override {}
    void startNewGame() override {}
    void viewRequested(int, const QByteArray&) override {}
    void viewReady(int, const QByteArray&) override {}
    void changed() override { ++received; }
};

void BM_GameRoundTrip(benchmark::State& state) {
    app();
    Pair p;
    SocketHost serverHost, clientHost;
    serverHost.socket = p.accepted;
    clientHost.socket = &p.client;
    NetModel server(serverHost, "1001", "host"), client(clientHost, "1002", "player");
    server.becomeServer();
    server.clientConnected(1, QStringLiteral("127.0.0.1"));
    QObject::connect(p.accepted, &QTcpSocket::readyRead, [&] { server.receive(1, p.accepted->readAll()); });
    QObject::connect(&p.client, &QTcpSocket::readyRead,
                     [&] { client.receive(NetModel::kClientConn, p.client.readAll()); });
    p.client.write(kMessage);  // the player names itself; the host introduces itself and relays it back
    pump([&] { return clientHost.received > 0; });
    for (auto _ : state) {
        const int before = clientHost.received;
        p.client.write(kMessage);
        pump([&] { return clientHost.received > before; });
    }
}
BENCHMARK(BM_GameRoundTrip)->UseRealTime();

// Two game windows connected over loopback, a game running; each iteration is one pointer move on
// the client, which sends the whole board and the cursor. max_ms is the longest hold.
void BM_BoardSendHold(benchmark::State& state) {
    app();
    qv::testdb::TempDatabase db;
    qv::ui::ScriptedPrompter prompter;
    qv::ui::FakePacer pacer;
    qv::speech::FakeEngines engines;
    qv::shared::SetLauncherDir(db.dir());
    db.addWords(60, QStringLiteral("word"), 4, 1);
    ports().game = loopback::freePort();
    ports().loopbackOnly = true;
    auto open = [&](const QString& number) {
        auto* w = new TChildFrm;
        qv::shared::Systems s;
        s.UserID = db.addUser({number, number});
        s.UserNumber = s.UserName = number;
        s.DefBook = QStringLiteral("4");
        s.DefClass = QStringLiteral("1");
        s.GroupSize = 30;
        s.Connection = &db.connection();
        w->ApplySystems(s);
        w->show();
        return w;
    };
    std::unique_ptr<TChildFrm> server(open("1001")), client(open("1002"));
    server->btnCreaServClick();
    client->connectToServer(QStringLiteral("127.0.0.1"), false);
    pump([&] { return server->net().rivalNumber() == "1002"; });
    server->sbNewClick();
    pump([&] { return client->model().running(); });
    double maxMs = 0;
    int column = 0;
    for (auto _ : state) {
        const QPointF at((column++ % kCols) * kCellW + 20, 100);
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QElapsedTimer t;
        t.start();
        QCoreApplication::sendEvent(client->pBack(), &move);
        maxMs = std::max(maxMs, t.nsecsElapsed() / 1e6);
        state.PauseTiming();
        QCoreApplication::processEvents();  // the peer reads what was sent
        state.ResumeTiming();
    }
    state.counters["max_ms"] = maxMs;
    qvbench::verdict(state, "BM_BoardSendHold longest", maxMs, "ms", "", 2.0);
    client->tMove().stop();
    server->tMove().stop();
    client.reset();
    server.reset();
    qv::shared::SetLauncherDir({});
}
BENCHMARK(BM_BoardSendHold)->UseRealTime()->Iterations(500);

// 60 KiB from the game peer in reads of 256 bytes, through the client's splitter and handler.
struct QuietHost : NetHost {
    void write(int, const QByteArray&) override {}
    qint64 unsent(int) const override { return 0; }
    void closeConnection(int, bool) override {}
    void startNewGame() override {}
    void viewRequested(int, const QByteArray&) override {}
    void viewReady(int, const QByteArray&) override {}
    void changed() override {}
};

constexpr qsizetype kStreamBytes = 60 * 1024, kReadBytes = 256;

void receiveInReads(benchmark::State& state, const QByteArray& stream) {
    std::vector<QByteArray> reads;
    for (qsizetype at = 0; at < stream.size(); at += kReadBytes) reads.push_back(stream.mid(at, kReadBytes));
    for (auto _ : state) {
        QuietHost host;
        NetModel model(host, "1001", "player");
        model.becomeClient();
        for (const QByteArray& read : reads)
            if (!model.receive(NetModel::kClientConn, read)) state.SkipWithError("the peer was dropped");
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
}

// A player information without its score marker, then "40" over and over: a message that never ends,
// under the 64 KiB that would drop the peer.
void BM_HostileReads(benchmark::State& state) {
    QByteArray stream = "2" + proto::kMarkNumber2 + "1002" + proto::kMarkName2 + "player";
    while (stream.size() < kStreamBytes) stream += "40";
    receiveInReads(state, stream.left(kStreamBytes));
}
BENCHMARK(BM_HostileReads);

// The same bytes as chat lines, one a read.
void BM_ChatReads(benchmark::State& state) {
    QByteArray stream;
    while (stream.size() < kStreamBytes) stream += "8" + QByteArray(kReadBytes - 1, 'c');
    receiveInReads(state, stream.left(kStreamBytes));
}
BENCHMARK(BM_ChatReads);

}  // namespace

int main(int argc, char** argv) {
    return qvbench::runWithRatios(argc, argv,
                                  {{"BM_GameRoundTrip", "BM_BareEcho", 1.5}, {"BM_HostileReads", "BM_ChatReads", 2.0}});
}
