// Connections (nexuses): accepting and confirming on a server, the handshake of an outgoing
// one, keepalive and idle time-outs, closing, and the exports that name connections.
#include "core_parts.h"

#include <algorithm>
#include <unordered_map>

namespace kvsock {

using namespace wire;

// The counter starts at a random value (see the constructor) and wraps; zero is skipped because
// checkHeader treats serial 0 as not yet known. Example: a counter at 0xFFFFFFFF becomes 0, is
// incremented again, and 1 is returned.
std::uint32_t Core::nextSerial() {
    std::uint32_t s = ++connSerial_;
    if (s == 0) s = ++connSerial_;
    return s;
}

// Finds the nexus named in an incoming header among accepted and outgoing connections and returns
// it only if its serial and source address also match; otherwise it returns null.
std::shared_ptr<Nexus> Core::checkHeader(const MessageHeader& h, const SockAddr& src) {
    std::lock_guard lk(nexusLock_);
    std::shared_ptr<Nexus> n;
    if (auto it = accepted_.find(h.nexus); it != accepted_.end())
        n = it->second;
    else if (auto it2 = outgoing_.find(h.nexus); it2 != outgoing_.end())
        n = it2->second;
    if (!n) return nullptr;
    // A nexus whose own serial is still 0 takes a header with any serial; once set, any other
    // serial is refused.
    if (h.serial != n->serial && n->serial != 0) return nullptr;
    if (!(n->peer == src)) return nullptr;  // a connection's messages come only from its peer
    return n;
}

// Server side of a connection request, whose first four bytes are the client's id. The nexus is
// registered as pending under the lock, then the user is asked through NET_EV_ACCEPT_QUERY with
// the lock released. Only if the nexus still exists and was not refused is the accept message
// sent, carrying the new handle and the idle time-out.
void Core::acceptConnection(const std::uint8_t* msg, std::size_t, const SockAddr& src) {
    const std::uint32_t clientId = get32(msg);
    auto n = std::make_shared<Nexus>(NET_KIND_ACCEPTED);
    {
        std::lock_guard lk(nexusLock_);
        // Requests that arrive while the instance is not in running state 1 get no reply at all.
        if (state_ != 1) return;
        // A refused requester has no serial yet, so its disconnect carries serial 0 and its own
        // id.
        if ((acceptLimit_ != 0 && connected_.size() >= acceptLimit_) || !makePendingRoom(src.ip)) {
            sendDisconnectTo(src, 0, clientId);
            return;
        }
        n->core = weak_from_this();
        n->owner = this;
        n->peer = src;
        n->serial = nextSerial();
        n->peerId = clientId;
        // lastHeard is set one idle time-out ahead, so sweeps closes a pending nexus only after
        // about twice the idle time-out: it is old once lastHeard + idleTimeout_ < now.
        n->lastHeard = rt_->nowMs() + idleTimeout_;
        n->inTables = true;
        Registry::get().add(n);
        accepted_.emplace(n->handle, n);
        pending_.push_back(n);
    }
    NetAddress a = netAddress(src);
    int refuse = raise(NET_EV_ACCEPT_QUERY, &a);
    std::lock_guard lk(nexusLock_);
    // While the query ran the nexus may have been closed, for example when makePendingRoom gave
    // its place away, so nothing more is sent.
    if (!n->inTables) return;
    if (refuse != 0) {
        sendDisconnectTo(src, 0, clientId);
        closeNexus(n, false);
        return;
    }
    std::uint8_t payload[8];
    put32(payload, n->handle);
    put32(payload + 4, idleTimeout_);
    Piece p{payload, sizeof payload};
    sendUnreliable({destOf(*n)}, &p, 1, kAcceptMsg, nullptr);
}

// Pending places are shared per source host: requests that are never confirmed (a host that asks and
// goes, or asks without end) must not keep the others out. A host at its share gives up its own oldest
// place to its newest; when all places are taken, the host that holds the most gives up its oldest, as
// long as it would still hold more than the newcomer's host. Whoever loses a place is told at once.
bool Core::makePendingRoom(std::uint32_t host) {
    const Limits& lim = limits();
    std::unordered_map<std::uint32_t, std::size_t> held;
    for (const auto& n : pending_) ++held[n->peer.ip];
    const std::size_t mine = held[host];
    std::uint32_t from = host;
    if (mine < lim.sourcePendingAccepted) {
        if (pending_.size() < lim.maxPendingAccepted) return true;
        std::size_t most = 0;
        for (const auto& [h, count] : held) most = std::max(most, count);
        // Worked case: with mine at 1, a biggest holder of 2 makes the request fail, while one of
        // 3 gives up a place.
        if (most <= mine + 1) return false;
        // pending_ is in arrival order, so among hosts tied at the maximum, the one holding the
        // oldest place is chosen.
        for (const auto& n : pending_)
            if (held[n->peer.ip] == most) {
                from = n->peer.ip;
                break;
            }
    }
    // When the newcomer's host is already at its share, from is still that host, so its own oldest
    // place is given up.
    auto victim = std::find_if(pending_.begin(), pending_.end(), [&](const auto& n) { return n->peer.ip == from; });
    if (victim == pending_.end()) return false;
    // A copy of the pointer is passed because closeNexus erases this element from pending_, and a
    // reference into the vector would then refer to an erased element.
    closeNexus(std::shared_ptr<Nexus>(*victim), true);
    return true;
}

// Marks the start of a user callback for n. It returns false once the nexus has left the tables,
// so a closed connection starts no new callback. deliverQueue holds the nexus's end event while
// inFlight is above zero.
bool Core::beginNexusCallback(const std::shared_ptr<Nexus>& n) {
    std::lock_guard lk(nexusLock_);
    if (!n->inTables) return false;
    ++n->inFlight;
    return true;
}

// Reaching zero wakes deliverQueue when it waits for a connection's callbacks to finish.
void Core::endNexusCallback(const std::shared_ptr<Nexus>& n) {
    std::lock_guard lk(nexusLock_);
    if (--n->inFlight == 0) nexusIdle_.notify_all();
}

// Pairs with an earlier increment of inFlight. The count is lowered even when the handler throws;
// a throw is reported as a handler exception instead.
void Core::raiseForNexus(const std::shared_ptr<Nexus>& n, std::uint32_t code, void* param) {
    try {
        raise(code, param);
    } catch (...) {
        reportFault();
    }
    endNexusCallback(n);
}

// Client side of the handshake. The accept message gives the server's handle for this nexus and
// its idle time-out, which replaces the caller's time-out. inFlight is raised under the same lock
// as the state change, so the disconnect event cannot be delivered before NET_EV_CONNECTED.
void Core::onAcceptMessage(const std::shared_ptr<Nexus>& n, const std::uint8_t* msg) {
    auto hdr = MessageHeader::decode(msg, 20);
    {
        std::lock_guard lk(nexusLock_);
        // Only a nexus still in handshake state 0 goes on, so a repeated accept message is
        // ignored.
        if (n->state != 0 || !n->inTables) return;
        n->peerId = get32(msg);
        n->serial = hdr->serial;
        n->timeout = get32(msg + 4);
        n->state = 1;
        n->lastHeard = rt_->nowMs();
        sendReliable({destOf(*n)}, nullptr, 0, kConfirm, 0, n->timeout, 0, 0, nullptr);
        ++n->inFlight;
    }
    raiseForNexus(n, NET_EV_CONNECTED, handleParam(n->handle));
}

// Server side: a confirm turns a pending nexus into a connected one. If the accept limit has been
// reached meanwhile, it is closed with a disconnect instead.
void Core::onConfirm(const std::shared_ptr<Nexus>& n) {
    {
        std::lock_guard lk(nexusLock_);
        if (n->state != 0 || !n->inTables) return;
        if (acceptLimit_ != 0 && connected_.size() >= acceptLimit_) {
            closeNexus(n, true);
            return;
        }
        n->state = 1;
        std::erase(pending_, n);
        connected_.insert(n->handle);
        n->lastHeard = rt_->nowMs();
        ++n->inFlight;
    }
    raiseForNexus(n, NET_EV_PEER_JOINED, handleParam(n->handle));
}

// In a ping, bytes 0 to 3 are the sender's clock, echoed back unchanged in the pong, and bytes 4
// to 7 are the round trip the sender measured, which becomes this side's rtt.
void Core::onPing(const std::shared_ptr<Nexus>& n, const std::uint8_t* msg) {
    std::lock_guard lk(nexusLock_);
    if (!n->inTables) return;
    n->rtt = get32(msg + 4);
    n->lastHeard = rt_->nowMs();
    Piece p{msg, 4};
    sendUnreliable({destOf(*n)}, &p, 1, kPong, nullptr);
}

void Core::onPong(const std::shared_ptr<Nexus>& n, const std::uint8_t* msg) {
    std::lock_guard lk(nexusLock_);
    if (!n->inTables) return;
    std::uint64_t now = rt_->nowMs();
    n->lastHeard = now;
    // 32-bit wrapping subtraction keeps the result right across a wrap of the low word: sent at
    // 0xFFFFFFF0 and received at 0x10 gives 0x20, or 32 ms.
    n->rtt = std::uint32_t(now) - get32(msg);
}

// Returns the new handle at once; name resolution and the connect request run on a spawned thread
// in handshake. It returns 0 with err set if that thread cannot be started.
NetHandle Core::connect(const std::string& host, std::uint16_t port, std::uint32_t timeoutMs, std::uint32_t userData,
                        int& err) {
    auto n = std::make_shared<Nexus>(NET_KIND_OUTGOING);
    n->core = weak_from_this();
    n->owner = this;
    n->peer = SockAddr{0xFFFFFFFFu, port};
    n->timeout = timeoutMs;
    n->userData = userData;
    // While this is set, closeNexus queues no NET_EV_CONNECT_FAILED, because handshake queues the
    // outcome itself when it ends.
    n->handshakeActive = true;
    {
        std::lock_guard lk(nexusLock_);
        n->lastHeard = rt_->nowMs();
        n->inTables = true;
        Registry::get().add(n);
        outgoing_.emplace(n->handle, n);
        // Connecting also sets the instance to running state 1.
        state_ = 1;
    }
    auto self = shared_from_this();
    if (!rt_->spawn([self, n, host] { self->handshake(n, host); })) {
        std::lock_guard lk(nexusLock_);
        outgoing_.erase(n->handle);
        n->inTables = false;
        Registry::get().remove(n->handle);
        err = 8;  // the thread could not be started
        return 0;
    }
    return n->handle;
}

// Runs on the spawned thread. Resolution and the NET_EV_CONNECTING callback run without the lock.
// After each of them, the code checks whether the nexus was closed meanwhile, for example by
// disconnect.
void Core::handshake(std::shared_ptr<Nexus> n, std::string host) {
    auto addr = rt_->resolve(host);
    {
        std::lock_guard lk(nexusLock_);
        if (!n->inTables) {
            n->handshakeActive = false;
            queueNexusEvent(n, NET_EV_CONNECT_FAILED);
            return;
        }
        if (!addr) {
            closeNexus(n, false);
            // closeNexus runs while handshakeActive is still true, so it only sets state 2, and
            // NET_EV_HOST_NOT_FOUND is the nexus's single end event.
            n->handshakeActive = false;
            queueNexusEvent(n, NET_EV_HOST_NOT_FOUND);
            return;
        }
        n->peer.ip = *addr;
    }
    NetConnecting c{};
    dotted(n->peer.ip, c.ip);
    c.port = n->peer.port;
    c.nexus = n->handle;
    try {
        raise(NET_EV_CONNECTING, &c);
    } catch (...) {
        reportFault();
    }
    std::lock_guard lk(nexusLock_);
    n->handshakeActive = false;
    if (!n->inTables) {
        queueNexusEvent(n, NET_EV_CONNECT_FAILED);
        return;
    }
    // The instance is no longer running, for example because beginClose set state 2 during the
    // callback.
    if (state_ != 1) {
        closeNexus(n, true);
        return;
    }
    if (n->state == 0) {
        std::uint8_t payload[4];
        put32(payload, n->handle);
        NetBuffer b{4, payload};
        // The connect request carries this side's handle, which the server returns as peerId in
        // its accept.
        if (sendReliable({destOf(*n)}, &b, 1, kConnect, 0, n->timeout, 0, 0, nullptr) != 0) closeNexus(n, false);
    }
}

// Callers hold nexusLock_, and a second call does nothing. The end event depends on the state: a
// connected nexus gets NET_EV_DISCONNECTED, an outgoing one still connecting gets
// NET_EV_CONNECT_FAILED unless handshake is running, and a pending accepted one gets no event and
// leaves the registry at once.
void Core::closeNexus(const std::shared_ptr<Nexus>& n, bool sendDisconnect) {
    if (!n->inTables) return;
    n->inTables = false;
    if (n->outgoing())
        outgoing_.erase(n->handle);
    else
        accepted_.erase(n->handle);
    connected_.erase(n->handle);
    for (auto& [h, g] : groups_) g->members.erase(n->handle);
    if (sendDisconnect) sendDisconnectTo(n->peer, n->serial, n->peerId);
    if (n->state == 1) {
        dropNexusFromEchoes(n->handle);
        queueNexusEvent(n, NET_EV_DISCONNECTED);
    } else if (n->outgoing()) {
        n->state = 2;
        if (!n->handshakeActive) queueNexusEvent(n, NET_EV_CONNECT_FAILED);
    } else {
        std::erase(pending_, n);
        n->state = 2;
        Registry::get().remove(n->handle);
    }
}

// Called under nexusLock_ from tick. Accepted nexuses silent past the idle time-out are closed,
// oldest first. An outgoing nexus silent past its time-out is closed; a connected one silent past
// a quarter of it sends a ping. Example: with a time-out of 20000, silence of 6000 sends a ping
// and 21000 closes.
void Core::sweeps(std::uint64_t now) {
    if (isServer()) {
        std::vector<std::shared_ptr<Nexus>> old;
        for (auto& [h, n] : accepted_)
            if (n->lastHeard + idleTimeout_ < now) old.push_back(n);
        std::sort(old.begin(), old.end(), [](auto& a, auto& b) { return a->lastHeard < b->lastHeard; });
        for (auto& n : old) closeNexus(n, true);
    }
    std::vector<std::shared_ptr<Nexus>> out;
    // Copied first because closeNexus erases from outgoing_.
    for (auto& [h, n] : outgoing_) out.push_back(n);
    for (auto& n : out) {
        // The now > lastHeard test keeps the unsigned subtraction from wrapping when lastHeard
        // lies ahead.
        if (now > n->lastHeard && now - n->lastHeard > n->timeout) {
            closeNexus(n, true);
        } else if (n->state == 1 && now > n->lastHeard && now - n->lastHeard > n->timeout / 4) {
            std::uint8_t payload[8];
            put32(payload, std::uint32_t(now));
            put32(payload + 4, n->rtt);
            Piece p{payload, 8};
            sendUnreliable({destOf(*n)}, &p, 1, kPing, nullptr);
        }
    }
}

// Callers hold nexusLock_. The three ALL targets give connected accepted nexuses (pending ones
// excluded) and/or every outgoing one, including those still connecting. A group of this instance
// gives its current members, and a nexus of this instance gives itself while it is in the tables.
// Anything else sets NET_ERR_BAD_ARGUMENT.
std::vector<std::shared_ptr<Nexus>> Core::resolveTarget(NetHandle target, int& err) {
    std::vector<std::shared_ptr<Nexus>> set;
    err = 0;
    if (target == NET_TARGET_ALL || target == NET_TARGET_ALL_ACCEPTED) {
        // Only onConfirm adds to connected_, always for accepted nexuses, and closeNexus removes a
        // handle from both together, so at() finds each one.
        for (NetHandle h : connected_) set.push_back(accepted_.at(h));
    }
    if (target == NET_TARGET_ALL || target == NET_TARGET_ALL_OUTGOING) {
        for (auto& [h, n] : outgoing_) set.push_back(n);
    }
    if (target == NET_TARGET_ALL || target == NET_TARGET_ALL_ACCEPTED || target == NET_TARGET_ALL_OUTGOING) return set;
    auto obj = Registry::get().find(target);
    if (auto g = std::dynamic_pointer_cast<Group>(obj); g && g->owner == this && groups_.count(target)) {
        for (NetHandle h : g->members) {
            if (auto it = accepted_.find(h); it != accepted_.end())
                set.push_back(it->second);
            else if (auto it2 = outgoing_.find(h); it2 != outgoing_.end())
                set.push_back(it2->second);
        }
        return set;
    }
    if (auto n = std::dynamic_pointer_cast<Nexus>(obj); n && n->owner == this) {
        if (n->inTables)  // a closed nexus stays a valid handle until its end is reported, but has no peer
            set.push_back(n);
        return set;
    }
    err = NET_ERR_BAD_ARGUMENT;
    return set;
}

int Core::disconnect(NetHandle target) {
    std::lock_guard lk(nexusLock_);
    int err;
    auto set = resolveTarget(target, err);
    if (err) return err;
    for (auto& n : set) closeNexus(n, true);
    return 0;
}

// Unlike resolveTarget, this accepts only the ALL targets and groups: an unknown handle gives
// NET_ERR_BAD_HANDLE and a foreign or removed group gives NET_ERR_BAD_ARGUMENT. The callback runs
// with nexusLock_ held, in ascending handle order. A nonzero return or a throw stops the walk, and
// the size of the whole set is returned either way.
int Core::enumNexus(NetHandle target, std::uint32_t param, NetEnumFn fn, int& err) {
    std::lock_guard lk(nexusLock_);
    err = 0;
    if (target != NET_TARGET_ALL && target != NET_TARGET_ALL_ACCEPTED && target != NET_TARGET_ALL_OUTGOING) {
        auto g = Registry::get().findAs<Group>(target);
        if (!g) {
            err = NET_ERR_BAD_HANDLE;
            return -1;
        }
        if (g->owner != this || !groups_.count(target)) {
            err = NET_ERR_BAD_ARGUMENT;
            return -1;
        }
    }
    auto set = resolveTarget(target, err);
    if (err) return -1;
    std::sort(set.begin(), set.end(), [](auto& a, auto& b) { return a->handle < b->handle; });
    if (fn) {
        for (auto& n : set) {
            try {
                if (fn(n->handle, param)) break;
            } catch (...) {
                break;
            }
        }
    }
    return int(set.size());
}

void Core::remoteInfo(const std::shared_ptr<Nexus>& n, RemoteInfo* out) {
    std::memset(out, 0, sizeof *out);
    out->socket = rt_->socketValue();
    std::lock_guard lk(nexusLock_);
    // The ip stays zeroed until the peer's address has been resolved.
    if (n->peer.resolved()) dotted(n->peer.ip, out->ip);
    out->port = n->peer.port;
    out->userData = n->userData;
    out->roundTripMs = n->rtt;
}

}  // namespace kvsock
