// kvSock against the wire's own limit on loopback: a 32-byte reliable round trip and a 60,000-byte
// reliable message with one in flight, each against the datagrams the protocol must carry one after
// the other before delivery, times the one-way time of raw UDP. The raw one-way time is half a raw
// ping-pong, measured in blocks between blocks of kvSock exchanges of the same run (once kvSock's
// threads are idle), so both see the same load. Medians are judged against medians; a p99 is shown
// for scale against the median limit plus raw UDP's own tail (its one-way p99 less its median), as
// one slow datagram in the chain would add. ENet does the same work beside them, as information.
// Every socket is bound to 127.0.0.1 or sends only there.
#include "kvsock/kvsock.h"
#include "ratio.h"
#include "wire.h"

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
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kSmall = 32;
constexpr std::size_t kLarge = 60000;
constexpr double kTarget = 1.3;  // at most this multiple of the wire's limit
constexpr int kBlock = 100;      // exchanges between two blocks of raw ping-pongs

// Datagrams that must follow one another before a reliable message of `payload` bytes is delivered:
// ANNOUNCE, its ACCEPT, then each fragment, and before every fragment but the first the ACK of the
// one before it (one fragment is in flight at a time). The last fragment's COMPLETE and the RELEASE
// follow the delivery. A fragment holds up to the default maxPayload, and the message header ends
// every message.
constexpr std::uint32_t datagramsBeforeDelivery(std::size_t payload) {
    using kvsock::wire::kDefaultMaxPayload;
    const std::uint32_t fragments =
        std::uint32_t((payload + kvsock::wire::kHeaderSize + kDefaultMaxPayload - 1) / kDefaultMaxPayload);
    return 2 + fragments + (fragments - 1);
}
static_assert(datagramsBeforeDelivery(kSmall) == 3);
static_assert(datagramsBeforeDelivery(kLarge) == 85);  // 42 fragments

struct Quantiles {
    double median = 0, p99 = 0;
};

Quantiles quantiles(std::vector<double> us) {
    if (us.empty()) return {};
    const double median = qvbench::median(us);
    const auto p99 = us.begin() + std::ptrdiff_t(std::min(us.size() - 1, us.size() * 99 / 100));
    std::nth_element(us.begin(), p99, us.end());
    return {median, *p99};
}

double since(Clock::time_point t0, Clock::time_point t1) {
    return std::chrono::duration<double, std::micro>(t1 - t0).count();
}

// A one-shot signal between threads that also notes when it was posted.
struct Signal {
    std::mutex m;
    std::condition_variable cv;
    std::uint64_t count = 0;
    Clock::time_point at;
    void post() {
        const auto now = Clock::now();
        {
            std::lock_guard lk(m);
            ++count;
            at = now;
        }
        cv.notify_one();
    }
    // Waits for the target-th post and returns when it came.
    Clock::time_point waitFor(std::uint64_t target) {
        std::unique_lock lk(m);
        cv.wait(lk, [&] { return count >= target; });
        return at;
    }
};

// ---- raw UDP: the one-way time ----------------------------------------------------------------

// Two blocking sockets on 127.0.0.1; a thread echoes what the second receives.
struct RawPair {
    int a = socket(AF_INET, SOCK_DGRAM, 0), b = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addrB{};
    std::atomic<bool> stop{false};
    std::thread echo;
    std::vector<double> roundTrips;

    RawPair() {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(a, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        bind(b, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        socklen_t len = sizeof addrB;
        getsockname(b, reinterpret_cast<sockaddr*>(&addrB), &len);
        timeval lost{1, 0};  // a ping-pong whose datagram was lost is left out
        setsockopt(a, SOL_SOCKET, SO_RCVTIMEO, &lost, sizeof lost);
        echo = std::thread([this] {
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
    }
    ~RawPair() {
        stop = true;
        echo.join();
        close(a);
        close(b);
    }
    // A block of ping-pongs, after the other side's receive threads have gone to sleep.
    void block() {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        char msg[kSmall] = {}, in[64];
        for (int i = 0; i < kBlock; ++i) {
            const auto t0 = Clock::now();
            sendto(a, msg, sizeof msg, 0, reinterpret_cast<sockaddr*>(&addrB), sizeof addrB);
            if (recv(a, in, sizeof in, 0) > 0) roundTrips.push_back(since(t0, Clock::now()));
        }
    }
    // Half a round trip: median and p99.
    Quantiles oneWay() const {
        Quantiles q = quantiles(roundTrips);
        return {q.median / 2, q.p99 / 2};
    }
};

// Reports one exchange's latencies (microseconds, `datagrams` one-way trips of the wire each) against
// the raw one-way times measured beside them.
void report(benchmark::State& state, const std::string& what, const std::vector<double>& us, std::uint32_t datagrams,
            RawPair& raw) {
    if (raw.roundTrips.empty()) raw.block();
    const Quantiles q = quantiles(us), oneWay = raw.oneWay();
    state.counters["median_us"] = q.median;
    state.counters["p99_us"] = q.p99;
    state.counters["raw_oneway_us"] = oneWay.median;
    state.counters["raw_oneway_p99_us"] = oneWay.p99;
    state.counters["limit_us"] = datagrams * oneWay.median;
    char ref[96];
    std::snprintf(ref, sizeof ref, "%u datagrams x raw UDP one-way %.1fus", datagrams, oneWay.median);
    qvbench::verdict(state, what + ", median", q.median / (datagrams * oneWay.median), "x", ref, kTarget);
    const double tail = oneWay.p99 - oneWay.median;
    std::snprintf(ref, sizeof ref, "%u datagrams x raw UDP one-way %.1fus + its tail %.1fus", datagrams, oneWay.median,
                  tail);
    qvbench::ratio(state, what + ", p99", q.p99 / (datagrams * oneWay.median + tail), ref);
}

// ---- kvSock ---------------------------------------------------------------------------------

struct KvPair {
    NetHandle server = 0, client = 0, nexus = 0;
    Signal joined, reply, bulk;
    std::atomic<bool> echoBack{true};
    // Round trips driven from the client's callback: each reply's callback sends the next message at
    // once, as the raw ping-pong's receiving thread does, until `left` runs out.
    std::vector<std::uint8_t> small = std::vector<std::uint8_t>(kSmall, 0x5A);
    std::atomic<Clock::rep> sentAt{0};
    std::atomic<int> left{0};
    std::vector<double> roundTrips;  // written by the client's callback while `left` runs

    void sendSmall() {
        NetBuffer b{std::uint32_t(small.size()), small.data()};
        sentAt = Clock::now().time_since_epoch().count();
        kv_NET_SendTo(client, nexus, &b, 1, 0, 0, 5000, nullptr);
    }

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
        KvPair* p = self();
        if (code != NET_EV_RECEIVED) return 0;
        p->roundTrips.push_back(since(Clock::time_point(Clock::duration(p->sentAt.load())), Clock::now()));
        if (--p->left > 0)
            p->sendSmall();
        else
            p->reply.post();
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

// From kv_NET_SendTo to the callback that receives the echoed message. An iteration is a block of
// kBlock round trips, each sent from the callback of the one before (the first from this thread), and
// its time is theirs; the counters are per round trip.
void BM_KvSock_RoundTrip32(benchmark::State& state) {
    KvPair kv;
    RawPair raw;
    std::vector<double> us;
    std::uint64_t n = 0;
    for (auto _ : state) {
        kv.roundTrips.clear();
        kv.left = kBlock;
        kv.sendSmall();
        kv.reply.waitFor(++n);
        double sum = 0;
        for (double t : kv.roundTrips) sum += t;
        us.insert(us.end(), kv.roundTrips.begin(), kv.roundTrips.end());
        state.SetIterationTime(sum / 1e6);
        raw.block();
    }
    report(state, "kvSock 32 B reliable round trip", us, 2 * datagramsBeforeDelivery(kSmall), raw);
}

// From kv_NET_SendTo to the receiver's callback; the next message goes once it has arrived.
void BM_KvSock_Message60K(benchmark::State& state) {
    KvPair kv;
    kv.echoBack = false;
    RawPair raw;
    std::vector<std::uint8_t> msg(kLarge, 0xA5);
    NetBuffer b{std::uint32_t(msg.size()), msg.data()};
    std::vector<double> us;
    std::uint64_t n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        kv_NET_SendTo(kv.client, kv.nexus, &b, 1, 0, NET_SEND_LARGE, 30000, nullptr);
        const double t = since(t0, kv.bulk.waitFor(++n));
        us.push_back(t);
        state.SetIterationTime(t / 1e6);
        if (n % kBlock == 0) raw.block();
    }
    state.SetBytesProcessed(std::int64_t(n * kLarge));
    report(state, "kvSock 60 KB reliable message, one in flight", us, datagramsBeforeDelivery(kLarge), raw);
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
    // Services the client host until a packet arrives.
    void pumpUntilReceive() {
        ENetEvent ev;
        for (;;) {
            if (enet_host_service(client, &ev, 1) > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(ev.packet);
                return;
            }
        }
    }
};

void BM_Enet_RoundTrip32(benchmark::State& state) {
    EnetPair en;
    std::vector<std::uint8_t> msg(kSmall, 0x5A);
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        enet_peer_send(en.peer, 0, enet_packet_create(msg.data(), msg.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(en.client);
        en.pumpUntilReceive();
        const double t = since(t0, Clock::now());
        us.push_back(t);
        state.SetIterationTime(t / 1e6);
    }
    const Quantiles q = quantiles(us);
    state.counters["median_us"] = q.median;
    state.counters["p99_us"] = q.p99;
}

void BM_Enet_Message60K(benchmark::State& state) {
    EnetPair en;
    en.echoBack = false;
    std::vector<std::uint8_t> msg(kLarge, 0xA5);
    std::vector<double> us;
    std::uint64_t n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        enet_peer_send(en.peer, 0, enet_packet_create(msg.data(), msg.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(en.client);
        ++n;
        Clock::time_point arrived;
        for (;;) {  // ENet's acknowledgements and resends need servicing
            {
                std::lock_guard lk(en.bulk.m);
                arrived = en.bulk.at;
                if (en.bulk.count >= n) break;
            }
            ENetEvent ev;
            enet_host_service(en.client, &ev, 0);
        }
        const double t = since(t0, arrived);
        us.push_back(t);
        state.SetIterationTime(t / 1e6);
    }
    state.SetBytesProcessed(std::int64_t(n * kLarge));
    const Quantiles q = quantiles(us);
    state.counters["median_us"] = q.median;
    state.counters["p99_us"] = q.p99;
}

}  // namespace

BENCHMARK(BM_KvSock_RoundTrip32)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_Enet_RoundTrip32)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_KvSock_Message60K)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_Enet_Message60K)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

int main(int argc, char** argv) { return qvbench::runWithRatios(argc, argv); }
