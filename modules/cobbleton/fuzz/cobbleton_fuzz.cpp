// Fuzz target for the receive splitter and the message handler: a server or a client model fed
// arbitrary reads from a few connections.
//
// Input: one byte of set-up (bit 0: server, else a connected client), then records of [connection (1 byte)][length (1
// byte)][bytes]. Besides crashes it checks that splitting never changes, drops or adds a byte.
#include "NetModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class FuzzHost : public qv::cobbleton::NetHost {
public:
    std::size_t written = 0;
    void write(int, const QByteArray& b) override { written += std::size_t(b.size()); }
    void closeConnection(int) override {}
    void startNewGame() override {}
    void viewRequested(int, const QByteArray& r) override { written += std::size_t(r.size()); }
    void viewReady(int, const QByteArray& ip) override { written += std::size_t(ip.size()); }
    void changed() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    FuzzHost host;
    qv::cobbleton::NetModel model(host, QStringLiteral("1001"), QStringLiteral("张三"));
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
        if (server && data[at - len - 2] & 0x80) model.clientConnected(conn);
        if (!model.receive(conn, read)) model.clientDisconnected(conn);
        std::vector<QByteArray> msgs;
        if (!mirror.feed(read, msgs, check)) return 0;
        fed += read;
        for (const auto& m : msgs) out += m;
    }
    if (out + mirror.pending() != fed) std::abort();
    return 0;
}
