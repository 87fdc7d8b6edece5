// Reliable transfer in the simulated network, in virtual time.
#include "sim_fixture.h"
#include "wire.h"

#include <functional>

using namespace kvtest;
using namespace kvsock::wire;

// Helpers that send from the client over the connected nexus and inspect what the server received.
class Transfer : public SimPair {
protected:
    // Returns the engine's result code; size, if given, receives the size the engine reports.
    int send(const std::vector<std::uint8_t>& payload, std::uint32_t flags = NET_SEND_LARGE, int* size = nullptr) {
        NetBuffer b = buf(payload);
        return kv_NET_SendTo(client.inst, nexus, &b, 1, 0, flags, 5000, size);
    }
    std::size_t received() const { return server.count(NET_EV_RECEIVED); }
    // Newest RECEIVED payload, or an empty vector if nothing has arrived.
    std::vector<std::uint8_t> lastReceived() const {
        auto ev = server.events();
        for (auto it = ev.rbegin(); it != ev.rend(); ++it)
            if (it->code == NET_EV_RECEIVED) return it->data;
        return {};
    }
    // Live count of reassembly records in the server's core.
    std::size_t reassemblies() {
        auto inst = kvsock::Registry::get().findAs<kvsock::Instance>(server.inst);
        return inst->core->stats().reassemblies;
    }
};

// The reported size is the payload plus 12, so 1436 gives 1448; one byte more is refused with
// 10040 and size 0, with or without UNRELIABLE. Only the first message ever arrives.
TEST_F(Transfer, SizeLimitWithoutLargeFlag) {
    connect();
    int size = -1;
    EXPECT_EQ(send(bytes(1436), 0, &size), 0);
    EXPECT_EQ(size, 1448);
    EXPECT_EQ(send(bytes(1437), 0, &size), 10040);
    EXPECT_EQ(size, 0);
    NetBuffer b = buf(bytes(1437));
    EXPECT_EQ(kv_NET_SendTo(client.inst, nexus, &b, 1, 0, NET_SEND_UNRELIABLE, 0, &size), 10040);
    ASSERT_TRUE(net.runUntil([&] { return received() == 1; }));
    EXPECT_EQ(lastReceived(), bytes(1436));
}

// 3000 bytes plus the 12 extra are 3012, cut into 1448 + 1448 + 116. Fragment payload sizes are
// the frame sizes minus the 16-byte trailer, and 48 is the ANNOUNCE frame length.
TEST_F(Transfer, ThreeThousandBytesTravelAs1448_1448_116) {
    connect();
    net.sent.clear();
    auto payload = bytes(3000, 3);
    ASSERT_EQ(send(payload), 0);
    ASSERT_TRUE(net.runUntil([&] { return received() == 1; }));
    EXPECT_EQ(lastReceived(), payload);
    auto ann = frames(kAnnounce);
    ASSERT_EQ(ann.size(), 1u);
    EXPECT_EQ(Trailer::decode(ann[0].bytes.data(), 48)->n, 1448);
    EXPECT_EQ(AnnounceBody::decode(ann[0].bytes.data()).fragmentCount, 3u);
    std::vector<std::size_t> sizes;
    for (auto& f : frames(kFragment)) sizes.push_back(f.bytes.size() - 16);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1448, 1448, 116}));
}

TEST_F(Transfer, OneFragmentSequenceAndNoCopyPiecesAcrossFragments) {
    connect();
    net.sent.clear();
    ASSERT_EQ(send(bytes(10)), 0);
    ASSERT_TRUE(net.runUntil([&] { return received() == 1; }));
    // Gives the COMPLETE and RELEASE that follow delivery time to be sent.
    net.runFor(10);
    std::vector<std::uint16_t> types;
    for (auto& d : net.sent) types.push_back(d.type());
    EXPECT_EQ(types, (std::vector<std::uint16_t>{kAnnounce, kAccept, kFragment, kComplete, kRelease}));

    // Three caller pieces cut at fragment boundaries, sent straight from the caller's memory.
    auto a = bytes(1000, 1), b = bytes(1000, 2), c = bytes(1500, 3);
    // Adding 12 to 1000 + 1000 + 1500 gives 3512, so three fragments of 1448, 1448 and 616, and
    // pieces b and c are each split across two fragments.
    NetBuffer pieces[3] = {buf(a), buf(b), buf(c)};
    ASSERT_EQ(kv_NET_SendTo(client.inst, nexus, pieces, 3, 0, NET_SEND_LARGE | NET_SEND_NOCOPY, 5000, nullptr), 0);
    ASSERT_TRUE(net.runUntil([&] { return received() == 2; }));
    auto joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    joined.insert(joined.end(), c.begin(), c.end());
    EXPECT_EQ(lastReceived(), joined);
}

// A reply sent from the receiving callback is on its way before the COMPLETE of what it answers, so
// a round trip waits only for the datagrams it needs: ANNOUNCE, ACCEPT, FRAGMENT each way.
TEST_F(Transfer, AReplyFromTheCallbackLeavesBeforeTheComplete) {
    connect();
    // The echo is sent with flags 0, which is fine because 32 bytes fits in one datagram.
    server.onEvent = [&](const Event& e) {
        if (e.code == NET_EV_RECEIVED) {
            NetBuffer b = buf(e.data);
            EXPECT_EQ(kv_NET_SendTo(server.inst, e.nexus, &b, 1, 0, 0, 5000, nullptr), 0);
        }
        return 0;
    };
    net.sent.clear();
    ASSERT_EQ(send(bytes(32)), 0);
    ASSERT_TRUE(net.runUntil([&] { return client.count(NET_EV_RECEIVED) == 1; }));
    net.runFor(10);
    std::vector<std::uint16_t> fromServer;
    // Only frames whose source port is the server's 8581.
    for (auto& d : net.sent)
        if (d.from.port == 8581) fromServer.push_back(d.type());
    EXPECT_EQ(fromServer, (std::vector<std::uint16_t>{kAccept, kAnnounce, kComplete, kFragment, kRelease}));
}

TEST_F(Transfer, LostCompleteIsAnsweredAgainAfterTheResend) {
    connect();
    net.sent.clear();
    int completes = 0;
    // The && short-circuit means only COMPLETE frames advance the counter, so exactly the first
    // COMPLETE is lost.
    net.drop = [&](const kvsock::sim::Datagram& d) { return d.type() == kComplete && completes++ == 0; };
    ASSERT_EQ(send(bytes(3000)), 0);
    // A RELEASE only appears once the sender has seen a COMPLETE, so this waits out the resend.
    ASSERT_TRUE(net.runUntil([&] { return !frames(kRelease).empty(); }));
    EXPECT_EQ(received(), 1u);
    EXPECT_EQ(frames(kComplete).size(), 2u);
    EXPECT_EQ(frames(kFragment).size(), 4u);  // the last one twice
    EXPECT_TRUE(frames(kAck).size() == 2u);   // the repeated last fragment gets COMPLETE, not ACK
}

TEST_F(Transfer, LostAckMakesTheSenderRepeatItsFragment) {
    connect();
    net.sent.clear();
    int acks = 0;
    // Only the first ACK is lost; later ACKs pass.
    net.drop = [&](const kvsock::sim::Datagram& d) { return d.type() == kAck && acks++ == 0; };
    auto payload = bytes(3000, 9);
    ASSERT_EQ(send(payload), 0);
    ASSERT_TRUE(net.runUntil([&] { return received() == 1; }));
    EXPECT_EQ(lastReceived(), payload);
    auto fr = frames(kFragment);
    // Expected order is 0, 0, 1, 2: the unacknowledged fragment is sent twice before the rest.
    ASSERT_EQ(fr.size(), 4u);
    // The trailer's c field carries the fragment index.
    EXPECT_EQ(Trailer::decode(fr[1].bytes.data(), fr[1].bytes.size())->c, 0u);  // fragment 0 again
    EXPECT_EQ(Trailer::decode(fr[2].bytes.data(), fr[2].bytes.size())->c, 1u);
}

TEST_F(Transfer, LostAcceptRepeatsTheAnnounceAndTheFirstRecordExpires) {
    connect();
    net.runFor(1000);
    net.sent.clear();
    int accepts = 0;
    // Losing the first ACCEPT makes the sender announce again, so the receiver ends up holding two
    // records.
    net.drop = [&](const kvsock::sim::Datagram& d) { return d.type() == kAccept && accepts++ == 0; };
    ASSERT_EQ(send(bytes(100)), 0);
    ASSERT_TRUE(net.runUntil([&] { return received() == 1; }));
    EXPECT_EQ(frames(kAnnounce).size(), 2u);
    net.runFor(100);
    EXPECT_EQ(reassemblies(), 1u);  // the orphan waits for its deadline (the completed one was released)
    // Enough further virtual time for the orphan record's deadline to pass.
    net.runFor(5200);
    EXPECT_EQ(reassemblies(), 0u);
    EXPECT_EQ(received(), 1u);
}

TEST_F(Transfer, WrongFragmentIndexIsNotStoredAndAnsweredWithTheExpectedOne) {
    connect();
    net.sent.clear();
    // Every real fragment is dropped, so only the injected ones below reach the server.
    net.drop = [](const kvsock::sim::Datagram& d) { return d.type() == kFragment; };  // we play the sender
    ASSERT_EQ(send(bytes(3000)), 0);
    net.runFor(5);
    auto acc = frames(kAccept);
    ASSERT_EQ(acc.size(), 1u);
    AcceptBody ab = AcceptBody::decode(acc[0].bytes.data());
    // The ACCEPT went from the server to the client, so swapping its addresses makes the forged
    // fragments come from the client.
    const auto from = acc[0].to, to = acc[0].from;
    for (std::uint32_t index : {1u, 7u}) {
        std::vector<std::uint8_t> f = bytes(1448);
        // The serial and id are taken from the ACCEPT, but the indexes 1 and 7 differ from the 0
        // the receiver waits for.
        auto t = Trailer{ab.serial, ab.id, 1448, kFragment, index}.encode();
        f.insert(f.end(), t.begin(), t.end());
        net.inject(from, to, f);
    }
    net.runFor(5);
    auto acks = frames(kAck);
    ASSERT_EQ(acks.size(), 2u);
    // Each reply names index 0, the fragment still expected.
    for (auto& a : acks) EXPECT_EQ(Trailer::decode(a.bytes.data(), 16)->c, 0u);
    EXPECT_EQ(received(), 0u);
}

TEST_F(Transfer, AnnounceAndAcceptOfTheWrongLengthAreIgnored) {
    connect();
    net.sent.clear();
    const kvsock::SockAddr from{kvsock::sim::kLoopback, 40000}, to{kvsock::sim::kLoopback, 8581};
    for (std::size_t len : {47u, 49u}) {
        AnnounceBody ab{1000, 20, 1, 0, 0, 0, 0, 1};
        auto body = ab.encode();
        std::vector<std::uint8_t> d(body.begin(), body.end());
        // The 32-byte body is cut or zero-padded so the frames are 47 and 49 bytes, one byte
        // either side of 48.
        d.resize(len - 16);
        auto t = Trailer{0, 0, 20, kAnnounce, 0}.encode();
        d.insert(d.end(), t.begin(), t.end());
        net.inject(from, to, d);
    }
    net.runFor(5);
    EXPECT_TRUE(frames(kAccept).empty());

    net.drop = [](const kvsock::sim::Datagram& d) { return d.type() == kAccept; };  // we play the receiver
    ASSERT_EQ(send(bytes(10)), 0);
    net.runFor(5);
    auto ann = frames(kAnnounce);
    ASSERT_EQ(ann.size(), 1u);
    std::uint32_t destId = AnnounceBody::decode(ann[0].bytes.data()).destId;
    // The ACCEPT bodies are 7 and 9 bytes, so the frames are one byte either side of 24; neither
    // may start fragments.
    for (std::size_t len : {23u, 25u}) {
        std::vector<std::uint8_t> d(16, 0);
        kvsock::wire::put32(d.data(), 5);
        kvsock::wire::put32(d.data() + 4, 5);
        d.resize(len - 16);
        auto t = Trailer{5, destId, 0, kAccept, 0}.encode();
        d.insert(d.end(), t.begin(), t.end());
        // Injected from the announce's destination back to its source, as the receiver would
        // answer.
        net.inject(ann[0].to, ann[0].from, d);
    }
    net.runFor(5);
    EXPECT_TRUE(frames(kFragment).empty());
}

// Unreliable messages skip the handshake: one frame of 40 payload + 12 + 16 trailer = 68 bytes,
// with a reported size of 52.
TEST_F(Transfer, UnreliableMessageArrivesWithItsPayloadAndHeader) {
    connect();
    net.sent.clear();
    auto payload = bytes(40, 4);
    NetBuffer b = buf(payload);
    int size = 0;
    ASSERT_EQ(kv_NET_SendTo(client.inst, nexus, &b, 1, 0, NET_SEND_UNRELIABLE, 0, &size), 0);
    EXPECT_EQ(size, 52);
    ASSERT_TRUE(net.runUntil([&] { return received() == 1; }));
    EXPECT_EQ(lastReceived(), payload);
    EXPECT_EQ(server.events().back().echo, 0u);
    ASSERT_EQ(net.sent.size(), 1u);
    EXPECT_EQ(net.sent[0].bytes.size(), 40u + 12u + 16u);
}

// No receiver takes a message above 4 MiB, so the sender refuses one at once instead of losing it on
// the way; the largest message a receiver takes still goes.
TEST_F(Transfer, MessagesAboveWhatAReceiverTakesAreRefused) {
    // Each way of sending a 5,000,000-byte message must fail at once with 10040, report size 0 and
    // put nothing on the wire.
    connect();
    net.sent.clear();
    const auto tooBig = bytes(5000000);
    NetBuffer b = buf(tooBig);
    const NetAddress to{"127.0.0.1", 8581};
    struct Row {
        const char* what;
        std::function<int(int*)> send;
    } rows[] = {
        {"reliable",
         [&](int* size) { return kv_NET_SendTo(client.inst, nexus, &b, 1, 0, NET_SEND_LARGE, 5000, size); }},
        {"echo request",
         [&](int* size) {
             return kv_NET_SendTo(client.inst, nexus, &b, 1, 4, NET_SEND_LARGE | NET_SEND_ECHO, 5000, size);
         }},
        {"without a copy",
         [&](int* size) {
             return kv_NET_SendTo(client.inst, nexus, &b, 1, 0, NET_SEND_LARGE | NET_SEND_NOCOPY, 5000, size);
         }},
        {"probe", [&](int* size) { return kv_NET_Probe(client.inst, nullptr, &to, 1, &b, 1, NET_SEND_LARGE, size); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        int size = -1;
        EXPECT_EQ(r.send(&size), 10040);
        EXPECT_EQ(size, 0);
    }
    net.runFor(1000);
    EXPECT_TRUE(frames(kAnnounce).empty());
    EXPECT_EQ(received(), 0u);
    // Only the echo request row produces a SEND_DONE.
    auto done = client.first(NET_EV_SEND_DONE);  // the echo request ends as failed, once
    ASSERT_TRUE(done);
    EXPECT_EQ(done->reason, 2u);
    EXPECT_EQ(client.count(NET_EV_SEND_DONE), 1u);

    // The payload is kept small enough that the reported size equals maxMessage exactly; the 60000
    // timeout allows for the long transfer.
    const auto largest = bytes(kvsock::limits().maxMessage - kHeaderSize, 5);
    NetBuffer lb = buf(largest);
    int size = 0;
    ASSERT_EQ(kv_NET_SendTo(client.inst, nexus, &lb, 1, 0, NET_SEND_LARGE, 60000, &size), 0);
    EXPECT_EQ(size, int(kvsock::limits().maxMessage));
    ASSERT_TRUE(net.runUntil([&] { return received() == 1; }));
    EXPECT_EQ(lastReceived(), largest);
}
