// Datagrams from a careless or hostile peer: bounded announcements, exact fragment lengths, ACKs that
// must move forward, and sources that must match.
#include "sim_fixture.h"
#include "wire.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

using namespace kvtest;
using namespace kvsock::wire;

namespace {

std::vector<std::uint8_t> announce(std::uint32_t total, std::uint32_t count, std::uint16_t fragSize,
                                   std::uint32_t timeout = 60000) {
    AnnounceBody ab{timeout, total, count, 0, 0, 0, 0, 99};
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
    static constexpr std::uint32_t kOtherHost = 0x0200007Fu;  // 127.0.0.2, not the peers' host
    const kvsock::SockAddr stranger{kOtherHost, 40000};
    const kvsock::SockAddr serverAddr{kvsock::sim::kLoopback, 8581};
    std::size_t acceptsTo(const kvsock::SockAddr& a) {
        std::size_t n = 0;
        for (auto& d : frames(kAccept)) n += d.to == a;
        return n;
    }
    std::size_t acceptsToHost(std::uint32_t ip) {
        std::size_t n = 0;
        for (auto& d : frames(kAccept)) n += d.to.ip == ip;
        return n;
    }
    // Port `i` of a host with many, from the stranger's port on.
    kvsock::SockAddr strangerPort(int i) const { return {stranger.ip, std::uint16_t(stranger.port + i)}; }
    // The ACCEPT last sent to `a`.
    AcceptBody lastAccept(const kvsock::SockAddr& a) {
        AcceptBody ab{};
        for (auto& d : frames(kAccept))
            if (d.to == a) ab = AcceptBody::decode(d.bytes.data());
        return ab;
    }
    // Fragment `index` of `len` bytes for the record an ACCEPT named.
    static std::vector<std::uint8_t> fragment(const AcceptBody& ab, std::size_t len, std::uint32_t index) {
        auto d = bytes(len);
        auto t = Trailer{ab.serial, ab.id, std::uint16_t(len), kFragment, index}.encode();
        d.insert(d.end(), t.begin(), t.end());
        return d;
    }
    std::size_t answersTo(const kvsock::SockAddr& a, std::uint16_t type) {
        std::size_t n = 0;
        for (auto& d : frames(type)) n += d.to == a;
        return n;
    }
    kvsock::Core::Stats serverStats() {
        return kvsock::Registry::get().findAs<kvsock::Instance>(server.inst)->core->stats();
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
    for (auto& a : acc) net.inject(stranger, serverAddr, fragment(AcceptBody::decode(a.bytes.data()), 1448, 0));
    net.runFor(2);
    EXPECT_EQ(frames(kAck).size(), 1u);  // the second buffer would pass the budget
}

// A message that arrives whole in one fragment is delivered as it comes and holds no room: with budgets
// too small for any buffer, the largest such message still gets through both ways; one of two does not.
TEST_F(Hardening, AMessageInOneFragmentHoldsNoRoom) {
    LimitsGuard guard;
    kvsock::limits().receiveBudget = 1000;
    kvsock::limits().sourceBudget = 1000;
    connect();
    auto whole = bytes(1436, 1), cut = bytes(1437, 2);
    NetBuffer bw = buf(whole), bc = buf(cut);
    ASSERT_EQ(kv_NET_SendTo(client.inst, nexus, &bc, 1, 0, NET_SEND_LARGE, 2000, nullptr), 0);
    ASSERT_EQ(kv_NET_SendTo(client.inst, nexus, &bw, 1, 0, 0, 2000, nullptr), 0);
    ASSERT_EQ(kv_NET_SendTo(server.inst, serverNexus(), &bw, 1, 0, 0, 2000, nullptr), 0);
    net.runFor(3000);
    ASSERT_EQ(server.count(NET_EV_RECEIVED), 1u);
    EXPECT_EQ(server.first(NET_EV_RECEIVED)->data, whole);
    ASSERT_EQ(client.count(NET_EV_RECEIVED), 1u);
    EXPECT_EQ(client.first(NET_EV_RECEIVED)->data, whole);
    EXPECT_EQ(serverStats().reassemblyBytes, 0u);
}

TEST_F(Hardening, FragmentsMustHaveExactlyTheirLengthAndComeFromTheSender) {
    listen();
    net.inject(stranger, serverAddr, announce(3000, 3, 1448));
    net.runFor(2);
    auto acc = frames(kAccept);
    ASSERT_EQ(acc.size(), 1u);
    AcceptBody ab = AcceptBody::decode(acc[0].bytes.data());
    net.inject(stranger, serverAddr, fragment(ab, 1447, 0));  // short: would leave a gap
    net.inject(kvsock::SockAddr{kvsock::sim::kLoopback, 40001}, serverAddr, fragment(ab, 1448, 0));  // other source
    net.runFor(2);
    EXPECT_TRUE(frames(kAck).empty());
    net.inject(stranger, serverAddr, fragment(ab, 1448, 0));
    net.inject(stranger, serverAddr, fragment(ab, 1448, 1));
    net.inject(stranger, serverAddr, fragment(ab, 200, 2));  // the last is 3000 - 2 x 1448 = 104 bytes
    net.runFor(2);
    EXPECT_EQ(frames(kAck).size(), 2u);
    EXPECT_TRUE(frames(kComplete).empty());
    net.inject(stranger, serverAddr, fragment(ab, 104, 2));
    net.runFor(2);
    EXPECT_EQ(frames(kComplete).size(), 1u);
}

TEST_F(Hardening, DuplicatedAcksSendNothingTwice) {
    connect();
    net.sent.clear();
    net.drop = [&](const kvsock::sim::Datagram& d) {
        if (d.type() == kAck) net.inject(d.from, d.to, d.bytes, 3);  // every ACK arrives twice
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

// One host floods the receiver (the hand game listens on every interface), from a port of its own
// for each announcement. Its share of the receive limits is all it gets, however many ports it uses: a
// connected peer's messages both ways and a new connection still get through at once, without waiting
// for any of the flood's records to give way.
class Flood : public Hardening, public ::testing::WithParamInterface<int> {};

TEST_P(Flood, OneHostLeavesRoomForTheOtherPeers) {
    connect();
    const kvsock::Limits& lim = kvsock::limits();
    if (GetParam() == 0) {
        // Four announcements of 4 MiB that ask to live for 49 days, each with its first fragment.
        for (int i = 0; i < 4; ++i)
            net.inject(strangerPort(i), serverAddr,
                       announce(lim.maxMessage, (lim.maxMessage + 1447) / 1448, 1448, 0xFFFFFFFFu));
        net.runFor(2);
        for (auto& d : frames(kAccept))
            if (d.to.ip == stranger.ip)
                net.inject(d.to, serverAddr, fragment(AcceptBody::decode(d.bytes.data()), 1448, 0));
        net.runFor(2);
        EXPECT_EQ(serverStats().reassemblyBytes, lim.sourceBudget);  // two of them
    } else {
        for (int i = 0; i < 65536; ++i) net.inject(strangerPort(i % 50), serverAddr, announce(12, 1, 12, 0xFFFFFFFFu));
        net.runFor(2);
        EXPECT_EQ(acceptsToHost(stranger.ip), lim.sourceRecords);
    }
    const std::uint64_t start = net.now();
    auto up = bytes(3000, 1), down = bytes(3000, 2);
    NetBuffer bu = buf(up), bd = buf(down);
    ASSERT_EQ(kv_NET_SendTo(client.inst, nexus, &bu, 1, 0, NET_SEND_LARGE, 10000, nullptr), 0);
    ASSERT_EQ(kv_NET_SendTo(server.inst, serverNexus(), &bd, 1, 0, NET_SEND_LARGE, 10000, nullptr), 0);
    Peer other;
    ASSERT_NE(other.create(NET_MODE_CLIENT), 0u);
    ASSERT_NE(startConnect(other), 0u);
    ASSERT_TRUE(net.runUntil([&] {
        return server.count(NET_EV_RECEIVED) == 1 && client.count(NET_EV_RECEIVED) == 1 &&
               other.count(NET_EV_CONNECTED) == 1 && server.count(NET_EV_PEER_JOINED) == 2;
    }));
    EXPECT_LT(net.now() - start, lim.stallMs);
    EXPECT_EQ(server.first(NET_EV_RECEIVED)->data, up);
    EXPECT_EQ(client.first(NET_EV_RECEIVED)->data, down);
    if (GetParam() == 1) {
        // Within its full share, the flood's own stalled records give way to its new ones.
        net.runFor(lim.stallMs);
        net.inject(stranger, serverAddr, announce(12, 1, 12));
        net.runFor(2);
        EXPECT_EQ(acceptsToHost(stranger.ip), lim.sourceRecords + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Hardening, Flood, ::testing::Values(0, 1), [](const auto& info) {
    return info.param == 0 ? std::string("FourHugeMessages") : std::string("AnnouncementsWithoutEnd");
});

// The same host keeps it up: from 50 ports, a 4 MiB announcement per port every 100 ms, and the next
// fragment for every record that took one, so its records never stall. A peer on another host sends a
// reliable 200-byte message every 100 ms meanwhile: every one arrives.
TEST_F(Hardening, AHostFloodingFromManyPortsLosesNoMessageOfAnotherHost) {
    connect();
    const kvsock::Limits& lim = kvsock::limits();
    constexpr int kPorts = 50, kMessages = 100;
    struct Record {
        kvsock::SockAddr from;
        AcceptBody accept;
        std::uint32_t next = 0;
    };
    std::map<std::uint32_t, Record> records;  // by serial
    std::size_t seen = net.sent.size();
    auto floodRound = [&] {
        std::set<std::uint32_t> moving;  // records that took a fragment (or none yet) since the last round
        for (; seen < net.sent.size(); ++seen) {
            const auto& d = net.sent[seen];
            if (d.to.ip != stranger.ip) continue;
            const Trailer t = *Trailer::decode(d.bytes.data(), d.bytes.size());
            if (t.type == kAccept) {
                records[t.serial] = {d.to, AcceptBody::decode(d.bytes.data()), 0};
                moving.insert(t.serial);
            } else if (t.type == kAck && records.count(t.serial)) {
                records[t.serial].next = t.c;
                moving.insert(t.serial);
            }
        }
        for (std::uint32_t serial : moving) {
            const Record& r = records[serial];
            net.inject(r.from, serverAddr, fragment(r.accept, 1448, r.next));
        }
        for (int p = 0; p < kPorts; ++p)
            net.inject(strangerPort(p), serverAddr, announce(lim.maxMessage, (lim.maxMessage + 1447) / 1448, 1448));
    };
    std::vector<std::vector<std::uint8_t>> sent;
    for (int round = 0; round < kMessages + 30; ++round) {  // the flood outlasts the messages' time-out
        floodRound();
        if (round < kMessages) {
            sent.push_back(bytes(200, std::uint32_t(round)));
            NetBuffer b = buf(sent.back());
            ASSERT_EQ(kv_NET_SendTo(client.inst, nexus, &b, 1, 0, 0, 3000, nullptr), 0);
        }
        net.runFor(100);
    }
    EXPECT_GE(serverStats().reassemblyBytes, lim.sourceBudget);  // the flood held its host's whole share
    std::multiset<std::vector<std::uint8_t>> got;
    for (const Event& e : server.events())
        if (e.code == NET_EV_RECEIVED) got.insert(e.data);
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == std::multiset<std::vector<std::uint8_t>>(sent.begin(), sent.end()));
}

// However long an ANNOUNCE asks its record to live, the record goes a minute after its last progress;
// an earlier announced deadline still holds.
TEST_F(Hardening, ARecordLivesAMinuteAfterItsLastProgressAtMost) {
    listen();
    const kvsock::SockAddr brief{kvsock::sim::kLoopback, 40001};
    net.inject(stranger, serverAddr, announce(3000, 3, 1448, 0xFFFFFFFFu));
    net.inject(brief, serverAddr, announce(3000, 3, 1448, 5000));
    net.runFor(2);
    ASSERT_EQ(serverStats().reassemblies, 2u);
    net.runFor(5500);
    EXPECT_EQ(serverStats().reassemblies, 1u);  // the one of 5 s
    net.runFor(50000);
    net.inject(stranger, serverAddr, fragment(lastAccept(stranger), 1448, 0));
    net.runFor(2);
    ASSERT_EQ(answersTo(stranger, kAck), 1u);
    net.runFor(59000);  // 114 s after its ANNOUNCE, 59 s after its progress
    EXPECT_EQ(serverStats().reassemblies, 1u);
    net.runFor(1500);
    EXPECT_EQ(serverStats().reassemblies, 0u);
    EXPECT_EQ(serverStats().reassemblyBytes, 0u);
}

// When the table is full, a record that has made no progress for 2 s (four resend periods) gives way
// to a new one, the least recent first; a record that makes progress keeps its place.
TEST_F(Hardening, StalledRecordsGiveWayWhenTheTableIsFull) {
    LimitsGuard guard;
    kvsock::limits().maxReassemblies = 3;
    listen();
    auto from = [](std::uint16_t port) { return kvsock::SockAddr{kvsock::sim::kLoopback, port}; };
    const kvsock::SockAddr a = from(41001), b = from(41002), c = from(41003), d = from(41004), e = from(41005),
                           f = from(41006);
    for (const auto& s : {a, b, c}) {
        net.inject(s, serverAddr, announce(3000, 3, 1448));
        net.runFor(2);
    }
    net.inject(d, serverAddr, announce(3000, 3, 1448));
    net.runFor(1000);
    EXPECT_EQ(acceptsTo(d), 0u);  // full, and nothing has stalled yet
    net.inject(a, serverAddr, fragment(lastAccept(a), 1448, 0));
    net.runFor(1100);
    for (const auto& s : {d, e, f}) {
        net.inject(s, serverAddr, announce(3000, 3, 1448));
        net.runFor(2);
    }
    EXPECT_EQ(acceptsTo(d), 1u);  // in b's place
    EXPECT_EQ(acceptsTo(e), 1u);  // in c's place
    EXPECT_EQ(acceptsTo(f), 0u);  // a made progress 1.1 s ago
    net.inject(b, serverAddr, fragment(lastAccept(b), 1448, 0));
    net.inject(a, serverAddr, fragment(lastAccept(a), 1448, 1));
    net.runFor(2);
    EXPECT_EQ(answersTo(b, kAck), 0u);  // its record is gone
    EXPECT_EQ(answersTo(a, kAck), 2u);
}

// Likewise for buffers: a stalled record that holds one gives it up for a record that needs one.
TEST_F(Hardening, StalledRecordsGiveUpTheirBuffersWhenTheBudgetIsFull) {
    LimitsGuard guard;
    kvsock::limits().receiveBudget = 2 * 3000;
    listen();
    const kvsock::SockAddr a{kvsock::sim::kLoopback, 41001}, b{kvsock::sim::kLoopback, 41002},
        c{kvsock::sim::kLoopback, 41003};
    for (const auto& s : {a, b, c}) net.inject(s, serverAddr, announce(3000, 3, 1448));
    net.runFor(2);
    for (const auto& s : {a, b, c}) net.inject(s, serverAddr, fragment(lastAccept(s), 1448, 0));
    net.runFor(1000);
    EXPECT_EQ(answersTo(c, kAck), 0u);  // no room, and nothing has stalled yet
    net.inject(a, serverAddr, fragment(lastAccept(a), 1448, 1));
    net.runFor(1100);
    net.inject(c, serverAddr, fragment(lastAccept(c), 1448, 0));
    net.inject(b, serverAddr, fragment(lastAccept(b), 1448, 1));
    net.runFor(2);
    EXPECT_EQ(answersTo(c, kAck), 1u);  // in b's place
    EXPECT_EQ(answersTo(b, kAck), 1u);  // only its first: its record is gone
    EXPECT_EQ(answersTo(a, kAck), 2u);
    EXPECT_EQ(serverStats().reassemblyBytes, 2u * 3000);
}

// ---------------------------------------------------------------------------------------------
// Shares among many hosts, and numbers a blind sender would have to guess.

namespace {

// 127.0.1.k in network order: host k of a machine with many addresses.
kvsock::SockAddr hostAddress(int k, std::uint16_t port = 40000) { return {std::uint32_t(k) << 24 | 0x0001007Fu, port}; }

// A whole message (payload and header) as one DATAGRAM frame.
std::vector<std::uint8_t> datagramOf(std::vector<std::uint8_t> message) {
    auto t = Trailer{0, 0, 12, kDatagram, 0}.encode();
    message.insert(message.end(), t.begin(), t.end());
    return message;
}

std::vector<std::uint8_t> connectMessage(std::uint32_t clientNexus) {
    std::vector<std::uint8_t> m(4 + kHeaderSize);
    put32(m.data(), clientNexus);
    MessageHeader{0, 0, kConnect}.encodeTo(m.data() + 4);
    return m;
}

}  // namespace

class Shares : public Hardening {
protected:
    // Sends a one-fragment message from `from` as a kvSock sender does, answering the ACCEPT: what a
    // host that sees the replies to its own address can do. False when the ANNOUNCE was not accepted.
    bool sendReliableFrom(const kvsock::SockAddr& from, const std::vector<std::uint8_t>& message) {
        const std::size_t before = acceptsTo(from);
        const auto n = std::uint16_t(message.size());
        net.inject(from, serverAddr, announce(n, 1, n));
        net.runFor(2);
        if (acceptsTo(from) == before) return false;
        const AcceptBody ab = lastAccept(from);
        auto d = message;
        auto t = Trailer{ab.serial, ab.id, n, kFragment, 0}.encode();
        d.insert(d.end(), t.begin(), t.end());
        net.inject(from, serverAddr, d);
        net.runFor(2);
        return true;
    }
    // The kinds of the DATAGRAM frames sent to `a`, in order.
    std::vector<std::uint32_t> datagramKindsTo(const kvsock::SockAddr& a) const {
        std::vector<std::uint32_t> out;
        for (auto& d : net.sent)
            if (d.to == a && d.type() == kDatagram) out.push_back(get32(d.bytes.data() + d.bytes.size() - 20));
        return out;
    }
    std::size_t disconnectsTo(const kvsock::SockAddr& a) const {
        auto k = datagramKindsTo(a);
        return std::size_t(std::count(k.begin(), k.end(), std::uint32_t(kDisconnect)));
    }
};

// Twenty hosts each hold two 4 MiB messages and keep them moving, a fragment of each every 500 ms, so
// none of them ever stalls; whenever a record of theirs is gone they announce another. For the 20 s
// they keep it up, a connected peer's small messages (one every 10 ms) and larger ones (60,000 bytes
// every second) all arrive, and a new peer connects at once.
TEST_F(Shares, HostsHoldingTheBuffersLeaveRoomForAConnectedPeerAndANewOne) {
    connect();
    const kvsock::Limits& lim = kvsock::limits();
    constexpr int kHosts = 20, kSeconds = 20;
    struct Record {
        kvsock::SockAddr from;
        AcceptBody accept;
        std::uint32_t next = 0;
        bool moved = true;  // answered since the last round
    };
    std::map<std::uint32_t, Record> records;  // by serial
    std::map<std::uint32_t, int> held;        // records per host
    std::size_t seen = net.sent.size();
    std::uint16_t port = 41000;
    auto floodRound = [&] {
        for (; seen < net.sent.size(); ++seen) {
            const auto& d = net.sent[seen];
            if ((d.to.ip & 0x00FFFFFFu) != 0x0001007Fu) continue;
            const Trailer t = *Trailer::decode(d.bytes.data(), d.bytes.size());
            if (t.type == kAccept && !records.count(t.serial)) {
                records[t.serial] = {d.to, AcceptBody::decode(d.bytes.data()), 0, true};
                ++held[d.to.ip];
            } else if (t.type == kAck && records.count(t.serial)) {
                records[t.serial].next = t.c;
                records[t.serial].moved = true;
            }
        }
        for (auto it = records.begin(); it != records.end();) {
            Record& r = it->second;
            if (!r.moved) {  // given way: its sender announces another
                --held[r.from.ip];
                it = records.erase(it);
                continue;
            }
            r.moved = false;
            net.inject(r.from, serverAddr, fragment(r.accept, 1448, r.next));
            ++it;
        }
        for (int h = 1; h <= kHosts; ++h)
            for (int i = held[hostAddress(h).ip]; i < 2; ++i)
                net.inject(hostAddress(h, port++), serverAddr,
                           announce(lim.maxMessage, (lim.maxMessage + 1447) / 1448, 1448, 0xFFFFFFFFu));
    };
    std::vector<std::vector<std::uint8_t>> sent;
    Peer other;
    other.clock = [this] { return net.now(); };
    ASSERT_NE(other.create(NET_MODE_CLIENT), 0u);
    std::uint64_t joinAt = 0;
    std::uint64_t heldBytes = 0;
    for (int tick = 0; tick < kSeconds * 100; ++tick) {
        if (tick % 50 == 0) floodRound();
        if (tick % 100 == 50) {
            sent.push_back(bytes(60000, std::uint32_t(tick)));
            NetBuffer b = buf(sent.back());
            ASSERT_EQ(kv_NET_SendTo(client.inst, nexus, &b, 1, 0, NET_SEND_LARGE, 5000, nullptr), 0);
        }
        if (tick == kSeconds * 50) {
            heldBytes = serverStats().reassemblyBytes;
            joinAt = net.now();
            ASSERT_NE(startConnect(other), 0u);
        }
        sent.push_back(bytes(200, std::uint32_t(tick)));
        NetBuffer b = buf(sent.back());
        ASSERT_EQ(kv_NET_SendTo(client.inst, nexus, &b, 1, 0, 0, 2000, nullptr), 0);
        net.runFor(10);
    }
    net.runFor(3000);
    EXPECT_GE(heldBytes, lim.receiveBudget - lim.maxMessage);  // the flood held the buffers
    std::multiset<std::vector<std::uint8_t>> got;
    for (const Event& e : server.events())
        if (e.code == NET_EV_RECEIVED) got.insert(e.data);
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == std::multiset<std::vector<std::uint8_t>>(sent.begin(), sent.end()));
    ASSERT_EQ(other.count(NET_EV_CONNECTED), 1u);
    EXPECT_LT(other.first(NET_EV_CONNECTED)->at - joinAt, 100u);
}

// A message whose buffer does not fit takes room from the host that holds the most, from its record
// with the least recent progress, as long as that host would still hold more than the requester; two
// hosts that want the same never take turns destroying each other's messages.
TEST_F(Shares, AFullBudgetGivesWayToAHostHoldingLess) {
    LimitsGuard guard;
    kvsock::limits().receiveBudget = 4 * 3000;
    kvsock::limits().sourceBudget = 3 * 3000;
    listen();
    const kvsock::SockAddr a1 = hostAddress(1, 41001), a2 = hostAddress(1, 41002), a3 = hostAddress(1, 41003),
                           b1 = hostAddress(2, 41001), c1 = hostAddress(3, 41001), c2 = hostAddress(3, 41002);
    auto start = [&](const kvsock::SockAddr& s) {
        net.inject(s, serverAddr, announce(3000, 3, 1448));
        net.runFor(2);
        net.inject(s, serverAddr, fragment(lastAccept(s), 1448, 0));
        net.runFor(2);
        return answersTo(s, kAck) == 1;
    };
    for (const auto& s : {a1, a2, a3}) {
        ASSERT_TRUE(start(s));
        net.runFor(100);
    }
    ASSERT_TRUE(start(b1));  // the budget is full now
    EXPECT_TRUE(start(c1));  // host 1 holds three buffers, host 3 none: a1's goes
    EXPECT_EQ(serverStats().reassemblyBytes, 4u * 3000);
    EXPECT_FALSE(start(c2));  // with two, host 3 would hold as much as hosts 1 and 2 do
    net.inject(a1, serverAddr, fragment(lastAccept(a1), 1448, 1));
    net.inject(a2, serverAddr, fragment(lastAccept(a2), 1448, 1));
    net.runFor(2);
    EXPECT_EQ(answersTo(a1, kAck), 1u);  // its record is gone
    EXPECT_EQ(answersTo(a2, kAck), 2u);
}

// Likewise for records: when the table is full and nothing has stalled, a new host's ANNOUNCE takes the
// place of the least recently progressed record of the host holding the most records.
TEST_F(Shares, AFullTableGivesWayToAHostHoldingFewerRecords) {
    LimitsGuard guard;
    kvsock::limits().maxReassemblies = 4;
    listen();
    const kvsock::SockAddr a1 = hostAddress(1, 41001), a2 = hostAddress(1, 41002), a3 = hostAddress(1, 41003),
                           b1 = hostAddress(2, 41001), c1 = hostAddress(3, 41001), c2 = hostAddress(3, 41002);
    for (const auto& s : {a1, a2, a3, b1, c1, c2}) {
        net.inject(s, serverAddr, announce(3000, 3, 1448));
        net.runFor(100);
    }
    EXPECT_EQ(acceptsTo(c1), 1u);  // in a1's place
    EXPECT_EQ(acceptsTo(c2), 0u);  // host 1 holds two now: as many as host 3 would
    net.inject(a1, serverAddr, fragment(lastAccept(a1), 1448, 0));
    net.inject(a2, serverAddr, fragment(lastAccept(a2), 1448, 0));
    net.runFor(2);
    EXPECT_EQ(answersTo(a1, kAck), 0u);
    EXPECT_EQ(answersTo(a2, kAck), 1u);
}

// One host asks to connect 20 times a second from ports of its own and never confirms; each request
// would hold a pending place for about 20 s. Its requests share its host's few places, the oldest
// giving way to the newest, and a new peer on another host connects at once.
TEST_F(Shares, ConnectRequestsOfOneHostLeaveRoomForANewPeer) {
    listen();
    const kvsock::Limits& lim = kvsock::limits();
    Peer other;
    other.clock = [this] { return net.now(); };
    ASSERT_NE(other.create(NET_MODE_CLIENT), 0u);
    std::uint64_t joinAt = 0;
    for (int i = 0; i < 25 * 20; ++i) {
        ASSERT_TRUE(sendReliableFrom(strangerPort(i % 100), connectMessage(std::uint32_t(1000 + i))));
        if (i == 20 * 20) {
            joinAt = net.now();
            ASSERT_NE(startConnect(other), 0u);
        }
        net.runFor(46);
    }
    EXPECT_EQ(server.count(NET_EV_ACCEPT_QUERY), 25u * 20 + 1);
    ASSERT_EQ(other.count(NET_EV_CONNECTED), 1u);
    EXPECT_LT(other.first(NET_EV_CONNECTED)->at - joinAt, 100u);
    std::size_t turnedAway = 0;
    for (int p = 0; p < 100; ++p) turnedAway += disconnectsTo(strangerPort(p));
    EXPECT_EQ(turnedAway, 25u * 20 - lim.sourcePendingAccepted);
}

// When the pending places are all taken, a host that holds fewer than the host with the most takes the
// oldest of that host's places, whose requester is told at once; a CONNECT that did not come as a
// reliable message (anyone can send it from any address) takes no place at all.
TEST_F(Shares, AFullTableOfPendingConnectionsGivesWayToANewHost) {
    LimitsGuard guard;
    kvsock::limits().maxPendingAccepted = 4;
    listen();
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(sendReliableFrom(hostAddress(1, std::uint16_t(41000 + i)), connectMessage(1)));
    net.inject(hostAddress(2), serverAddr, datagramOf(connectMessage(2)));
    net.runFor(2);
    EXPECT_EQ(server.count(NET_EV_ACCEPT_QUERY), 4u);  // the datagram is not a request

    ASSERT_TRUE(sendReliableFrom(hostAddress(2), connectMessage(2)));
    EXPECT_EQ(server.count(NET_EV_ACCEPT_QUERY), 5u);
    EXPECT_EQ(disconnectsTo(hostAddress(1, 41000)), 1u);  // the oldest of host 1's four
    EXPECT_EQ(datagramKindsTo(hostAddress(2)), std::vector<std::uint32_t>{kAcceptMsg});
    ASSERT_NE(startConnect(client), 0u);
    ASSERT_TRUE(net.runUntil([&] { return client.count(NET_EV_CONNECTED) == 1; }, 1000));
    EXPECT_EQ(disconnectsTo(hostAddress(1, 41001)), 1u);

    // Hosts 1 and 2 hold two places and one, the client's became a connection: host 2's next request
    // takes the free place; the one after finds the table full and host 2 holding as many as host 1.
    ASSERT_TRUE(sendReliableFrom(hostAddress(2, 41001), connectMessage(3)));
    ASSERT_TRUE(sendReliableFrom(hostAddress(2, 41002), connectMessage(4)));
    EXPECT_EQ(datagramKindsTo(hostAddress(2, 41002)), std::vector<std::uint32_t>{kDisconnect});
    EXPECT_EQ(disconnectsTo(hostAddress(1, 41002)) + disconnectsTo(hostAddress(1, 41003)), 0u);
}

// A machine that knows a peer's address but sees none of its traffic opens a conversation of its own
// with the other side, reads the numbers it was given, and forges frames from the peer's address for
// the numbers that would come next: messages that would end the hand game's round (packet code 2,
// "lost"), or ACCEPTs that would send the other side's messages nowhere. Meanwhile 100 boards go
// between the two, one every 100 ms: exactly the boards arrive.
class Forgery : public Shares {
protected:
    static constexpr std::size_t kBoardPacket = 368;
    static std::vector<std::uint8_t> lostPacket(std::size_t length) {
        std::vector<std::uint8_t> v(length);
        put32(v.data(), 2);
        return v;
    }
    kvsock::SockAddr peerAddress() { return kvsock::Registry::get().findAs<kvsock::Nexus>(serverNexus())->peer; }
    // The boards from `from` to `to` (its nexus `target`), while `forge` runs every millisecond with
    // the number of the board on its way.
    void sendBoardsWhile(Peer& from, NetHandle target, Peer& to, const std::function<void(std::uint32_t)>& forge) {
        std::vector<std::vector<std::uint8_t>> boards;
        for (std::uint32_t k = 0; k < 100; ++k) {
            boards.push_back(bytes(kBoardPacket, k));
            NetBuffer b = buf(boards.back());
            ASSERT_EQ(kv_NET_SendTo(from.inst, target, &b, 1, 0, 0, 2000, nullptr), 0);
            for (int ms = 0; ms < 100; ++ms) {
                forge(k);
                net.runFor(1);
            }
        }
        net.runFor(3000);
        std::vector<std::vector<std::uint8_t>> got;
        std::size_t forged = 0;
        for (const Event& e : to.events())
            if (e.code == NET_EV_RECEIVED) {
                got.push_back(e.data);
                forged += e.data.size() >= 4 && get32(e.data.data()) == 2;
            }
        EXPECT_EQ(forged, 0u);
        EXPECT_TRUE(got == boards) << got.size() << " messages arrived";
    }
};

TEST_F(Forgery, FragmentsForTheNextReassemblyRecords) {
    connect();
    const kvsock::SockAddr peer = peerAddress();
    net.inject(stranger, serverAddr, announce(12, 1, 12));
    net.runFor(2);
    const AcceptBody own = lastAccept(stranger);
    auto message = lostPacket(kBoardPacket);
    message.resize(kBoardPacket + kHeaderSize);
    MessageHeader{0, 0, kData}.encodeTo(message.data() + kBoardPacket);
    sendBoardsWhile(client, nexus, server, [&](std::uint32_t k) {
        for (std::uint32_t next = k; next < k + 4; ++next) {  // board k is the (k + 1)th record after its own
            auto d = message;
            auto t = Trailer{own.serial + next + 1, own.id + next + 1, std::uint16_t(d.size()), kFragment, 0}.encode();
            d.insert(d.end(), t.begin(), t.end());
            net.inject(peer, serverAddr, d);
        }
    });
}

TEST_F(Forgery, DatagramsForTheNextConnection) {
    listen();
    ASSERT_TRUE(sendReliableFrom(stranger, connectMessage(77)));
    std::uint32_t ownNexus = 0, ownSerial = 0;
    for (auto& d : net.sent)
        if (d.to == stranger && d.type() == kDatagram && get32(d.bytes.data() + d.bytes.size() - 20) == kAcceptMsg) {
            ownNexus = get32(d.bytes.data());
            ownSerial = get32(d.bytes.data() + d.bytes.size() - 28);
        }
    ASSERT_NE(ownNexus, 0u);
    nexus = startConnect(client);
    ASSERT_TRUE(net.runUntil([&] { return server.count(NET_EV_PEER_JOINED) == 1; }));
    const kvsock::SockAddr peer = peerAddress();
    sendBoardsWhile(client, nexus, server, [&](std::uint32_t) {
        for (std::uint32_t i = 1; i <= 8; ++i)
            for (std::uint32_t j = 1; j <= 2; ++j) {
                auto m = lostPacket(4);
                m.resize(4 + kHeaderSize);
                MessageHeader{ownSerial + j, ownNexus + i, kData}.encodeTo(m.data() + 4);
                net.inject(peer, serverAddr, datagramOf(m));
            }
    });
}

TEST_F(Forgery, AcceptsForTheNextDestinations) {
    connect();
    Peer stranger;
    ASSERT_NE(stranger.create(NET_MODE_CLIENT), 0u);
    ASSERT_NE(startConnect(stranger), 0u);
    ASSERT_TRUE(net.runUntil([&] { return server.count(NET_EV_PEER_JOINED) == 2; }));
    const NetHandle toClient = serverNexus(), toStranger = server.events().back().nexus;
    const kvsock::SockAddr peer = peerAddress();
    net.sent.clear();
    auto hello = bytes(10);
    NetBuffer h = buf(hello);
    ASSERT_EQ(kv_NET_SendTo(server.inst, toStranger, &h, 1, 0, 0, 2000, nullptr), 0);
    net.runFor(50);
    const std::uint32_t own = AnnounceBody::decode(frames(kAnnounce).at(0).bytes.data()).destId;
    sendBoardsWhile(server, toClient, client, [&](std::uint32_t k) {
        for (std::uint32_t next = k; next < k + 4; ++next) {  // board k is the (k + 1)th destination after its own
            auto d = AcceptBody{12345, 1}.encode();
            std::vector<std::uint8_t> frame(d.begin(), d.end());
            auto t = Trailer{1, own + next + 1, 0, kAccept, 0}.encode();
            frame.insert(frame.end(), t.begin(), t.end());
            net.inject(peer, serverAddr, frame);
        }
    });
}
