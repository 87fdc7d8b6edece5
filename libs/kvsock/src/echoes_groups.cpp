// Echoes (a request answered by the receiver's reply, tracked until every peer has replied or
// its deadline passes) and groups of connections.
#include "core_parts.h"

namespace kvsock {

using namespace wire;

// A reply counts only when echoRef names a live request with the same id. Each counted reply, even
// one with no body, removes its nexus from the waiting set, and the last one finishes the request
// with reason 0.
void Core::onEchoReply(const std::shared_ptr<Nexus>& n, const std::uint8_t* msg, std::size_t len, std::uint32_t echoId,
                       std::uint32_t echoRef) {
    std::uint32_t userValue;
    {
        std::lock_guard lk(echoReqLock_);
        auto it = echoReqs_.find(echoRef);
        if (it == echoReqs_.end() || it->second->id != echoId) return;
        userValue = it->second->userValue;
    }
    // A reply of only a header raises no event, and neither does a refused beginNexusCallback; in
    // both cases the reply still counts below.
    if (len > kHeaderSize && beginNexusCallback(n)) {
        NetEchoReply r{n->handle, msg, std::uint32_t(len - kHeaderSize), userValue};
        raiseForNexus(n, NET_EV_ECHO_REPLY, &r);
    }
    // Looked up again because during the callback the request may have finished and its ref been
    // reused; the id comparison tells the two apart.
    std::lock_guard lk(echoReqLock_);
    auto it = echoReqs_.find(echoRef);
    if (it == echoReqs_.end() || it->second->id != echoId) return;
    it->second->waiting.erase(n->handle);
    if (it->second->waiting.empty()) finishEchoRequest(echoRef, 0);
}

// The caller holds the echo-request lock, and queueSendDone's queue lock ranks below it. An
// unknown ref does nothing, so each request reports its end once.
void Core::finishEchoRequest(std::uint32_t ref, std::uint32_t reason) {
    auto it = echoReqs_.find(ref);
    if (it == echoReqs_.end()) return;
    queueSendDone(it->second->userValue, reason);
    echoReqs_.erase(it);
}

// Echo handles bound to this nexus, or no longer in the registry, are removed. Each request whose
// last awaited reply was this nexus then finishes.
void Core::dropNexusFromEchoes(NetHandle nh) {
    {
        std::lock_guard lk(echoLock_);
        for (auto it = echoes_.begin(); it != echoes_.end();) {
            auto e = Registry::get().findAs<Echo>(*it);
            if (!e || e->nexus == nh) {
                Registry::get().remove(*it);
                it = echoes_.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::lock_guard lk(echoReqLock_);
    // Refs are collected first because finishEchoRequest erases from echoReqs_, which the loop is
    // walking.
    std::vector<std::uint32_t> done;
    for (auto& [ref, r] : echoReqs_)
        if (r->waiting.erase(nh) && r->waiting.empty()) done.push_back(ref);
    for (auto ref : done) finishEchoRequest(ref, 0);
}

// An echo is answered at most once: whatever sendReliable returns, the handle leaves both the
// table and the registry. Only the LARGE and NOCOPY flags are passed on.
int Core::echo(const std::shared_ptr<Echo>& e, const NetBuffer* bufs, std::uint32_t count, std::uint32_t flags,
               std::uint32_t timeoutMs, int* outSize) {
    std::lock_guard lk(echoLock_);
    if (!echoes_.count(e->handle)) return NET_ERR_BAD_HANDLE;
    if (outSize) *outSize = 0;
    int r = sendReliable({{e->peer, e->headerSerial, e->headerNexus}}, bufs, count, kEchoReply,
                         flags & (NET_SEND_LARGE | NET_SEND_NOCOPY), timeoutMs, e->echoId, e->echoRef, outSize);
    echoes_.erase(e->handle);
    Registry::get().remove(e->handle);
    return r;
}

int Core::duplicateEcho(const std::shared_ptr<Echo>& e) {
    std::lock_guard lk(echoLock_);
    if (!echoes_.count(e->handle)) return NET_ERR_BAD_HANDLE;
    e->kept = true;
    return 0;
}

int Core::deleteEcho(const std::shared_ptr<Echo>& e) {
    std::lock_guard lk(echoLock_);
    if (!echoes_.count(e->handle)) return NET_ERR_BAD_HANDLE;
    echoes_.erase(e->handle);
    Registry::get().remove(e->handle);
    return 0;
}

NetHandle Core::createGroup(std::uint32_t userData) {
    auto g = std::make_shared<Group>(NET_KIND_GROUP);
    g->core = weak_from_this();
    g->owner = this;
    g->userData = userData;
    std::lock_guard lk(nexusLock_);
    Registry::get().add(g);
    groups_.emplace(g->handle, g);
    return g->handle;
}

int Core::deleteGroup(const std::shared_ptr<Group>& g) {
    std::lock_guard lk(nexusLock_);
    if (!groups_.erase(g->handle)) return NET_ERR_BAD_HANDLE;
    Registry::get().remove(g->handle);
    return 0;
}

// resolveTarget needs the nexus lock held here, and on its error the group is left unchanged.
// Because members is a set, adding a member twice or removing an absent one does nothing.
int Core::changeGroup(const std::shared_ptr<Group>& g, NetHandle target, bool add) {
    std::lock_guard lk(nexusLock_);
    if (!groups_.count(g->handle)) return NET_ERR_BAD_HANDLE;
    int err;
    auto set = resolveTarget(target, err);
    if (err) return err;
    for (auto& n : set) {
        if (add)
            g->members.insert(n->handle);
        else
            g->members.erase(n->handle);
    }
    return 0;
}

// Handles are copied first so that a callback creating or deleting groups cannot upset the walk,
// and the recursive lock lets it call back in. A nonzero return or an exception ends the walk, and
// the count is taken before any callback runs.
int Core::enumGroups(std::uint32_t param, NetEnumFn fn) {
    std::lock_guard lk(nexusLock_);
    int count = int(groups_.size());
    if (fn) {
        std::vector<NetHandle> hs;
        for (auto& [h, g] : groups_) hs.push_back(h);
        for (NetHandle h : hs) {
            try {
                if (fn(h, param)) break;
            } catch (...) {
                break;
            }
        }
    }
    return count;
}

}  // namespace kvsock
