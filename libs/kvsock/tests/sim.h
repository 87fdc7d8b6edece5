#pragma once
// A deterministic network for the engine: virtual time, seeded loss, duplication, reordering and
// delay. No socket is opened and nothing leaves the process. Installing a SimNet makes every new
// kvSock instance run in it (timer ticks, datagrams and handshakes are tasks of its loop).
#include "core.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace kvsock::sim {

struct Datagram {
    SockAddr from;
    SockAddr to;
    std::vector<std::uint8_t> bytes;
    std::uint16_t type() const { return bytes.size() >= 16 ? wire::get16(bytes.data() + bytes.size() - 6) : 0; }
};

struct Faults {
    double loss = 0;
    double duplicate = 0;
    double reorder = 0;          // chance of an extra delay that lets later datagrams overtake
    std::uint32_t minDelay = 1;  // ms
    std::uint32_t maxDelay = 1;
};

class SimNet {
public:
    explicit SimNet(std::uint32_t seed = 1);
    ~SimNet();
    SimNet(const SimNet&) = delete;

    Faults faults;
    // Return true to lose a datagram on purpose (checked before the random faults).
    std::function<bool(const Datagram&)> drop;
    std::vector<Datagram> sent;  // every datagram handed to the network, in order
    bool keepLog = true;
    std::map<std::string, std::uint32_t> names;  // the resolver's table; dotted text always resolves
    std::set<std::uint16_t> busyPorts;

    std::uint64_t now() const { return now_; }
    void runFor(std::uint64_t ms);
    // Runs until pred() or `maxMs` of virtual time; returns pred().
    bool runUntil(const std::function<bool()>& pred, std::uint64_t maxMs = 60000);
    // Sends raw bytes from an address of our choosing (a forged or broken peer).
    void inject(const SockAddr& from, const SockAddr& to, std::vector<std::uint8_t> bytes, std::uint64_t delay = 1);

    // Used by the runtime.
    void schedule(std::uint64_t at, std::function<void()> fn);
    void transmit(const SockAddr& from, const SockAddr& to, std::vector<std::uint8_t> bytes);
    void bindNode(std::uint16_t port, std::shared_ptr<Core> core);
    void unbindNode(std::uint16_t port);
    std::uint16_t allocPort(std::uint16_t wanted, int& err);
    std::uint32_t random() { return std::uint32_t(rng_()); }
    double uniform() { return std::uniform_real_distribution<double>(0, 1)(rng_); }

private:
    struct Task {
        std::uint64_t at;
        std::uint64_t seq;
        std::function<void()> fn;
        bool operator>(const Task& o) const { return at != o.at ? at > o.at : seq > o.seq; }
    };
    bool step(std::uint64_t limit);

    std::uint64_t now_ = 1000000;
    std::uint64_t seq_ = 0;
    std::priority_queue<Task, std::vector<Task>, std::greater<Task>> tasks_;
    std::map<std::uint16_t, std::shared_ptr<Core>> nodes_;
    std::uint16_t nextPort_ = 50000;
    std::mt19937 rng_;
};

inline constexpr std::uint32_t kLoopback = 0x0100007Fu;  // 127.0.0.1 in network order

}  // namespace kvsock::sim
