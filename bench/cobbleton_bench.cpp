// The card-column game's channel on loopback: the round trip of a player-information message through
// both sides' receive splitter and handler (the server relays it back, as the game does) against a
// bare QTcpSocket echo of the same bytes; how long a board send (the 78 cell messages and the
// terminator, plus the cursor) holds the window's thread, from a pointer move over a running game,
// against the same board widget whose pointer handler is a bare one writing the same bytes to the same
// connection; and what a peer that never finishes a message costs the receiver, against the same bytes
// of chat. Repetitions are interleaved, as everywhere.
#include "qvtest/app.h"
#include "BoardView.h"
#include "ChildUnit.h"
#include "NetModel.h"
#include "Ports.h"
#include "db/testdb.h"
#include "speech/engine.h"
#include "tests/loopback.h"
#include "text/qgb2312.h"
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

// Two game windows connected over loopback, a game running.
struct TwoWindows {
    qv::testdb::TempDatabase db;
    qv::ui::ScriptedPrompter prompter;
    qv::ui::FakePacer pacer;
    qv::speech::FakeEngines engines;
    std::unique_ptr<TChildFrm> server, client;

    TwoWindows() {
        app();
        qv::shared::SetLauncherDir(db.dir());
        db.addWords(60, QStringLiteral("word"), 4, 1);
        ports().game = loopback::freePort();
        ports().loopbackOnly = true;
        server.reset(open("1001"));
        client.reset(open("1002"));
        server->btnCreaServClick();
        client->connectToServer(QStringLiteral("127.0.0.1"), false);
        pump([&] { return server->net().rivalNumber() == "1002"; });
        server->sbNewClick();
        pump([&] { return client->model().running(); });
    }
    ~TwoWindows() {
        client->tMove().stop();
        server->tMove().stop();
        client.reset();
        server.reset();
        qv::shared::SetLauncherDir({});
    }
    TChildFrm* open(const QString& number) {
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
    }
};

// One pointer move over the board per iteration, each at the next column. Outside the timing the peer
// reads what was sent and the board repaints, as between two moves in a game. Returns the longest move
// in milliseconds.
double pointerMoves(benchmark::State& state, QWidget* board) {
    double maxMs = 0;
    int column = 0;
    for (auto _ : state) {
        const QPointF at((column++ % kCols) * kCellW + 20, 100);
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QElapsedTimer t;
        t.start();
        QCoreApplication::sendEvent(board, &move);
        maxMs = std::max(maxMs, t.nsecsElapsed() / 1e6);
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["max_ms"] = maxMs;
    return maxMs;
}

// How long a pointer move over a running, connected game holds the window's thread: the whole board
// and the cursor go to the peer. The longest move is shown beside a budget of 2 ms.
void BM_BoardSendHold(benchmark::State& state) {
    TwoWindows w;
    const double maxMs = pointerMoves(state, w.client->pBack());
    qvbench::ratio(state, "BM_BoardSendHold longest", maxMs, "a budget of 2 ms", "ms");
}
BENCHMARK(BM_BoardSendHold)->UseRealTime()->Iterations(500);

// The same work without the game's code: the board widget's pointer handler replaced by a bare one
// that takes the column under the pointer, writes the same bytes (the board's cell messages, encoded
// once, and the terminator in one buffer, then the cursor) to the game's own connection, which the peer
// game reads as it reads the game's, and asks for the same repaint.
void BM_BareBoardSend(benchmark::State& state) {
    TwoWindows w;
    QTcpSocket* socket = w.client->findChild<QTcpSocket*>();
    if (!socket) {
        state.SkipWithError("the game has no connection");
        return;
    }
    const BoardModel& m = w.client->model();
    std::vector<QByteArray> cells;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            QByteArray cell;
            proto::appendCell(cell, m.cell(r, c).shown, qv::text::toGb2312(m.cell(r, c).text), r, c,
                              m.cell(r, c).status);
            cells.push_back(cell);
        }
    int lowest[kCols];
    for (int c = 0; c < kCols; ++c) lowest[c] = m.lowestRow(c);
    BoardView* board = w.client->pBack();
    qsizetype bytes = 0;
    board->onMove = [&](int x) {
        const int column = std::clamp(x / kCellW, 0, kCols - 1);
        QByteArray message;
        message.reserve(bytes);
        for (const QByteArray& c : cells) message += c;
        message += proto::kBoardEnd;
        bytes = message.size();
        socket->write(message);
        socket->write(QByteArray(1, proto::MSG_CURSOR) + QByteArray::number(column) +
                      QByteArray::number(lowest[column]));
        board->update();
    };
    pointerMoves(state, board);
}
BENCHMARK(BM_BareBoardSend)->UseRealTime()->Iterations(500);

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
                                  {{"BM_GameRoundTrip", "BM_BareEcho", 1.5},
                                   {"BM_BoardSendHold", "BM_BareBoardSend", 2.0},
                                   {"BM_HostileReads", "BM_ChatReads", 2.0}},
                                  qvbench::interleavedRepetitions());
}
