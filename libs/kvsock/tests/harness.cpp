/*
 * Records each library callback as an Event in a per-Peer list that tests read and wait on. Each
 * Peer takes a slot in a global table when built, and its slot index is the user data given to the
 * library. The static callback uses that index to find the Peer, copies its shared state and hooks
 * under the table lock, builds the event, runs the hook, then appends the event and wakes waiters.
 * Readers copy under the state mutex, and waitFor sleeps on the condition variable the callback
 * signals.
 */
#include "harness.h"

#include <chrono>

namespace kvtest {

namespace {
std::mutex peersMutex;
// A function-local static; slots are only ever nulled, never erased, so every index handed out
// stays valid.
std::vector<Peer*>& peers() {
    static std::vector<Peer*> p;
    return p;
}

// The library's buffers are only valid while the callback runs.
std::vector<std::uint8_t> copyOf(const void* data, std::uint32_t length) {
    auto* p = static_cast<const std::uint8_t*>(data);
    return {p, p + length};
}
}  // namespace

Peer::Peer() {
    std::lock_guard lk(peersMutex);
    // The index is the slot's position, and the table only grows, so no two Peers share one.
    index_ = std::uint32_t(peers().size());
    peers().push_back(this);
}

Peer::~Peer() {
    // The instance is released before the slot is cleared, so callbacks arriving during the
    // release still reach this Peer.
    if (inst) kv_NET_Release(inst);
    std::lock_guard lk(peersMutex);
    peers()[index_] = nullptr;
}

NetHandle Peer::create(const GUID& mode, const NetConfig* cfg) {
    inst = kv_NET_CreateInstance(mode, &Peer::callback, index_, cfg);
    return inst;
}

int Peer::callback(NetHandle, std::uint32_t code, void* param, std::uint32_t userData) {
    std::shared_ptr<State> st;
    std::function<std::uint64_t()> clock;
    std::function<int(const Event&)> onEvent;
    {
        std::lock_guard lk(peersMutex);
        // A cleared or out-of-range index drops the event and answers 0.
        Peer* p = userData < peers().size() ? peers()[userData] : nullptr;
        if (!p) return 0;
        // Holding the shared State keeps its mutex and list alive even if the Peer is destroyed
        // meanwhile.
        st = p->state_;
        clock = p->clock;  // copied while the Peer surely lives
        onEvent = p->onEvent;
    }
    Event e;
    e.code = code;
    if (clock) e.at = clock();
    // For events that carry only a handle or a reason, param is that value itself rather than a
    // pointer.
    auto h = NetHandle(reinterpret_cast<std::uintptr_t>(param));
    switch (code) {
    case NET_EV_ACCEPT_QUERY: {
        auto* a = static_cast<NetAddress*>(param);
        e.ip = a->ip;
        e.port = a->port;
        break;
    }
    case NET_EV_RECEIVED: {
        auto* r = static_cast<NetReceived*>(param);
        e.nexus = r->nexus;
        e.data = copyOf(r->data, r->length);
        e.echo = r->echo;
        break;
    }
    case NET_EV_CONNECTING: {
        auto* c = static_cast<NetConnecting*>(param);
        e.ip = c->ip;
        e.port = c->port;
        e.nexus = c->nexus;
        break;
    }
    case NET_EV_PROBE: {
        auto* pr = static_cast<NetProbeInfo*>(param);
        e.data = copyOf(pr->data, pr->length);
        e.ip = pr->from->ip;
        e.port = pr->from->port;
        break;
    }
    case NET_EV_SEND_DONE: {
        auto* d = static_cast<NetSendDone*>(param);
        e.userValue = d->userValue;
        e.reason = d->reason;
        break;
    }
    case NET_EV_ECHO_REPLY: {
        auto* r = static_cast<NetEchoReply*>(param);
        e.nexus = r->nexus;
        e.data = copyOf(r->data, r->length);
        e.userValue = r->userValue;
        break;
    }
    case NET_EV_PEER_JOINED:
    case NET_EV_DISCONNECTED:
    case NET_EV_CONNECTED:
    case NET_EV_HOST_NOT_FOUND:
    case NET_EV_CONNECT_FAILED: e.nexus = h; break;
    case NET_EV_RECV_ERROR:
    case NET_EV_RECV_REARM_FAILED: e.reason = h; break;
    default: break;
    }
    // The hook runs without any lock held, so it may call the library or this Peer's readers. The
    // event is recorded only after the hook returns.
    int result = onEvent ? onEvent(e) : 0;
    std::lock_guard lk(st->m);
    st->events.push_back(std::move(e));
    st->cv.notify_all();
    return result;
}

std::vector<Event> Peer::events() const {
    std::lock_guard lk(m_);
    return events_;
}

std::vector<std::uint32_t> Peer::codes() const {
    std::lock_guard lk(m_);
    std::vector<std::uint32_t> c;
    for (auto& e : events_) c.push_back(e.code);
    return c;
}

std::size_t Peer::count(std::uint32_t code) const {
    std::lock_guard lk(m_);
    std::size_t n = 0;
    for (auto& e : events_) n += e.code == code;
    return n;
}

std::optional<Event> Peer::first(std::uint32_t code) const {
    std::lock_guard lk(m_);
    for (auto& e : events_)
        if (e.code == code) return e;
    return std::nullopt;
}

bool Peer::waitFor(const std::function<bool()>& pred, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        std::unique_lock lk(m_);
        // The predicate is evaluated with the lock released, since the readers take the same
        // mutex. On timeout, one final check decides the result.
        if (state_->cv.wait_until(lk, end) == std::cv_status::timeout) {
            lk.unlock();
            return pred();
        }
    }
    return true;
}

}  // namespace kvtest
