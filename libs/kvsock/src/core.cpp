/*
 * Runs an instance's life cycle and the delivery of events to the user callback. start opens the
 * runtime and can create a window through which callbacks run on the starting thread; tick drives
 * transfers, expires echo requests, sweeps connections and delivers queued events; beginClose and
 * then destroy shut everything down. Events that end a connection or report a finished send are
 * queued, and deliverQueue holds a connection's end until that nexus has no callback in flight,
 * then removes its handle from the registry. Each table has its own lock, taken one at a time in
 * the code shown.
 */
#include "core_parts.h"

#include "win/window.h"

#include <algorithm>
#include <QObject>

namespace kvsock {

using namespace wire;

// The receive, connection and echo counters all start at random values from the runtime.
Core::Core(const CoreConfig& cfg, std::unique_ptr<Runtime> rt)
    : cfg_(cfg), rt_(std::move(rt)), recvSerial_(rt_->random32()), connSerial_(rt_->random32()),
      echoIdCounter_(rt_->random32()) {
    queue_.reserve(16);
}

// If destroy never cleared the window, it is unregistered here, and its QObject is freed through
// deleteLater rather than at once.
Core::~Core() {
    if (window_) {  // a start that failed half-way
        QObject* obj = ObjectOfWindow(static_cast<HWND>(window_));
        UnregisterWindow(static_cast<HWND>(window_));
        if (obj) obj->deleteLater();
    }
}

// Returns the first nonzero code from the runtime's open or start. On failure window_ may stay set
// for the destructor to remove. Only when running is true does state_ become 1, the state
// acceptConnection requires.
int Core::start(const StartOptions& opt, std::uint32_t maxAccepted, std::uint32_t idleTimeout, bool running) {
    acceptLimit_ = maxAccepted;
    idleTimeout_ = idleTimeout;
    if (cfg_.useWindow) {
        // Window delivery: the callback runs on the thread that started the instance, which must keep
        // running its event loop.
        auto* obj = new QObject;
        Core* self = this;
        HWND h = RegisterWindow(obj, [self](UINT msg, WPARAM, LPARAM lp) -> LRESULT {
            // Only WM_USER + 1 carries an event; lp points to the pair of code and param built by
            // raise.
            if (msg != WM_USER + 1) return 0;
            auto* rec = reinterpret_cast<const std::pair<std::uint32_t, void*>*>(lp);
            return self->raiseDirect(rec->first, rec->second);
        });
        if (!h) {
            delete obj;
            return ERROR_NOT_ENOUGH_MEMORY_CODE;
        }
        window_ = h;
    }
    int r = rt_->open(opt);
    if (r == 0) r = rt_->start(shared_from_this());
    if (r != 0) return r;
    started_ = true;
    if (running) state_ = 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Events

void Core::queueNexusEvent(const std::shared_ptr<Nexus>& n, std::uint32_t code) {
    // Every nexus whose end is queued is marked state 2 here.
    n->state = 2;
    std::lock_guard lk(queueLock_);
    queue_.push_back({code, n, 0, 0});
}

// Code 0 with no nexus marks a finished send rather than a connection event.
void Core::queueSendDone(std::uint32_t userValue, std::uint32_t reason) {
    std::lock_guard lk(queueLock_);
    queue_.push_back({0, nullptr, userValue, reason});
}

// The queue is swapped out, so callbacks may queue new events during delivery. With wait false, as
// from tick, end events whose nexus still has callbacks in flight are put back at the front for a
// later pass. With wait true, as from destroy, it blocks until they finish.
void Core::deliverQueue(bool wait) {
    std::vector<QueuedEvent> list;
    {
        std::lock_guard lk(queueLock_);
        list.swap(queue_);
        queue_.reserve(16);
    }
    std::vector<QueuedEvent> held;
    for (auto& e : list) {
        if (e.code != 0) {
            // A connection's end comes after every event of it that is still being delivered. Its
            // nexus is out of the tables, so no new callback of it can begin meanwhile.
            std::unique_lock lk(nexusLock_);
            if (wait) nexusIdle_.wait(lk, [&] { return e.nexus->inFlight == 0; });
            if (e.nexus->inFlight != 0) {
                held.push_back(std::move(e));
                continue;
            }
        }
        try {
            if (e.code == 0) {
                NetSendDone d{e.userValue, e.reason};
                raise(NET_EV_SEND_DONE, &d);
            } else {
                raise(e.code, handleParam(e.nexus->handle));
            }
        } catch (...) {
            reportFault();
        }
        // A connection's handle stays valid until its end event has been delivered, and is removed
        // only then.
        if (e.nexus) Registry::get().remove(e.nexus->handle);
    }
    if (!held.empty()) {
        std::lock_guard lk(queueLock_);
        queue_.insert(queue_.begin(), std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()));
    }
}

int Core::raiseDirect(std::uint32_t code, void* param) {
    if (forgotten_ || quiet()) return 0;
    try {
        return cfg_.callback(cfg_.instance, code, param, cfg_.userData);
    } catch (...) {
        return 0;
    }
}

// With a window, the callback runs on the window's thread, and the caller blocks up to 2000 ms; on
// failure or time-out the result is 0.
int Core::raise(std::uint32_t code, void* param) {
    if (forgotten_ || quiet()) return 0;
    if (window_) {
        std::pair<std::uint32_t, void*> rec{code, param};
        DWORD_PTR result = 0;
        if (!SendMessageTimeout(static_cast<HWND>(window_), WM_USER + 1, 0, reinterpret_cast<LPARAM>(&rec), SMTO_NORMAL,
                                2000, &result))
            return 0;
        return int(result);
    }
    return raiseDirect(code, param);
}

void Core::reportFault() {
    try {
        NetException ex{std::uint32_t(NET_ERR_EXCEPTION), nullptr};
        raise(NET_EV_HANDLER_EXCEPTION, &ex);
    } catch (...) {
    }
}

void Core::reportReceiveError(std::uint32_t code, bool rearm) {
    try {
        raise(rearm ? NET_EV_RECV_REARM_FAILED : NET_EV_RECV_ERROR, reinterpret_cast<void*>(std::uintptr_t(code)));
    } catch (...) {
    }
}

// ---------------------------------------------------------------------------------------------
// Timer and shutdown

void Core::tick() {
    // Echo requests past their deadline are finished with reason 1, earliest deadline first and
    // ties broken by ref. Sweeps may queue end events, which deliverQueue(false) reports in the
    // same tick. Any throw is reported as a handler fault.
    try {
        std::uint64_t now = rt_->nowMs();
        transferTick(now);
        {
            std::lock_guard lk(echoReqLock_);
            std::vector<std::pair<std::uint64_t, std::uint32_t>> due;
            for (auto& [ref, r] : echoReqs_)
                if (r->deadline < now) due.emplace_back(r->deadline, ref);
            std::sort(due.begin(), due.end());
            for (auto& [d, ref] : due) finishEchoRequest(ref, 1);
        }
        {
            std::lock_guard lk(nexusLock_);
            sweeps(now);
        }
        deliverQueue(false);
    } catch (...) {
        reportFault();
    }
}

void Core::beginClose() {
    // An instance closed before it ever ran sets forgotten_, which silences every later callback.
    // State 2 makes new requests go unanswered, and a handshake still running closes its
    // connection.
    if (state_ == 0) forgotten_ = true;
    state_ = 2;
    {
        std::lock_guard lk(echoLock_);
        for (NetHandle h : echoes_) Registry::get().remove(h);
        echoes_.clear();
    }
    {
        std::lock_guard lk(echoReqLock_);
        // Echo requests still open finish through the queue with reason 2.
        for (auto& [ref, r] : echoReqs_) queueSendDone(r->userValue, 2);
        echoReqs_.clear();
    }
    if (started_) rt_->stop();
}

// The window goes first, so every later raise calls the callback directly. waitSpawned lets
// handshake threads end before all nexuses are closed with a disconnect. deliverQueue(true) then
// waits out callbacks in flight, the socket closes, and NET_EV_CLOSED is the last event.
void Core::destroy() {
    if (window_) {
        QObject* obj = ObjectOfWindow(static_cast<HWND>(window_));
        UnregisterWindow(static_cast<HWND>(window_));
        if (obj) obj->deleteLater();
        window_ = nullptr;
    }
    {
        std::lock_guard lk(echoReqLock_);
        echoReqs_.clear();
    }
    rt_->waitSpawned();
    {
        std::lock_guard lk(nexusLock_);
        for (auto& [h, g] : groups_) Registry::get().remove(h);
        groups_.clear();
        std::vector<std::shared_ptr<Nexus>> all;
        for (auto& [h, n] : accepted_) all.push_back(n);
        for (auto& [h, n] : outgoing_) all.push_back(n);
        for (auto& n : all) closeNexus(n, true);
    }
    deliverQueue(true);
    rt_->closeSocket();
    raise(NET_EV_CLOSED, nullptr);
    std::lock_guard lk(senderLock_);
    outMsgs_.clear();
    dests_.clear();
}

// ---------------------------------------------------------------------------------------------
// Exports

std::uint32_t Core::userData(const std::shared_ptr<Object>& h) {
    std::lock_guard lk(nexusLock_);
    if (auto n = std::dynamic_pointer_cast<Nexus>(h)) return n->userData;
    // Any object that is not a Nexus is treated as a Group, so callers must pass one of the two.
    return std::static_pointer_cast<Group>(h)->userData;
}

void Core::setUserData(const std::shared_ptr<Object>& h, std::uint32_t v) {
    std::lock_guard lk(nexusLock_);
    if (auto n = std::dynamic_pointer_cast<Nexus>(h))
        n->userData = v;
    else
        std::static_pointer_cast<Group>(h)->userData = v;
}

// Each count is read under its own lock in turn, so together they are not one snapshot.
Core::Stats Core::stats() {
    Stats s{};
    {
        std::lock_guard lk(recvLock_);
        s.reassemblies = reasm_.size();
        s.reassemblyBytes = reasm_.bytes();
    }
    {
        std::lock_guard lk(senderLock_);
        s.outgoingMessages = outMsgs_.size();
        s.destinations = dests_.size();
    }
    {
        std::lock_guard lk(echoLock_);
        s.echoes = echoes_.size();
    }
    std::lock_guard lk(echoReqLock_);
    s.echoRequests = echoReqs_.size();
    return s;
}

}  // namespace kvsock
