// Echoes, groups, probes and the information calls in the simulated network.
#include "sim_fixture.h"
#include "win/lasterror.h"

using namespace kvtest;

// The helper sends 20 bytes from the client to the server's nexus as an echo request with
// NET_SEND_LARGE. It returns SendTo's result, with user value 5 and a 10,000 ms time-out unless
// given others.
class Echoes : public SimPair {
protected:
    int echoToServer(std::uint32_t userValue = 5, std::uint32_t timeout = 10000) {
        auto p = bytes(20);
        NetBuffer b = buf(p);
        return kv_NET_SendTo(client.inst, nexus, &b, 1, userValue, NET_SEND_ECHO | NET_SEND_LARGE, timeout, nullptr);
    }
};

// Without a reply from the callback, the server answers by itself. The client gets SEND_DONE with
// its user value and reason 0, but no ECHO_REPLY. The echo handle on the server's RECEIVED is gone
// after that answer.
TEST_F(Echoes, AutomaticReplyFinishesTheRequest) {
    connect();
    ASSERT_EQ(echoToServer(), 0);
    ASSERT_TRUE(net.runUntil([&] { return client.count(NET_EV_SEND_DONE) == 1; }));
    EXPECT_EQ(client.first(NET_EV_SEND_DONE)->userValue, 5u);
    EXPECT_EQ(client.first(NET_EV_SEND_DONE)->reason, 0u);
    EXPECT_EQ(client.count(NET_EV_ECHO_REPLY), 0u);
    EXPECT_NE(server.first(NET_EV_RECEIVED)->echo, 0u);
    EXPECT_EQ(kv_NET_DeleteEcho(server.first(NET_EV_RECEIVED)->echo), NET_ERR_BAD_HANDLE);  // already answered
}

TEST_F(Echoes, ExplicitReplyInsideTheCallback) {
    connect();
    int echoResult = -1, outSize = -1;
    // kv_NET_Echo called inside the RECEIVED callback replies with 5 bytes. The size written back
    // is 17: the 5 bytes plus the 12-byte message header.
    server.onEvent = [&](const Event& e) {
        if (e.code == NET_EV_RECEIVED && e.echo) {
            auto reply = bytes(5, 8);
            NetBuffer b = buf(reply);
            echoResult = kv_NET_Echo(e.echo, &b, 1, 0, 5000, &outSize);
        }
        return 0;
    };
    ASSERT_EQ(echoToServer(), 0);
    ASSERT_TRUE(net.runUntil([&] { return client.count(NET_EV_SEND_DONE) == 1; }));
    EXPECT_EQ(echoResult, 0);
    EXPECT_EQ(outSize, 17);
    // The explicit reply arrives as ECHO_REPLY, carrying the request's user value, before the
    // request's SEND_DONE.
    EXPECT_EQ(client.codes(),
              (std::vector<std::uint32_t>{NET_EV_CONNECTING, NET_EV_CONNECTED, NET_EV_ECHO_REPLY, NET_EV_SEND_DONE}));
    EXPECT_EQ(client.first(NET_EV_ECHO_REPLY)->data, bytes(5, 8));
    EXPECT_EQ(client.first(NET_EV_ECHO_REPLY)->userValue, 5u);
    EXPECT_EQ(client.first(NET_EV_SEND_DONE)->reason, 0u);
}

TEST_F(Echoes, EchoReportsTheRealFailureWhenItsReplyCannotBeBuilt) {
    connect();
    int echoResult = -1;
    server.onEvent = [&](const Event& e) {
        if (e.code == NET_EV_RECEIVED && e.echo) {
            auto reply = bytes(2000);
            NetBuffer b = buf(reply);
            // The test expects the reply's own build failure, 10040, as the return code of
            // kv_NET_Echo.
            echoResult = kv_NET_Echo(e.echo, &b, 1, 0, 5000, nullptr);  // too large without NET_SEND_LARGE
        }
        return 0;
    };
    ASSERT_EQ(echoToServer(), 0);
    net.runFor(1000);
    EXPECT_EQ(echoResult, 10040);
}

TEST_F(Echoes, KeptEchoNeverAnsweredTimesOut) {
    connect();
    NetHandle kept = 0;
    server.onEvent = [&](const Event& e) {
        // A duplicated echo stays open, so no automatic answer goes out. The 3000 ms request then
        // ends with SEND_DONE reason 1.
        if (e.code == NET_EV_RECEIVED && e.echo) kept = kv_NET_DuplicateEcho(e.echo);
        return 0;
    };
    ASSERT_EQ(echoToServer(5, 3000), 0);
    ASSERT_TRUE(net.runUntil([&] { return client.count(NET_EV_SEND_DONE) == 1; }));
    EXPECT_NE(kept, 0u);
    EXPECT_EQ(client.first(NET_EV_SEND_DONE)->reason, 1u);
    // The last error is reset so that BAD_HANDLE can only come from GetUserData: an echo handle
    // carries no user data. The kept echo can be deleted once, and the second delete fails.
    SetLastError(0);
    EXPECT_EQ(kv_NET_GetUserData(kept), 0u);
    EXPECT_EQ(GetLastError(), DWORD(NET_ERR_BAD_HANDLE));
    EXPECT_EQ(kv_NET_DeleteEcho(kept), 0);
    EXPECT_EQ(kv_NET_DeleteEcho(kept), NET_ERR_BAD_HANDLE);
}

TEST_F(Echoes, EmptyTargetSetFinishesAtOnce) {
    listen();
    NetHandle g = kv_NET_CreateGroup(server.inst, 0);
    int size = -1;
    std::uint8_t x = 0;
    NetBuffer b{1, &x};
    // An empty group leaves nothing to wait for. The size written is 0, and SEND_DONE comes with
    // user value 7 and reason 0.
    ASSERT_EQ(kv_NET_SendTo(server.inst, g, &b, 1, 7, NET_SEND_ECHO, 1000, &size), 0);
    EXPECT_EQ(size, 0);
    net.runFor(300);
    ASSERT_EQ(server.count(NET_EV_SEND_DONE), 1u);
    EXPECT_EQ(server.first(NET_EV_SEND_DONE)->userValue, 7u);
    EXPECT_EQ(server.first(NET_EV_SEND_DONE)->reason, 0u);
}

TEST_F(Echoes, GroupOfThreeWithOneLeavingBeforeItAnswers) {
    listen();
    Peer c2, c3;
    c2.create(NET_MODE_CLIENT);
    c3.create(NET_MODE_CLIENT);
    NetHandle n1 = startConnect(client), n2 = startConnect(c2), n3 = startConnect(c3);
    ASSERT_TRUE(n1 && n2 && n3);
    ASSERT_TRUE(net.runUntil([&] { return server.count(NET_EV_PEER_JOINED) == 3; }));
    net.runFor(10);
    NetHandle g = kv_NET_CreateGroup(server.inst, 0);
    // NET_TARGET_ALL_ACCEPTED adds all three accepted connections at once.
    ASSERT_EQ(kv_NET_AddToGroup(g, NET_TARGET_ALL_ACCEPTED), 0);
    EXPECT_EQ(kv_NET_EnumNexus(server.inst, g, 0, nullptr), 3);
    // A lambda without captures converts to the plain function pointer EnumNexus takes, so the
    // counter is static. A callback returning nonzero stops the visits after the first, yet the
    // call still returns the member count, 3.
    static int visited;
    visited = 0;
    EXPECT_EQ(kv_NET_EnumNexus(server.inst, g, 0, [](NetHandle, std::uint32_t) { return ++visited, 1; }), 3);
    EXPECT_EQ(visited, 1);
    EXPECT_EQ(kv_NET_EnumGroup(server.inst, 0, nullptr), 1);

    // c3 keeps its echo and leaves; the other two answer.
    c3.onEvent = [&](const Event& e) {
        // c3 keeps the echo open, so it never answers before it leaves.
        if (e.code == NET_EV_RECEIVED && e.echo) kv_NET_DuplicateEcho(e.echo);
        return 0;
    };
    std::uint8_t x = 0;
    NetBuffer b{1, &x};
    ASSERT_EQ(kv_NET_SendTo(server.inst, g, &b, 1, 3, NET_SEND_ECHO, 10000, nullptr), 0);
    ASSERT_TRUE(net.runUntil([&] { return c3.count(NET_EV_RECEIVED) == 1; }));
    // Ending only c3's nexus lets the server's request finish with reason 0. The closed member
    // leaves the group instead of leaving the request waiting.
    ASSERT_EQ(kv_NET_Disconnect(c3.inst, n3), 0);
    ASSERT_TRUE(net.runUntil([&] { return server.count(NET_EV_SEND_DONE) == 1; }, 5000));
    EXPECT_EQ(server.first(NET_EV_SEND_DONE)->reason, 0u);
    EXPECT_EQ(kv_NET_EnumNexus(server.inst, g, 0, nullptr), 2);  // the closed one left the group

    // Removing NET_TARGET_ALL empties the group. A group holds user data like a nexus. After the
    // delete, its handle is bad and the instance has no groups.
    ASSERT_EQ(kv_NET_RemoveFromGroup(g, NET_TARGET_ALL), 0);
    EXPECT_EQ(kv_NET_EnumNexus(server.inst, g, 0, nullptr), 0);
    EXPECT_EQ(kv_NET_SetUserData(g, 44), 0);
    EXPECT_EQ(kv_NET_GetUserData(g), 44u);
    EXPECT_EQ(kv_NET_DeleteGroup(g), 0);
    EXPECT_EQ(kv_NET_DeleteGroup(g), NET_ERR_BAD_HANDLE);
    EXPECT_EQ(kv_NET_EnumGroup(server.inst, 0, nullptr), 0);
}

TEST_F(Echoes, ProbesGoToEveryAddressWithoutAConnection) {
    listen();
    Peer other;
    other.create(NET_MODE_SERVER);
    // The second server listens with a limit of 0 and still receives a probe, since a probe needs
    // no connection.
    ASSERT_EQ(kv_NET_Listen(other.inst, 8582, 0, 10000), 0);
    NetAddress to[2] = {{"127.0.0.1", 8581}, {"127.0.0.1", 8582}};
    auto payload = bytes(30);
    NetBuffer b = buf(payload);
    int size = 0;
    ASSERT_EQ(kv_NET_Probe(client.inst, nullptr, to, 2, &b, 1, 0, &size), 0);
    // The size is one copy: 30 bytes plus the 12-byte header, not a sum over both addresses.
    EXPECT_EQ(size, 42);
    ASSERT_TRUE(net.runUntil([&] { return server.count(NET_EV_PROBE) == 1 && other.count(NET_EV_PROBE) == 1; }));
    EXPECT_EQ(server.first(NET_EV_PROBE)->data, payload);
    EXPECT_EQ(server.first(NET_EV_PROBE)->ip, "127.0.0.1");
    // Another second brings no second PROBE, so a probe is sent once and not resent.
    net.runFor(1000);
    EXPECT_EQ(server.count(NET_EV_PROBE), 1u);
}

TEST_F(Echoes, RemoteInformationOfAnInstanceAndUserData) {
    listen();
    RemoteInfo ri{};
    ASSERT_EQ(kv_NET_GetRemoteInfo(server.inst, &ri), 0);
    EXPECT_STREQ(ri.ip, "0.0.0.0");
    EXPECT_EQ(ri.port, 8581u);
    EXPECT_EQ(ri.roundTripMs, 0u);
    // Connect's last argument becomes the nexus's user data at once, before the handshake ends.
    // The server's nexus starts at 0 and takes a value set later.
    nexus = kv_NET_Connect(client.inst, "127.0.0.1", 8581, nullptr, 10000, 77);
    EXPECT_EQ(kv_NET_GetUserData(nexus), 77u);
    ASSERT_TRUE(net.runUntil([&] { return server.count(NET_EV_PEER_JOINED) == 1; }));
    EXPECT_EQ(kv_NET_GetUserData(serverNexus()), 0u);
    EXPECT_EQ(kv_NET_SetUserData(serverNexus(), 3), 0);
    EXPECT_EQ(kv_NET_GetUserData(serverNexus()), 3u);
    // An instance handle holds no user data: the call returns 0 and sets BAD_HANDLE as the last
    // error.
    EXPECT_EQ(kv_NET_GetUserData(server.inst), 0u);
    EXPECT_EQ(GetLastError(), DWORD(NET_ERR_BAD_HANDLE));
}
