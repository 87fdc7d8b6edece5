// Datagrams from a careless or hostile peer: bounded announcements, exact fragment lengths, ACKs that
// must move forward, and sources that must match.
#include "sim_fixture.h"
#include "wire.h"

using namespace kvtest;
using namespace kvsock::wire;

namespace {

std::vector<std::uint8_t> announce(std::uint32_t total, std::uint32_t count, std::uint16_t fragSize) {
    AnnounceBody ab{60000, total, count, 0, 0, 0, 0, 99};
    auto b = ab.encode();
    std::vector<std::uint8_t> d(b.begin(), b.end());
    auto t = Trailer{0, 0, fragSize, kAnnounce, 0}.encode();
    d.insert(d.end(), t.begin(), t.end());
    return d;
}

struct LimitsGuard {
    kvsock::Limits saved = kvsock::limits();
    ~LimitsGuard() { kvsock::limits() = saved; }
};

}  // namespace

class Hardening : public SimPair {
protected:
    const kvsock::SockAddr stranger{kvsock::sim::kLoopback, 40000};
    const kvsock::SockAddr serverAddr{kvsock::sim::kLoopback, 8581};
    std::size_t acceptsTo(const kvsock::SockAddr& a) {
        std::size_t n = 0;
        for (auto& d : frames(kAccept))
            n += d.to == a;
        return n;
    }
};

TEST_F(Hardening, AnnouncementsAreBoundedAndMustBeConsistent) {
    LimitsGuard guard;
    kvsock::limits().maxMessage = 100000;
    kvsock::limits().receiveBudget = 150000;
    listen();
    struct Row {
        const char* what;
        std::uint32_t total, count;
        std::uint16_t fragSize;
        bool accepted;
    };
    const Row rows[] = {
        {"4 GiB", 0xFFFFFFFFu, 2966016, 1448, false},
        {"above the cap", 100001, 70, 1448, false},
        {"at the cap", 100000, 70, 1448, true},
        {"fragment size 0", 100, 1, 0, false},
        {"fragment above our payload", 3000, 2, 1500, false},
        {"count not matching", 3000, 5, 1448, false},
        {"shorter than a header", 11, 1, 11, false},
        {"smallest message", 12, 1, 12, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::size_t before = acceptsTo(stranger);
        net.inject(stranger, serverAddr, announce(r.total, r.count, r.fragSize));
        net.runFor(2);
        EXPECT_EQ(acceptsTo(stranger) - before, r.accepted ? 1u : 0u);
    }
}

TEST_F(Hardening, BuffersStayWithinTheInstancesBudget) {
    LimitsGuard guard;
    kvsock::limits().receiveBudget = 100000;
    listen();
    net.inject(stranger, serverAddr, announce(60000, 42, 1448));
    net.inject(stranger, serverAddr, announce(60000, 42, 1448));
    net.runFor(2);
    auto acc = frames(kAccept);
    ASSERT_EQ(acc.size(), 2u);
    for (auto& a : acc) {
        AcceptBody ab = AcceptBody::decode(a.bytes.data());
        auto d = bytes(1448);
        auto t = Trailer{ab.serial, ab.id, 1448, kFragment, 0}.encode();
        d.insert(d.end(), t.begin(), t.end());
        net.inject(stranger, serverAddr, d);
    }
    net.runFor(2);
    EXPECT_EQ(frames(kAck).size(), 1u);  // the second buffer would pass the budget
}

TEST_F(Hardening, FragmentsMustHaveExactlyTheirLengthAndComeFromTheSender) {
    listen();
    net.inject(stranger, serverAddr, announce(3000, 3, 1448));
    net.runFor(2);
    auto acc = frames(kAccept);
    ASSERT_EQ(acc.size(), 1u);
    AcceptBody ab = AcceptBody::decode(acc[0].bytes.data());
    auto fragment = [&](std::size_t len, std::uint32_t index) {
        auto d = bytes(len);
        auto t = Trailer{ab.serial, ab.id, std::uint16_t(len), kFragment, index}.encode();
        d.insert(d.end(), t.begin(), t.end());
        return d;
    };
    net.inject(stranger, serverAddr, fragment(1447, 0));  // short: would leave a gap
    net.inject(kvsock::SockAddr{kvsock::sim::kLoopback, 40001}, serverAddr, fragment(1448, 0));  // other source
    net.runFor(2);
    EXPECT_TRUE(frames(kAck).empty());
    net.inject(stranger, serverAddr, fragment(1448, 0));
    net.inject(stranger, serverAddr, fragment(1448, 1));
    net.inject(stranger, serverAddr, fragment(200, 2));  // the last is 3000 - 2 x 1448 = 104 bytes
    net.runFor(2);
    EXPECT_EQ(frames(kAck).size(), 2u);
    EXPECT_TRUE(frames(kComplete).empty());
    net.inject(stranger, serverAddr, fragment(104, 2));
    net.runFor(2);
    EXPECT_EQ(frames(kComplete).size(), 1u);
}

TEST_F(Hardening, DuplicatedAcksSendNothingTwice) {
    connect();
    net.sent.clear();
    net.drop = [&](const kvsock::sim::Datagram& d) {
        if (d.type() == kAck)
            net.inject(d.from, d.to, d.bytes, 3);  // every ACK arrives twice
        return false;
    };
    auto payload = bytes(14000);
    NetBuffer b = buf(payload);
    ASSERT_EQ(kv_NET_SendTo(client.inst, nexus, &b, 1, 0, NET_SEND_LARGE, 5000, nullptr), 0);
    ASSERT_TRUE(net.runUntil([&] { return server.count(NET_EV_RECEIVED) == 1; }));
    net.runFor(50);
    EXPECT_EQ(frames(kFragment).size(), 10u);  // ceil(14012 / 1448), each once
    EXPECT_EQ(server.first(NET_EV_RECEIVED)->data, payload);
}

TEST_F(Hardening, AcksAndConnectionMessagesFromOtherAddressesAreIgnored) {
    connect();
    net.sent.clear();
    net.drop = [](const kvsock::sim::Datagram& d) { return d.type() == kAck; };  // we answer instead
    auto payload = bytes(3000);
    NetBuffer b = buf(payload);
    ASSERT_EQ(kv_NET_SendTo(client.inst, nexus, &b, 1, 0, NET_SEND_LARGE, 5000, nullptr), 0);
    net.runFor(3);
    auto ann = frames(kAnnounce);
    auto acc = frames(kAccept);
    ASSERT_EQ(acc.size(), 1u);
    auto accTrailer = *Trailer::decode(acc[0].bytes.data(), acc[0].bytes.size());
    auto ack = Trailer{accTrailer.serial, accTrailer.id, 0, kAck, 1}.encode();
    std::vector<std::uint8_t> ackBytes(ack.begin(), ack.end());
    net.inject(stranger, ann[0].from, ackBytes);
    net.runFor(3);
    EXPECT_EQ(frames(kFragment).size(), 1u);  // only fragment 0, from the real ACCEPT
    net.inject(ann[0].to, ann[0].from, ackBytes);
    net.runFor(3);
    EXPECT_EQ(frames(kFragment).size(), 2u);

    // A DISCONNECT with the right ids from somebody else closes nothing.
    auto n = kvsock::Registry::get().findAs<kvsock::Nexus>(serverNexus());
    auto h = MessageHeader{n->serial, serverNexus(), kDisconnect}.encode();
    std::vector<std::uint8_t> d(h.begin(), h.end());
    auto t = Trailer{0, 0, 12, kDatagram, 0}.encode();
    d.insert(d.end(), t.begin(), t.end());
    net.inject(stranger, serverAddr, d);
    net.runFor(500);
    EXPECT_EQ(server.count(NET_EV_DISCONNECTED), 0u);
}

TEST_F(Hardening, PendingAcceptedConnectionsAreBounded) {
    LimitsGuard guard;
    kvsock::limits().maxPendingAccepted = 2;
    listen();
    // The server's ACCEPT never arrives, so its nexus stay pending.
    net.drop = [](const kvsock::sim::Datagram& d) {
        return d.type() == kDatagram && get32(d.bytes.data() + d.bytes.size() - 20) == kAcceptMsg;
    };
    Peer a, b, c;
    for (Peer* p : {&a, &b, &c}) {
        p->create(NET_MODE_CLIENT);
        ASSERT_NE(startConnect(*p), 0u);
        net.runFor(20);
    }
    net.runFor(300);
    EXPECT_EQ(server.count(NET_EV_ACCEPT_QUERY), 2u);
    EXPECT_EQ(c.count(NET_EV_CONNECT_FAILED), 1u);  // refused at once with a DISCONNECT
    EXPECT_EQ(a.count(NET_EV_CONNECT_FAILED), 0u);
}
