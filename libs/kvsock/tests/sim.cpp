/*
 * Runs the kvsock engine inside a virtual-time simulated network. SimRuntime implements Runtime on
 * top of a SimNet: its sends, 200 ms ticks, spawned work and shutdown all become tasks in SimNet's
 * queue, which runs them in order of time and then of scheduling. A datagram goes from
 * SimRuntime::send through SimNet::transmit, which applies the drop hook and the random faults. It
 * then goes through inject, which at delivery time looks up the Core bound to the target port. A
 * runtime is used in call order open (pick a port), start (bind and begin ticking), then stop or
 * closeSocket.
 */
#include "sim.h"

#include <arpa/inet.h>

#include <cstring>

namespace kvsock::sim {

namespace {

// One per engine instance, built by the factory installed in SimNet's constructor; net_ is a
// reference, so the SimNet must outlive every runtime it made.
class SimRuntime : public Runtime {
public:
    explicit SimRuntime(SimNet& net) : net_(net) {}
    // Unbinds only if start bound the port and closeSocket has not already released it.
    ~SimRuntime() override {
        if (bound_) net_.unbindNode(port_);
    }

    std::uint64_t nowMs() override { return net_.now(); }

    // Pieces are joined into one buffer because a simulated datagram is a single vector; the
    // source is always loopback plus this runtime's port. Nothing is sent before start, after
    // closeSocket, or to an unresolved address.
    void send(const SockAddr& to, const Piece* pieces, std::size_t count) override {
        if (!bound_ || !to.resolved()) return;
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < count; ++i) {
            auto* p = static_cast<const std::uint8_t*>(pieces[i].data);
            bytes.insert(bytes.end(), p, p + pieces[i].len);
        }
        net_.transmit(SockAddr{kLoopback, port_}, to, std::move(bytes));
    }

    // Dotted text is parsed first, so it never reaches the names table; the result is the
    // network-order s_addr that inet_pton fills in.
    std::optional<std::uint32_t> resolve(const std::string& host) override {
        in_addr a{};
        if (inet_pton(AF_INET, host.c_str(), &a) == 1) return a.s_addr;
        auto it = net_.names.find(host);
        if (it == net_.names.end()) return std::nullopt;
        return it->second;
    }

    // The task is shared between the scheduled lambda and pending_, and whichever runs it first
    // empties it, so fn runs at most once. It is queued at the current time, so it runs on a later
    // step and not inside this call.
    bool spawn(std::function<void()> fn) override {
        auto task = std::make_shared<std::function<void()>>(std::move(fn));
        pending_.push_back(task);
        net_.schedule(net_.now(), [task] {
            if (*task) {
                auto f = std::move(*task);
                *task = nullptr;
                f();
            }
        });
        return true;
    }

    // Runs the spawned tasks the queue has not reached yet, in spawn order, without advancing
    // virtual time.
    void waitSpawned() override {
        for (auto& t : pending_)
            if (*t) {
                auto f = std::move(*t);
                *t = nullptr;
                f();
            }
        pending_.clear();
    }

    // port_ is set even when allocPort reports a conflict, and the error code is returned to the
    // caller.
    int open(const StartOptions& opt) override {
        int err = 0;
        port_ = net_.allocPort(opt.port, err);
        return err;
    }

    // core_ is weak, so the nodes_ map owns the Core; binding is what lets inject deliver to it.
    int start(std::shared_ptr<Core> core) override {
        core_ = core;
        bound_ = true;
        net_.bindNode(port_, core);
        scheduleTick();
        return 0;
    }

    // Repeat calls do nothing. destroy runs as its own task at the current time rather than inside
    // the caller, and it is skipped if the Core is already gone. Setting stopping_ also ends the
    // tick chain.
    void stop() override {
        if (stopping_) return;
        stopping_ = true;
        std::weak_ptr<Core> weak = core_;
        net_.schedule(net_.now(), [weak] {
            if (auto c = weak.lock()) c->destroy();
        });
    }

    void closeSocket() override {
        if (bound_) {
            bound_ = false;
            net_.unbindNode(port_);
        }
    }

    SockAddr localAddress() override { return SockAddr{0, port_}; }
    // Gives each port a distinct value, for example port 50000 gives 51000.
    std::uint32_t socketValue() override { return 1000u + port_; }
    std::uint32_t random32() override { return net_.random(); }

private:
    // Each tick re-arms the next one 200 ms of virtual time later; the chain ends once the Core is
    // released or stop was called.
    void scheduleTick() {
        std::weak_ptr<Core> weak = core_;
        net_.schedule(net_.now() + 200, [this, weak] {
            auto c = weak.lock();
            if (!c || stopping_) return;
            c->tick();
            scheduleTick();
        });
    }

    SimNet& net_;
    std::uint16_t port_ = 0;
    bool bound_ = false;
    bool stopping_ = false;
    std::weak_ptr<Core> core_;
    std::vector<std::shared_ptr<std::function<void()>>> pending_;
};

}  // namespace

// Both lambdas capture this, which is why the destructor resets them to nullptr; the resolver
// follows the same rules as SimRuntime::resolve.
SimNet::SimNet(std::uint32_t seed) : rng_(seed) {
    setRuntimeFactory([this] { return std::make_unique<SimRuntime>(*this); });
    setResolver([this](const std::string& host) -> std::optional<std::uint32_t> {
        in_addr a{};
        if (inet_pton(AF_INET, host.c_str(), &a) == 1) return a.s_addr;
        auto it = names.find(host);
        if (it == names.end()) return std::nullopt;
        return it->second;
    });
}

SimNet::~SimNet() {
    // Let closing instances finish, then drop whatever is still bound.
    runFor(2000);
    // Clearing nodes_ and then the queue drops the Core references held by the map and by pending
    // tasks, such as those kept by unbindNode.
    nodes_.clear();
    while (!tasks_.empty()) tasks_.pop();
    setRuntimeFactory(nullptr);
    setResolver(nullptr);
}

// seq_ grows on every call, so tasks due at the same time run in the order they were scheduled; a
// time in the past just runs at the current time.
void SimNet::schedule(std::uint64_t at, std::function<void()> fn) { tasks_.push({at, seq_++, std::move(fn)}); }

// The log is written before any loss, so sent also holds dropped datagrams. With minDelay 1 and
// maxDelay 4 the delay is 1 plus random() % 4, giving 1 to 4 ms, and reordering adds 1 to 20 ms
// more. Each duplicate draws its own delay.
void SimNet::transmit(const SockAddr& from, const SockAddr& to, std::vector<std::uint8_t> bytes) {
    Datagram d{from, to, std::move(bytes)};
    if (keepLog) sent.push_back(d);
    if (drop && drop(d)) return;
    if (faults.loss > 0 && uniform() < faults.loss) return;
    int copies = (faults.duplicate > 0 && uniform() < faults.duplicate) ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
        std::uint64_t delay = faults.minDelay;
        if (faults.maxDelay > faults.minDelay) delay += random() % (faults.maxDelay - faults.minDelay + 1);
        if (faults.reorder > 0 && uniform() < faults.reorder) delay += 1 + random() % 20;
        inject(d.from, d.to, d.bytes, delay);
    }
}

// The payload is held by a shared_ptr because std::function needs a copyable lambda. Checks run at
// delivery time, so a port unbound during the delay loses the datagram. Frames shorter than the
// 16-byte trailer are dropped.
void SimNet::inject(const SockAddr& from, const SockAddr& to, std::vector<std::uint8_t> bytes, std::uint64_t delay) {
    auto data = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
    schedule(now_ + delay, [this, from, to, data] {
        if (to.ip != kLoopback) return;
        auto it = nodes_.find(to.port);
        if (it == nodes_.end()) return;
        auto core = it->second;
        if (core->state() == 1 && data->size() >= 16) core->onDatagram(data->data(), data->size(), from);
    });
}

// A second bind to the same port replaces the earlier Core.
void SimNet::bindNode(std::uint16_t port, std::shared_ptr<Core> core) { nodes_[port] = std::move(core); }

void SimNet::unbindNode(std::uint16_t port) {
    auto it = nodes_.find(port);
    if (it == nodes_.end()) return;
    // The core may be the one running now: let it go after the current task.
    auto keep = std::move(it->second);
    nodes_.erase(it);
    // The empty task holds the last reference until it is popped and destroyed, after the current
    // task returns.
    schedule(now_, [keep] {});
}

// Automatic ports start at nextPort_, skip bound and busy ports, and are never handed out twice. A
// requested port that is taken still comes back, with err set.
std::uint16_t SimNet::allocPort(std::uint16_t wanted, int& err) {
    err = 0;
    if (wanted == 0) {
        while (nodes_.count(nextPort_) || busyPorts.count(nextPort_)) ++nextPort_;
        return nextPort_++;
    }
    if (nodes_.count(wanted) || busyPorts.count(wanted)) err = 10048;  // WSAEADDRINUSE
    return wanted;
}

// The task is copied before pop because top() is read-only; now_ only moves forward. Returns
// false, leaving the time unchanged, when the queue is empty or the next task is due after limit.
bool SimNet::step(std::uint64_t limit) {
    if (tasks_.empty() || tasks_.top().at > limit) return false;
    Task t = tasks_.top();
    tasks_.pop();
    if (t.at > now_) now_ = t.at;
    t.fn();
    return true;
}

// Tasks scheduled by running tasks also run if they are due by end; the clock then jumps to end
// even if idle.
void SimNet::runFor(std::uint64_t ms) {
    std::uint64_t end = now_ + ms;
    while (step(end)) {
    }
    now_ = end;
}

// pred is checked before every task. If no task is due by end, the clock jumps there and the final
// pred() is returned; from the starting time 1000000 with the default maxMs, end is 1060000.
bool SimNet::runUntil(const std::function<bool()>& pred, std::uint64_t maxMs) {
    std::uint64_t end = now_ + maxMs;
    while (!pred()) {
        if (!step(end)) {
            now_ = end;
            return pred();
        }
    }
    return true;
}

}  // namespace kvsock::sim
