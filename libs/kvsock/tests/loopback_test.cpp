// Real sockets on 127.0.0.1 with ephemeral ports, real threads.
#include "core.h"
#include "harness.h"
#include "runtime.h"
#include "wire.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

using namespace kvtest;

namespace {

std::uint16_t boundPort(NetHandle inst) {
    RemoteInfo ri{};
    EXPECT_EQ(kv_NET_GetRemoteInfo(inst, &ri), 0);
    EXPECT_STREQ(ri.ip, "0.0.0.0");
    return std::uint16_t(ri.port);
}

void connectPair(Peer& server, Peer& client, NetHandle& nexus) {
    std::uint16_t port = boundPort(server.inst);
    ASSERT_NE(port, 0);
    nexus = kv_NET_Connect(client.inst, "127.0.0.1", port, nullptr, 10000, 7);
    ASSERT_NE(nexus, 0u);
    ASSERT_TRUE(client.waitFor([&] { return client.count(NET_EV_CONNECTED) == 1; }));
    ASSERT_TRUE(server.waitFor([&] { return server.count(NET_EV_PEER_JOINED) == 1; }));
}

// For what no event reports (a handle dropped after its callback returned): polled, with a bound far
// above any delay under load.
template <class Pred>
bool eventually(Pred pred) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace

TEST(Loopback, TwoInstancesConnectExchangeEchoAndClose) {
    Peer server, client;
    std::atomic<std::uint32_t> userDataAtEnd{0};
    client.onEvent = [&](const Event& e) {
        if (e.code == NET_EV_DISCONNECTED) userDataAtEnd = kv_NET_GetUserData(e.nexus);
        return 0;
    };
    ASSERT_NE(server.create(NET_MODE_SERVER), 0u);
    ASSERT_EQ(kv_NET_Listen(server.inst, 0, 0, 10000), 0);
    ASSERT_NE(client.create(NET_MODE_CLIENT), 0u);
    NetHandle nexus = 0;
    connectPair(server, client, nexus);
    EXPECT_EQ(client.codes(), (std::vector<std::uint32_t>{NET_EV_CONNECTING, NET_EV_CONNECTED}));
    EXPECT_EQ(kv_NET_GetUserData(nexus), 7u);

    auto payload = bytes(3000, 1);
    NetBuffer b = buf(payload);
    int size = 0;
    ASSERT_EQ(kv_NET_SendTo(client.inst, nexus, &b, 1, 0, NET_SEND_LARGE, 5000, &size), 0);
    EXPECT_EQ(size, 3012);
    ASSERT_TRUE(server.waitFor([&] { return server.count(NET_EV_RECEIVED) == 1; }));
    EXPECT_EQ(server.first(NET_EV_RECEIVED)->data, payload);

    auto small = bytes(32, 2);
    NetBuffer sb = buf(small);
    ASSERT_EQ(kv_NET_SendTo(server.inst, NET_TARGET_ALL, &sb, 1, 5, NET_SEND_ECHO | NET_SEND_LARGE, 10000, nullptr), 0);
    ASSERT_TRUE(server.waitFor([&] { return server.count(NET_EV_SEND_DONE) == 1; }));
    auto done = *server.first(NET_EV_SEND_DONE);
    EXPECT_EQ(done.userValue, 5u);
    EXPECT_EQ(done.reason, 0u);

    ASSERT_EQ(kv_NET_Disconnect(client.inst, NET_TARGET_ALL), 0);
    ASSERT_TRUE(client.waitFor([&] { return client.count(NET_EV_DISCONNECTED) == 1; }));
    ASSERT_TRUE(server.waitFor([&] { return server.count(NET_EV_DISCONNECTED) == 1; }));
    // The connection keeps its user data while the callback reporting its end runs, and is gone once
    // that callback has returned (the event is recorded before it returns, so that is waited for).
    EXPECT_EQ(userDataAtEnd.load(), 7u);
    EXPECT_TRUE(eventually([&] { return kv_NET_GetUserData(nexus) == 0; }));

    EXPECT_EQ(kv_NET_Release(client.inst), 0);
    EXPECT_EQ(kv_NET_Release(server.inst), 0);
    ASSERT_TRUE(client.waitFor([&] { return client.count(NET_EV_CLOSED) == 1; }));
    ASSERT_TRUE(server.waitFor([&] { return server.count(NET_EV_CLOSED) == 1; }));
    EXPECT_EQ(client.codes().back(), std::uint32_t(NET_EV_CLOSED));
    EXPECT_EQ(server.codes().back(), std::uint32_t(NET_EV_CLOSED));
    client.inst = server.inst = 0;
}

// A connection's DISCONNECTED never overtakes a RECEIVED of it still being handled, even when
// another worker of the pool reads the DISCONNECT meanwhile.
TEST(Loopback, DisconnectedComesAfterTheLastReceivedOnThePool) {
    Peer server, client;
    ASSERT_NE(server.create(NET_MODE_SERVER_IOCP), 0u);
    ASSERT_EQ(kv_NET_Listen(server.inst, 0, 0, 10000), 0);
    EXPECT_GE(kvsock::poolWorkerCount(), 4u);
    server.onEvent = [](const Event& e) {
        if (e.code == NET_EV_RECEIVED) std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return 0;
    };
    ASSERT_NE(client.create(NET_MODE_CLIENT), 0u);
    NetHandle nexus = 0;
    connectPair(server, client, nexus);
    auto payload = bytes(100);
    NetBuffer b = buf(payload);
    ASSERT_EQ(kv_NET_SendTo(client.inst, nexus, &b, 1, 0, 0, 5000, nullptr), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the message is being handled
    ASSERT_EQ(kv_NET_Disconnect(client.inst, nexus), 0);
    ASSERT_TRUE(server.waitFor([&] { return server.count(NET_EV_DISCONNECTED) == 1; }));
    auto codes = server.codes();
    auto received = std::find(codes.begin(), codes.end(), std::uint32_t(NET_EV_RECEIVED));
    auto gone = std::find(codes.begin(), codes.end(), std::uint32_t(NET_EV_DISCONNECTED));
    if (received != codes.end()) {
        EXPECT_LT(received - codes.begin(), gone - codes.begin());
    }

    EXPECT_EQ(kv_NET_Release(server.inst), 0);
    ASSERT_TRUE(server.waitFor([&] { return server.count(NET_EV_CLOSED) == 1; }));
    EXPECT_EQ(kvsock::poolWorkerCount(), 0u);  // the last pool instance ended the pool
    server.inst = 0;
}

TEST(Loopback, BusyPortGivesTheBindErrorAndTruncatedDatagramsAreReported) {
    Peer a, b;
    ASSERT_NE(a.create(NET_MODE_SERVER, nullptr), 0u);
    ASSERT_EQ(kv_NET_Listen(a.inst, 0, 1, 10000), 0);
    std::uint16_t port = boundPort(a.inst);
    NetConfig small{64, 0, 0};
    ASSERT_NE(b.create(NET_MODE_SERVER, &small), 0u);
    EXPECT_EQ(kv_NET_Listen(b.inst, port, 1, 10000), 10048);
    ASSERT_EQ(kv_NET_Listen(b.inst, 0, 1, 10000), 0);
    // A datagram larger than b's buffers (64 + 16 bytes): reported as a receive error, then b goes on.
    NetAddress to{};
    std::snprintf(to.ip, sizeof to.ip, "127.0.0.1");
    to.port = boundPort(b.inst);
    int raw = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(std::uint16_t(to.port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto big = bytes(200);
    ASSERT_EQ(sendto(raw, big.data(), big.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 200);
    close(raw);
    ASSERT_TRUE(b.waitFor([&] { return b.count(NET_EV_RECV_ERROR) >= 1; }));
    EXPECT_EQ(b.first(NET_EV_RECV_ERROR)->reason, 10040u);
    auto tiny = bytes(20);
    NetBuffer tb = buf(tiny);
    ASSERT_EQ(kv_NET_Probe(a.inst, nullptr, &to, 1, &tb, 1, 0, nullptr), 0);
    ASSERT_TRUE(b.waitFor([&] { return b.count(NET_EV_PROBE) == 1; }));
    EXPECT_EQ(b.first(NET_EV_PROBE)->data, tiny);
}

// The hand game's link hands each received message to its window's thread and waits there, while the
// window's handler may call the send exports and Disconnect. Such a callback neither deadlocks nor
// stalls the timer: an echo request sent meanwhile ends at its deadline (which only the timer sees),
// though the end of the callback's own connection waits for it. Once it returns, everything ends in
// order and the other peer gets what was sent to it.
TEST(Loopback, ACallbackWaitingForTheWindowThreadStallsNeitherTheTimerNorTheLink) {
    Peer server, a, b;
    ASSERT_NE(server.create(NET_MODE_SERVER), 0u);
    ASSERT_EQ(kv_NET_Listen(server.inst, 0, 0, 10000), 0);
    ASSERT_NE(a.create(NET_MODE_CLIENT), 0u);
    ASSERT_NE(b.create(NET_MODE_CLIENT), 0u);
    NetHandle toServer = 0;
    connectPair(server, a, toServer);
    ASSERT_NE(kv_NET_Connect(b.inst, "127.0.0.1", boundPort(server.inst), nullptr, 10000, 0), 0u);
    ASSERT_TRUE(server.waitFor([&] { return server.count(NET_EV_PEER_JOINED) == 2; }));
    NetHandle bOnServer = 0;
    for (const Event& e : server.events())
        if (e.code == NET_EV_PEER_JOINED) bOnServer = e.nexus;

    std::atomic<bool> timerRan{false};
    const auto note = bytes(16, 3);
    server.onEvent = [&](const Event& e) {
        if (e.code != NET_EV_RECEIVED) return 0;
        // As a message sent to a window of another thread: wait until its handler is done.
        std::thread window([&, from = e.nexus] {
            EXPECT_EQ(kv_NET_Disconnect(server.inst, from), 0);
            NetBuffer nb = buf(note);
            // b's answer cannot be read while this callback holds the only receive thread.
            EXPECT_EQ(kv_NET_SendTo(server.inst, bOnServer, &nb, 1, 9, NET_SEND_ECHO, 300, nullptr), 0);
            timerRan = server.waitFor([&] { return server.count(NET_EV_SEND_DONE) == 1; }, 10000);
            EXPECT_EQ(kv_NET_SendTo(server.inst, bOnServer, &nb, 1, 0, 0, 5000, nullptr), 0);
        });
        window.join();
        return 0;
    };
    auto payload = bytes(40);
    NetBuffer pb = buf(payload);
    ASSERT_EQ(kv_NET_SendTo(a.inst, toServer, &pb, 1, 0, 0, 5000, nullptr), 0);
    ASSERT_TRUE(server.waitFor([&] { return server.count(NET_EV_DISCONNECTED) == 1; }, 20000));
    EXPECT_TRUE(timerRan.load());
    auto done = server.first(NET_EV_SEND_DONE);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->userValue, 9u);
    EXPECT_EQ(done->reason, 1u);
    auto codes = server.codes();
    EXPECT_LT(std::find(codes.begin(), codes.end(), std::uint32_t(NET_EV_RECEIVED)),
              std::find(codes.begin(), codes.end(), std::uint32_t(NET_EV_DISCONNECTED)));
    ASSERT_TRUE(a.waitFor([&] { return a.count(NET_EV_DISCONNECTED) == 1; }));
    ASSERT_TRUE(b.waitFor([&] { return b.count(NET_EV_RECEIVED) == 1; }));
    EXPECT_EQ(b.first(NET_EV_RECEIVED)->data, note);
    EXPECT_EQ(b.count(NET_EV_DISCONNECTED), 0u);
}

// One host floods for real from 50 ports of 127.0.0.2: about 55,000 well-formed announcements (of
// 4 MiB messages) and fragments a second, the next fragment for every record that took one. A peer on
// 127.0.0.1 sends a reliable 200-byte message every 10 ms meanwhile: every one arrives. 3 s by default;
// KVSOCK_FLOOD_SECONDS sets the length. The figures are printed.
TEST(LoopbackFlood, AHostFloodingFromManyPortsLosesNoMessageOfAnotherHost) {
    using namespace kvsock::wire;
    using Clock = std::chrono::steady_clock;
    const char* env = std::getenv("KVSOCK_FLOOD_SECONDS");
    const double seconds = env ? std::atof(env) : 3.0;
    constexpr int kPorts = 50;
    constexpr double kRate = 55000;  // datagrams a second

    Peer server, client;
    ASSERT_NE(server.create(NET_MODE_SERVER), 0u);
    ASSERT_EQ(kv_NET_Listen(server.inst, 0, 0, 60000), 0);
    ASSERT_NE(client.create(NET_MODE_CLIENT), 0u);
    NetHandle nexus = 0;
    connectPair(server, client, nexus);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(boundPort(server.inst));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    std::vector<int> socks;
    for (int i = 0; i < kPorts; ++i) {
        int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(0x7F000002);  // 127.0.0.2
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        socks.push_back(s);
    }
    const std::uint32_t total = kvsock::limits().maxMessage;
    std::vector<std::uint8_t> announce(kAnnounceBodySize + kTrailerSize);
    {
        auto body = AnnounceBody{60000, total, (total + 1447) / 1448, 0, 0, 0, 0, 1}.encode();
        auto tr = Trailer{0, 0, 1448, kAnnounce, 0}.encode();
        std::copy(body.begin(), body.end(), announce.begin());
        std::copy(tr.begin(), tr.end(), announce.begin() + kAnnounceBodySize);
    }
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> floodSent{0};
    std::thread flood([&] {
        std::vector<std::uint8_t> frag(1448 + kTrailerSize, 0x5A), in(64);
        struct Record {
            int sock;
            std::uint32_t id;
        };
        std::map<std::uint32_t, Record> records;  // by serial
        const auto start = Clock::now();
        std::uint64_t sent = 0;
        auto out = [&](int s, const std::uint8_t* p, std::size_t n) {
            sendto(s, p, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            ++sent;
        };
        while (!stop) {
            for (int s : socks) {
                out(s, announce.data(), announce.size());
                // The answers so far: a new record takes fragment 0, an ACK asks for the next one.
                for (ssize_t n; (n = recv(s, in.data(), in.size(), 0)) >= ssize_t(kTrailerSize);) {
                    const Trailer t = *Trailer::decode(in.data(), std::size_t(n));
                    if (t.type == kAccept && n == ssize_t(kAcceptBodySize + kTrailerSize))
                        records[t.serial] = {s, AcceptBody::decode(in.data()).id};
                    else if (t.type != kAck || !records.count(t.serial))
                        continue;
                    const Record r = records[t.serial];
                    auto tr = Trailer{t.serial, r.id, 1448, kFragment, t.type == kAck ? t.c : 0}.encode();
                    std::copy(tr.begin(), tr.end(), frag.begin() + 1448);
                    out(r.sock, frag.data(), frag.size());
                }
            }
            floodSent = sent;
            std::this_thread::sleep_until(start + std::chrono::duration<double>(double(sent) / kRate));
        }
    });

    const auto start = Clock::now();
    auto core = kvsock::Registry::get().findAs<kvsock::Instance>(server.inst)->core;
    std::uint64_t peakBytes = 0;
    std::size_t sent = 0;
    for (auto next = start; Clock::now() - start < std::chrono::duration<double>(seconds);
         next += std::chrono::milliseconds(10)) {
        auto payload = bytes(200, std::uint32_t(sent));
        NetBuffer b = buf(payload);
        ASSERT_EQ(kv_NET_SendTo(client.inst, nexus, &b, 1, 0, 0, 5000, nullptr), 0);
        ++sent;
        peakBytes = std::max(peakBytes, core->stats().reassemblyBytes);
        std::this_thread::sleep_until(next + std::chrono::milliseconds(10));
    }
    // The flood goes on until every message has arrived or the last one's time-out has passed.
    server.waitFor([&] { return server.count(NET_EV_RECEIVED) == sent; }, 5000);
    const double floodSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    stop = true;
    flood.join();
    for (int s : socks) close(s);
    const std::size_t arrived = server.count(NET_EV_RECEIVED);
    std::printf(
        "flood of %.0f datagrams/s from %d ports for %.1f s; reassembly buffers at most %.1f MiB; "
        "%zu of %zu messages arrived\n",
        double(floodSent) / floodSeconds, kPorts, floodSeconds, double(peakBytes) / (1 << 20), arrived, sent);
    EXPECT_EQ(arrived, sent);
}
