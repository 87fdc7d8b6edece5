// Handshake, keepalive, idle sweep and disconnects in the simulated network, in virtual time.
#include "sim_fixture.h"
#include "wire.h"

#include <stdexcept>

using namespace kvtest;
using namespace kvsock::wire;
using Codes = std::vector<std::uint32_t>;

// The fixture adds nothing to SimPair. Each test uses the client and server peers, the simulated
// network `net` and the helpers that SimPair provides.
class Connection : public SimPair {};

TEST_F(Connection, SuccessfulHandshakeRaisesTheEventsInOrder) {
    connect();
    EXPECT_EQ(client.codes(), (Codes{NET_EV_CONNECTING, NET_EV_CONNECTED}));
    EXPECT_EQ(server.codes(), (Codes{NET_EV_ACCEPT_QUERY, NET_EV_PEER_JOINED}));
    EXPECT_EQ(client.first(NET_EV_CONNECTING)->ip, "127.0.0.1");
    EXPECT_EQ(client.first(NET_EV_CONNECTING)->port, 8581u);
    EXPECT_EQ(server.first(NET_EV_ACCEPT_QUERY)->ip, "127.0.0.1");
}

// listen(1) allows one connection. The second client is turned away without the server's callback
// being asked. Once that place is free again, the third client is refused by the callback instead,
// so PEER_JOINED stays at the single earlier join.
TEST_F(Connection, RefusedByTheLimitAndByTheCallback) {
    listen(1);
    nexus = startConnect(client);
    ASSERT_TRUE(net.runUntil([&] { return server.count(NET_EV_PEER_JOINED) == 1; }));
    Peer second;
    ASSERT_NE(second.create(NET_MODE_CLIENT), 0u);
    ASSERT_NE(startConnect(second), 0u);
    ASSERT_TRUE(net.runUntil([&] { return second.count(NET_EV_CONNECT_FAILED) == 1; }));
    EXPECT_EQ(second.codes(), (Codes{NET_EV_CONNECTING, NET_EV_CONNECT_FAILED}));
    EXPECT_EQ(server.count(NET_EV_ACCEPT_QUERY), 1u);  // none for the second

    Peer third;
    ASSERT_NE(third.create(NET_MODE_CLIENT), 0u);
    // Handle 0 ends every connection of the client instance, which frees the server's only place.
    // The 500 ms lets the DISCONNECT reach the server before the third attempt starts.
    ASSERT_EQ(kv_NET_Disconnect(client.inst, 0), 0);
    net.runFor(500);
    // Returning nonzero from the callback for ACCEPT_QUERY refuses the request, so the third
    // client ends with CONNECT_FAILED and never sees CONNECTED.
    server.onEvent = [](const Event& e) { return e.code == NET_EV_ACCEPT_QUERY ? 1 : 0; };
    ASSERT_NE(startConnect(third), 0u);
    ASSERT_TRUE(net.runUntil([&] { return third.count(NET_EV_CONNECT_FAILED) == 1; }));
    EXPECT_EQ(third.count(NET_EV_CONNECTED), 0u);
    EXPECT_EQ(server.count(NET_EV_PEER_JOINED), 1u);
}

// Only the mapped name resolves. An unknown name raises HOST_NOT_FOUND alone, without CONNECTING,
// and puts no frame on the network. The same instance then connects through the mapped name, so a
// failed lookup leaves it usable.
TEST_F(Connection, UnresolvableNameSendsNothing) {
    net.names["tobrin-host"] = kvsock::sim::kLoopback;
    listen();
    ASSERT_NE(startConnect(client, "no-such-host"), 0u);
    net.runFor(400);
    EXPECT_EQ(client.codes(), (Codes{NET_EV_HOST_NOT_FOUND}));
    EXPECT_TRUE(net.sent.empty());
    ASSERT_NE(startConnect(client, "tobrin-host"), 0u);
    ASSERT_TRUE(net.runUntil([&] { return client.count(NET_EV_CONNECTED) == 1; }));
}

// With nothing listening, the attempt fails only when its time-out runs out. The failure must come
// 10,000 to 10,200 ms after the start.
TEST_F(Connection, NobodyListeningFailsAfterTheTimeOut) {
    std::uint64_t start = net.now();
    ASSERT_NE(startConnect(client), 0u);
    // The second argument gives the wait 20,000 ms of virtual time, well past the time-out.
    ASSERT_TRUE(net.runUntil([&] { return client.count(NET_EV_CONNECT_FAILED) == 1; }, 20000));
    EXPECT_EQ(client.codes(), (Codes{NET_EV_CONNECTING, NET_EV_CONNECT_FAILED}));
    std::uint64_t took = client.first(NET_EV_CONNECT_FAILED)->at - start;
    EXPECT_GE(took, 10000u);
    EXPECT_LE(took, 10200u);
}

TEST_F(Connection, KeepaliveCadenceAndClientSideTimeOut) {
    connect();
    std::vector<std::uint64_t> pings;
    // The kind of a DATAGRAM frame is read 20 bytes before its end, the last field of its message
    // header. Each ping's send time is recorded, and every pong is dropped, so the client never
    // hears back after this point.
    net.drop = [&](const kvsock::sim::Datagram& d) {
        if (d.type() != kDatagram) return false;
        std::uint32_t kind = get32(d.bytes.data() + d.bytes.size() - 20);
        if (kind == kPing) pings.push_back(net.now());
        return kind == kPong;  // no pong ever comes back now
    };
    std::uint64_t heard = net.now();
    ASSERT_TRUE(net.runUntil([&] { return client.count(NET_EV_DISCONNECTED) == 1; }, 12000));
    ASSERT_FALSE(pings.empty());
    // The first ping must leave 2500 to 2700 ms after the last traffic. That is the idle wait plus
    // at most one 200 ms tick.
    EXPECT_GT(pings.front() - heard, 2500u);
    EXPECT_LE(pings.front() - heard, 2700u);
    for (std::size_t i = 1; i < pings.size(); ++i)
        EXPECT_EQ(pings[i] - pings[i - 1], 200u);  // every tick until a pong arrives
    // With no pong, the client gives up 10,000 to 10,400 ms after it last heard the server.
    std::uint64_t closedAt = client.first(NET_EV_DISCONNECTED)->at;
    EXPECT_GT(closedAt - heard, 10000u);
    EXPECT_LE(closedAt - heard, 10400u);
}

TEST_F(Connection, PongsKeepTheConnectionAndMeasureTheRoundTrip) {
    // A fixed one-way delay of 5 ms makes every round trip exactly 10 ms. That gives roundTripMs a
    // value the test can compare exactly.
    net.faults.minDelay = net.faults.maxDelay = 5;
    connect();
    // Thirty seconds is three times the 10 s silence limit. Neither side may drop the link while
    // pings and pongs flow.
    net.runFor(30000);
    EXPECT_EQ(client.count(NET_EV_DISCONNECTED), 0u);
    EXPECT_EQ(server.count(NET_EV_DISCONNECTED), 0u);
    RemoteInfo ri{};
    // On the client's nexus the remote information is the server's address and the measured round
    // trip. The server's nexus reports the same 10 ms.
    ASSERT_EQ(kv_NET_GetRemoteInfo(nexus, &ri), 0);
    EXPECT_EQ(ri.roundTripMs, 10u);
    EXPECT_EQ(ri.port, 8581u);
    EXPECT_STREQ(ri.ip, "127.0.0.1");
    ASSERT_EQ(kv_NET_GetRemoteInfo(serverNexus(), &ri), 0);
    EXPECT_EQ(ri.roundTripMs, 10u);  // as the client reported it
}

TEST_F(Connection, ServerClosesAClientThatStopsPinging) {
    connect();
    // Only pings are dropped. The server then hears nothing from the client, and the client gets
    // no pongs because the server never saw a ping.
    net.drop = [](const kvsock::sim::Datagram& d) {
        return d.type() == kDatagram && get32(d.bytes.data() + d.bytes.size() - 20) == kPing;
    };
    std::uint64_t heard = net.now();
    ASSERT_TRUE(net.runUntil([&] { return server.count(NET_EV_DISCONNECTED) == 1; }, 12000));
    std::uint64_t at = server.first(NET_EV_DISCONNECTED)->at;
    // The server must close 10,000 to 10,400 ms after it last heard the client, the same window
    // the client keeps.
    EXPECT_GT(at - heard, 10000u);
    EXPECT_LE(at - heard, 10400u);
}

TEST_F(Connection, DisconnectAllEndsConnectedAndPendingDifferently) {
    connect();
    // Port 9999 has no listener, so this second attempt is still pending 50 ms later, when
    // Disconnect with handle 0 ends everything.
    NetHandle pending = kv_NET_Connect(client.inst, "127.0.0.1", 9999, nullptr, 10000, 0);
    ASSERT_NE(pending, 0u);
    net.runFor(50);
    ASSERT_EQ(kv_NET_Disconnect(client.inst, 0), 0);
    net.runFor(400);
    auto ev = client.events();
    std::map<NetHandle, std::uint32_t> ends;
    // Each nexus keeps the last ending event recorded for it. A connection must end with
    // DISCONNECTED and a pending attempt with CONNECT_FAILED. The server's single DISCONNECTED
    // shows the close reached it.
    for (auto& e : ev)
        if (e.code == NET_EV_DISCONNECTED || e.code == NET_EV_CONNECT_FAILED) ends[e.nexus] = e.code;
    EXPECT_EQ(ends[nexus], std::uint32_t(NET_EV_DISCONNECTED));
    EXPECT_EQ(ends[pending], std::uint32_t(NET_EV_CONNECT_FAILED));
    EXPECT_EQ(server.count(NET_EV_DISCONNECTED), 1u);
}

TEST_F(Connection, DisconnectForAPendingAttemptIsARefusalAndGetsNoAnswer) {
    listen();
    // The server refuses by the callback: its DISCONNECT reaches a pending nexus.
    server.onEvent = [](const Event& e) { return e.code == NET_EV_ACCEPT_QUERY ? 1 : 0; };
    nexus = startConnect(client);
    ASSERT_TRUE(net.runUntil([&] { return client.count(NET_EV_CONNECT_FAILED) == 1; }));
    std::size_t fromClient = 0;
    // A DATAGRAM from any port but 8581 would be the client's answer to the refusal. There must be
    // none.
    for (auto& d : frames(kDatagram)) fromClient += d.from.port != 8581;
    EXPECT_EQ(fromClient, 0u);
}

TEST_F(Connection, ShortPingIsIgnored) {
    connect();
    // The 500 ms lets the handshake traffic settle. Clearing `sent` then leaves only the answers
    // to the two pings below.
    net.runFor(500);
    net.sent.clear();
    // Pings of 16 and 20 bytes with the connection's serial, from the client's address.
    auto inst = kvsock::Registry::get().findAs<kvsock::Nexus>(serverNexus());
    ASSERT_TRUE(inst);
    std::uint32_t serial = inst->serial;
    kvsock::SockAddr from{kvsock::sim::kLoopback, 0}, to{kvsock::sim::kLoopback, 8581};
    {
        auto r = kvsock::Registry::get().findAs<kvsock::Instance>(client.inst);
        // The source port must be the one the client's runtime actually uses. Otherwise the server
        // would not match the ping to the connection.
        from.port = r->core->runtime().localAddress().port;
    }
    for (std::size_t payload : {4u, 8u}) {
        std::vector<std::uint8_t> d(payload, 0);
        // The header carries the server's own nexus handle and the serial it keeps for this
        // connection, so only the length differs between the two pings.
        auto hd = MessageHeader{serial, serverNexus(), kPing}.encode();
        d.insert(d.end(), hd.begin(), hd.end());
        auto t = Trailer{0, 0, 12, kDatagram, 0}.encode();
        d.insert(d.end(), t.begin(), t.end());
        net.inject(from, to, d);
    }
    net.runFor(5);
    auto kinds = datagramKinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), std::uint32_t(kPong)), 1);  // only the 20-byte ping
}

TEST_F(Connection, CloseDuringTheHandshakeEndsTheAttemptBeforeClosed) {
    listen();
    ASSERT_NE(startConnect(client), 0u);
    // The socket closes while the CONNECT is still unanswered, so the attempt itself must end with
    // exactly one CONNECT_FAILED before CLOSED.
    ASSERT_EQ(kv_NET_CloseSocket(client.inst), 0);
    net.runFor(500);
    auto codes = client.codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), std::uint32_t(NET_EV_CLOSED));
    EXPECT_EQ(std::count(codes.begin(), codes.end(), std::uint32_t(NET_EV_CONNECT_FAILED)), 1);
    EXPECT_EQ(client.count(NET_EV_CONNECTED), 0u);
    // The instance can be started again.
    ASSERT_NE(startConnect(client), 0u);
    ASSERT_TRUE(net.runUntil([&] { return client.count(NET_EV_CONNECTED) == 1; }));
}

TEST_F(Connection, CloseWithAConnectedPeerReportsItThenClosedLast) {
    connect();
    // Closing the server's socket first reports the connected peer's DISCONNECTED and then CLOSED
    // as the last event.
    ASSERT_EQ(kv_NET_CloseSocket(server.inst), 0);
    net.runFor(500);
    auto codes = server.codes();
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[codes.size() - 2], std::uint32_t(NET_EV_DISCONNECTED));
    EXPECT_EQ(codes.back(), std::uint32_t(NET_EV_CLOSED));
    EXPECT_EQ(client.count(NET_EV_DISCONNECTED), 1u);  // it got the DISCONNECT
}

TEST_F(Connection, AFaultingCallbackDoesNotStopReception) {
    connect();
    // The handler throws on every RECEIVED. The two sends while it is in place must not break the
    // connection: the client sees no DISCONNECTED.
    server.onEvent = [](const Event& e) -> int {
        if (e.code == NET_EV_RECEIVED) throw std::runtime_error("handler fault");
        return 0;
    };
    std::uint8_t x = 1;
    // The buffer describes one byte at `x`.
    NetBuffer b{1, &x};
    ASSERT_EQ(kv_NET_SendTo(client.inst, nexus, &b, 1, 0, 0, 1000, nullptr), 0);
    ASSERT_EQ(kv_NET_SendTo(client.inst, nexus, &b, 1, 0, 0, 1000, nullptr), 0);
    net.runFor(100);
    EXPECT_EQ(client.count(NET_EV_DISCONNECTED), 0u);
    server.onEvent = nullptr;
    ASSERT_EQ(kv_NET_SendTo(client.inst, nexus, &b, 1, 0, 0, 1000, nullptr), 0);
    // The wait asks for at least one RECEIVED rather than an exact count. That leaves open whether
    // the two deliveries whose handler threw were recorded.
    ASSERT_TRUE(net.runUntil([&] { return server.count(NET_EV_RECEIVED) >= 1; }));
}

// The game link's set-up: both sides are servers that listened; one of them connects to the other.
TEST_F(Connection, ServerModeInstancesConnectToEachOther) {
    listen(1);
    Peer joiner;
    // The joiner's events are timestamped from the simulated clock, like those of the fixture's
    // peers.
    joiner.clock = [this] { return net.now(); };
    ASSERT_NE(joiner.create(NET_MODE_SERVER), 0u);
    // The joiner listens on 8582 with one place and then connects out to 8581 as a server-mode
    // instance. It gets the same client-side events as a client-mode one.
    ASSERT_EQ(kv_NET_Listen(joiner.inst, 8582, 1, 10000), 0);
    NetHandle n = kv_NET_Connect(joiner.inst, "127.0.0.1", 8581, nullptr, 10000, 0);
    ASSERT_NE(n, 0u);
    ASSERT_TRUE(net.runUntil([&] { return server.count(NET_EV_PEER_JOINED) == 1; }));
    EXPECT_EQ(joiner.codes(), (Codes{NET_EV_CONNECTING, NET_EV_CONNECTED}));
    auto payload = bytes(368, 5);
    NetBuffer b = buf(payload);
    // Target 0 sends to the instance's connected peer. The server's send asks for an echo with
    // user value 5. SEND_DONE with reason 0 means the joiner's automatic reply came back.
    ASSERT_EQ(kv_NET_SendTo(joiner.inst, 0, &b, 1, 0, 0, 2000, nullptr), 0);
    ASSERT_EQ(kv_NET_SendTo(server.inst, 0, &b, 1, 5, NET_SEND_ECHO | NET_SEND_LARGE, 10000, nullptr), 0);
    ASSERT_TRUE(net.runUntil([&] { return server.count(NET_EV_SEND_DONE) == 1; }));
    EXPECT_EQ(server.first(NET_EV_RECEIVED)->data, payload);
    EXPECT_EQ(joiner.first(NET_EV_RECEIVED)->data, payload);
    EXPECT_EQ(server.first(NET_EV_SEND_DONE)->reason, 0u);
    // Thirty seconds of virtual time pass with keepalives holding the link. After that, Disconnect
    // with handle 0 on the server ends it on both sides.
    net.runFor(30000);  // pings keep it
    ASSERT_EQ(kv_NET_Disconnect(server.inst, 0), 0);
    ASSERT_TRUE(net.runUntil([&] { return joiner.count(NET_EV_DISCONNECTED) == 1; }));
    EXPECT_EQ(server.count(NET_EV_DISCONNECTED), 1u);
}
