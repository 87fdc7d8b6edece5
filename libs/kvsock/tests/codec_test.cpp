// Byte-exact codecs of every frame and of the connection messages the engine builds.
#include "sim_fixture.h"
#include "wire.h"

using namespace kvtest;
using namespace kvsock::wire;
using Bytes = std::vector<std::uint8_t>;

template <std::size_t N>
Bytes vec(const std::array<std::uint8_t, N>& a) {
    return Bytes(a.begin(), a.end());
}

TEST(Codec, TrailerBodiesAndHeaderAreLittleEndian) {
    Trailer t{0x04030201, 0x08070605, 0x0A09, kFragment, 0x0E0D0C0B};
    EXPECT_EQ(vec(t.encode()), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x01, 0x0A, 11, 12, 13, 14}));
    auto e = t.encode();
    EXPECT_EQ(Trailer::decode(e.data(), e.size()), t);
    EXPECT_FALSE(Trailer::decode(e.data(), 15));

    AnnounceBody a{2000, 3012, 3, 0x11, 0x22, 0x33, 0x44, 0x55};
    Bytes ab = vec(a.encode());
    ASSERT_EQ(ab.size(), 32u);
    EXPECT_EQ(Bytes(ab.begin(), ab.begin() + 12), (Bytes{0xD0, 0x07, 0, 0, 0xC4, 0x0B, 0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(ab[28], 0x55);
    EXPECT_EQ(AnnounceBody::decode(ab.data()), a);

    AcceptBody c{0x01020304, 0x0A0B0C0D};
    EXPECT_EQ(vec(c.encode()), (Bytes{4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A}));
    EXPECT_EQ(AcceptBody::decode(vec(c.encode()).data()), c);

    MessageHeader h{7, 0x100, kConfirm};
    EXPECT_EQ(vec(h.encode()), (Bytes{7, 0, 0, 0, 0, 1, 0, 0, 35, 0, 0, 0}));
    Bytes msg = {0xAA, 0xBB};
    auto he = h.encode();
    msg.insert(msg.end(), he.begin(), he.end());
    EXPECT_EQ(MessageHeader::decode(msg.data(), msg.size()), h);
}

TEST(Codec, FrameTypesAndMessageKindsKeepTheirValues) {
    EXPECT_EQ((std::vector<int>{kAnnounce, kAccept, kFragment, kAck, kComplete, kRelease, kDatagram}),
              (std::vector<int>{0x0A00, 0x0B00, 0x0A01, 0x0B01, 0x0B02, 0x0A02, 0x0A10}));
    EXPECT_EQ((std::vector<int>{kData, kPing, kPong, kConnect, kDisconnect, kAcceptMsg, kConfirm, kEchoRequest,
                                kEchoReply, kProbe}),
              (std::vector<int>{16, 17, 18, 32, 33, 34, 35, 48, 49, 64}));
}

class ConnectionMessages : public SimPair {};

// The handshake on the wire: CONNECT (reliable), ACCEPT (datagram), CONFIRM (reliable), then a ping
// and its pong, then DISCONNECT.
TEST_F(ConnectionMessages, AreByteExact) {
    connect();
    auto announces = frames(kAnnounce);
    ASSERT_GE(announces.size(), 2u);
    // CONNECT: 4-byte payload (the client's nexus id) + header {0, 0, 32}.
    const Bytes& first = announces[0].bytes;
    ASSERT_EQ(first.size(), 48u);
    AnnounceBody ab = AnnounceBody::decode(first.data());
    EXPECT_EQ(ab.timeout, 10000u);
    EXPECT_EQ(ab.totalSize, 16u);
    EXPECT_EQ(ab.fragmentCount, 1u);
    EXPECT_EQ(ab.headerSerial, 0u);
    EXPECT_EQ(ab.headerNexus, 0u);
    EXPECT_EQ(Trailer::decode(first.data(), 48)->n, 16);
    auto frag = frames(kFragment)[0].bytes;
    ASSERT_EQ(frag.size(), 32u);
    EXPECT_EQ(get32(frag.data()), nexus);
    EXPECT_EQ(MessageHeader::decode(frag.data(), 16), (MessageHeader{0, 0, kConnect}));

    // ACCEPT: DATAGRAM of {accepted id, idle time-out} + header {serial, client id, 34}.
    auto dgs = frames(kDatagram);
    ASSERT_FALSE(dgs.empty());
    const Bytes& acc = dgs[0].bytes;
    ASSERT_EQ(acc.size(), 36u);
    EXPECT_EQ(Trailer::decode(acc.data(), 36), (Trailer{0, 0, 12, kDatagram, 0}));
    EXPECT_EQ(get32(acc.data()), serverNexus());
    EXPECT_EQ(get32(acc.data() + 4), 10000u);
    auto ah = *MessageHeader::decode(acc.data(), 20);
    EXPECT_EQ(ah.nexus, nexus);
    EXPECT_EQ(ah.kind, std::uint32_t(kAcceptMsg));
    EXPECT_NE(ah.serial, 0u);

    // CONFIRM: header only, ids in its ANNOUNCE, time-out = the idle time-out.
    AnnounceBody cb = AnnounceBody::decode(announces[1].bytes.data());
    EXPECT_EQ(cb.totalSize, 12u);
    EXPECT_EQ(cb.headerSerial, ah.serial);
    EXPECT_EQ(cb.headerNexus, serverNexus());
    EXPECT_EQ(cb.timeout, 10000u);

    // PING {tick, rtt} and PONG {tick}.
    net.runFor(3000);
    auto kinds = datagramKinds();
    ASSERT_NE(std::find(kinds.begin(), kinds.end(), kPing), kinds.end());
    for (auto& d : frames(kDatagram)) {
        auto k = get32(d.bytes.data() + d.bytes.size() - 20);
        if (k == kPing) {
            EXPECT_EQ(d.bytes.size(), 20u + 16u);
        }
        if (k == kPong) {
            EXPECT_EQ(d.bytes.size(), 16u + 16u);
        }
    }
    net.sent.clear();
    ASSERT_EQ(kv_NET_Disconnect(client.inst, nexus), 0);
    auto disc = frames(kDatagram);
    ASSERT_EQ(disc.size(), 1u);
    ASSERT_EQ(disc[0].bytes.size(), 28u);
    EXPECT_EQ(MessageHeader::decode(disc[0].bytes.data(), 12), (MessageHeader{ah.serial, serverNexus(), kDisconnect}));
}
