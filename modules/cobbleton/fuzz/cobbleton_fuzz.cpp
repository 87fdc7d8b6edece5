// Fuzz target for the receive splitter and the message handler: a server or a client model fed
// arbitrary reads from a few connections.
//
// Input: one byte of set-up (bit 0: server, else a connected client), then records of [connection (1 byte)][length (1
// byte)][bytes]. The connection byte's high bits: 0x80 the server's connection opens first, 0x40 a second passes
// (the server's timer), 0x20 the peers stop or start taking what is written to them. Besides crashes it checks
// that splitting never changes, drops or adds a byte.
#include "NetModel.h"
#include "ui/clock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class FuzzHost : public qv::cobbleton::NetHost {
public:
    std::size_t written = 0;
    bool stalled = false;
    void write(int, const QByteArray& b) override { written += std::size_t(b.size()); }
    qint64 unsent(int) const override { return stalled ? qint64(written) : 0; }
    void closeConnection(int, bool) override {}
    void startNewGame() override {}
    void viewRequested(int, const QByteArray& r) override { written += std::size_t(r.size()); }
    void viewReady(int, const QByteArray& ip) override { written += std::size_t(ip.size()); }
    void changed() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    FuzzHost host;
    qv::ui::FakeClock clock;
    qv::cobbleton::NetModel model(host, QStringLiteral("1001"), QStringLiteral("张三"), clock);
    const bool server = data[0] & 1;
    if (server)
        model.becomeServer();
    else
        model.becomeClient();
    qv::cobbleton::proto::Splitter mirror;  // the same reads through a bare splitter, for the byte check
    // A judge that refuses some scores, so that a score's last "1" is also read as a new game.
    const auto check = [](const QByteArray&, qint64 score) { return score % 3 != 0; };
    QByteArray fed, out;
    std::size_t at = 1;
    while (at + 2 <= size) {
        const int conn = server ? 1 + data[at] % 3 : qv::cobbleton::NetModel::kClientConn;
        const std::size_t len = std::min<std::size_t>(data[at + 1], size - at - 2);
        const QByteArray read(reinterpret_cast<const char*>(data + at + 2), qsizetype(len));
        at += 2 + len;
        const std::uint8_t flags = data[at - len - 2];
        if (server && flags & 0x80) model.clientConnected(conn, QString::number(conn % 2));
        if (flags & 0x20) host.stalled = !host.stalled;
        if (flags & 0x40) {
            clock.advance(1000);
            model.tick();
        }
        model.receive(conn, read);
        std::vector<QByteArray> msgs;
        if (!mirror.feed(read, msgs, check)) return 0;
        fed += read;
        for (const auto& m : msgs) out += m;
    }
    if (out + mirror.pending() != fed) std::abort();
    return 0;
}
