// kvSock against ENet and a raw UDP ping-pong on loopback: the round trip of a 32-byte reliable
// message (median and p99 in the counters) and the throughput of 60,000-byte reliable messages.
// Every socket is bound to 127.0.0.1 or sends only there.
#include "kvsock/kvsock.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kSmall = 32;
constexpr std::size_t kLarge = 60000;
constexpr int kWindow = 64;  // large messages kept in flight

void reportLatency(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["max_us"] = us.back();
    state.counters["over_100ms"] = double(std::count_if(us.begin(), us.end(), [](double v) { return v > 100000; }));
}

// A one-shot signal between threads.
struct Signal {
    std::mutex m;
    std::condition_variable cv;
    std::uint64_t count = 0;
    void post() {
        {
            std::lock_guard lk(m);
            ++count;
        }
        cv.notify_one();
    }
    void waitFor(std::uint64_t target) {
        std::unique_lock lk(m);
        cv.wait(lk, [&] { return count >= target; });
    }
};

// ---- kvSock ---------------------------------------------------------------------------------

struct KvPair {
    NetHandle server = 0, client = 0, nexus = 0;
    Signal joined, reply, bulk;
    std::atomic<bool> echoBack{true};

    static KvPair*& self() {
        static KvPair* p = nullptr;
        return p;
    }
    static int onServer(NetHandle inst, std::uint32_t code, void* param, std::uint32_t) {
        KvPair* p = self();
        if (code == NET_EV_PEER_JOINED) p->joined.post();
        if (code == NET_EV_RECEIVED) {
            auto* r = static_cast<NetReceived*>(param);
            if (p->echoBack) {
                NetBuffer b{r->length, r->data};
                kv_NET_SendTo(inst, r->nexus, &b, 1, 0, NET_SEND_LARGE, 5000, nullptr);
            } else {
                p->bulk.post();
            }
        }
        return 0;
    }
    static int onClient(NetHandle, std::uint32_t code, void*, std::uint32_t) {
        if (code == NET_EV_RECEIVED) self()->reply.post();
        return 0;
    }

    KvPair() {
        self() = this;
        server = kv_NET_CreateInstance(NET_MODE_SERVER, onServer, 0, nullptr);
        kv_NET_Listen(server, 0, 0, 60000);
        RemoteInfo ri{};
        kv_NET_GetRemoteInfo(server, &ri);
        client = kv_NET_CreateInstance(NET_MODE_CLIENT, onClient, 0, nullptr);
        nexus = kv_NET_Connect(client, "127.0.0.1", ri.port, nullptr, 60000, 0);
        joined.waitFor(1);
    }
    ~KvPair() {
        kv_NET_Release(client);
        kv_NET_Release(server);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the timers close
        self() = nullptr;
    }
};

void BM_KvSock_RoundTrip32(benchmark::State& state) {
    KvPair kv;
    std::vector<std::uint8_t> msg(kSmall, 0x5A);
    NetBuffer b{std::uint32_t(msg.size()), msg.data()};
    std::vector<double> us;
    std::uint64_t n = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        kv_NET_SendTo(kv.client, kv.nexus, &b, 1, 0, 0, 5000, nullptr);
        kv.reply.waitFor(++n);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    reportLatency(state, us);
}

void BM_KvSock_Throughput60K(benchmark::State& state) {
    KvPair kv;
    kv.echoBack = false;
    std::vector<std::uint8_t> msg(kLarge, 0xA5);
    NetBuffer b{std::uint32_t(msg.size()), msg.data()};
    std::uint64_t sent = 0;
    for (auto _ : state) {
        if (sent >= std::uint64_t(kWindow)) kv.bulk.waitFor(sent - kWindow + 1);
        kv_NET_SendTo(kv.client, kv.nexus, &b, 1, 0, NET_SEND_LARGE, 30000, nullptr);
        ++sent;
    }
    kv.bulk.waitFor(sent);
    state.SetBytesProcessed(std::int64_t(sent * kLarge));
}

// ---- ENet -----------------------------------------------------------------------------------

struct EnetPair {
    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* peer = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<bool> echoBack{true};
    Signal bulk;
    std::thread serverThread;

    EnetPair() {
        static bool init = enet_initialize() == 0;
        (void)init;
        ENetAddress addr{};
        enet_address_set_host(&addr, "127.0.0.1");
        addr.port = 0;
        server = enet_host_create(&addr, 4, 1, 0, 0);
        ENetAddress bound{};
        enet_socket_get_address(server->socket, &bound);
        client = enet_host_create(nullptr, 1, 1, 0, 0);
        ENetAddress to{};
        enet_address_set_host(&to, "127.0.0.1");
        to.port = bound.port;
        peer = enet_host_connect(client, &to, 1, 0);
        bool up = false, joined = false;
        while (!up || !joined) {
            ENetEvent ev;
            if (enet_host_service(client, &ev, 1) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) up = true;
            if (enet_host_service(server, &ev, 1) > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) joined = true;
        }
        serverThread = std::thread([this] {
            ENetEvent ev;
            while (!stop) {
                if (enet_host_service(server, &ev, 1) <= 0) continue;
                if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    if (echoBack) {
                        ENetPacket* p =
                            enet_packet_create(ev.packet->data, ev.packet->dataLength, ENET_PACKET_FLAG_RELIABLE);
                        enet_peer_send(ev.peer, 0, p);
                        enet_host_flush(server);
                    } else {
                        bulk.post();
                    }
                    enet_packet_destroy(ev.packet);
                }
            }
        });
    }
    ~EnetPair() {
        stop = true;
        serverThread.join();
        enet_peer_reset(peer);
        enet_host_destroy(client);
        enet_host_destroy(server);
    }
    // Services the client host until a packet arrives (or just once when `until` is false).
    void pumpClient(bool untilReceive) {
        ENetEvent ev;
        for (;;) {
            int r = enet_host_service(client, &ev, untilReceive ? 1 : 0);
            if (r > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(ev.packet);
                return;
            }
            if (!untilReceive && r <= 0) return;
        }
    }
};

void BM_Enet_RoundTrip32(benchmark::State& state) {
    EnetPair en;
    std::vector<std::uint8_t> msg(kSmall, 0x5A);
    std::vector<double> us;
    for (auto _ : state) {
        auto t0 = Clock::now();
        enet_peer_send(en.peer, 0, enet_packet_create(msg.data(), msg.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(en.client);
        en.pumpClient(true);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    reportLatency(state, us);
}

void BM_Enet_Throughput60K(benchmark::State& state) {
    EnetPair en;
    en.echoBack = false;
    std::vector<std::uint8_t> msg(kLarge, 0xA5);
    std::uint64_t sent = 0;
    for (auto _ : state) {
        while (sent >= std::uint64_t(kWindow)) {
            {
                std::lock_guard lk(en.bulk.m);
                if (en.bulk.count >= sent - kWindow + 1) break;
            }
            en.pumpClient(false);  // ENet's acknowledgements and resends need servicing
            std::this_thread::yield();
        }
        enet_peer_send(en.peer, 0, enet_packet_create(msg.data(), msg.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(en.client);
        ++sent;
    }
    for (;;) {
        {
            std::lock_guard lk(en.bulk.m);
            if (en.bulk.count >= sent) break;
        }
        en.pumpClient(false);
        std::this_thread::yield();
    }
    state.SetBytesProcessed(std::int64_t(sent * kLarge));
}

// ---- raw UDP --------------------------------------------------------------------------------

void BM_RawUdp_PingPong32(benchmark::State& state) {
    int a = socket(AF_INET, SOCK_DGRAM, 0), b = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(a, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    bind(b, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    sockaddr_in addrB{};
    socklen_t len = sizeof addrB;
    getsockname(b, reinterpret_cast<sockaddr*>(&addrB), &len);
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        char buf[64];
        timeval tv{0, 100000};
        setsockopt(b, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        while (!stop) {
            sockaddr_in from{};
            socklen_t fl = sizeof from;
            ssize_t n = recvfrom(b, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
            if (n > 0) sendto(b, buf, size_t(n), 0, reinterpret_cast<sockaddr*>(&from), fl);
        }
    });
    char msg[kSmall] = {}, in[64];
    std::vector<double> us;
    for (auto _ : state) {
        auto t0 = Clock::now();
        sendto(a, msg, sizeof msg, 0, reinterpret_cast<sockaddr*>(&addrB), sizeof addrB);
        recv(a, in, sizeof in, 0);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    stop = true;
    echo.join();
    close(a);
    close(b);
    reportLatency(state, us);
}

}  // namespace

BENCHMARK(BM_KvSock_RoundTrip32)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Enet_RoundTrip32)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RawUdp_PingPong32)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_KvSock_Throughput60K)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Enet_Throughput60K)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
