#include "core.h"

#include "win/window.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <QObject>

namespace kvsock {

using namespace wire;

namespace {

constexpr std::uint64_t kResendAfterMs = 500;
constexpr std::uint32_t kProbeTimeoutMs = 18000;
constexpr std::uint32_t kAutoReplyTimeoutMs = 18000;
constexpr int ERROR_NOT_ENOUGH_MEMORY_CODE = 8;

void dotted(std::uint32_t ip, char out[16]) {
    std::memset(out, 0, 16);
    in_addr a{};
    a.s_addr = ip;
    inet_ntop(AF_INET, &a, out, 16);
}

NetAddress netAddress(const SockAddr& s) {
    NetAddress a{};
    dotted(s.ip, a.ip);
    a.port = s.port;
    return a;
}

void* handleParam(NetHandle h) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(h)); }

}  // namespace

struct Core::OutMsg {
    std::uint64_t deadline = 0;
    std::uint32_t timeout = 0;
    std::uint32_t echoId = 0;
    std::uint32_t echoRef = 0;
    std::uint32_t totalSize = 0;
    std::uint32_t fragSize = 0;
    std::uint32_t fragCount = 0;
    std::vector<std::uint8_t> copy;
    std::array<std::uint8_t, kHeaderSize> header{};
    std::vector<Piece> pieces;
    struct Frag {
        std::uint32_t first;
        std::uint32_t count;
        std::uint32_t bytes;
    };
    std::vector<Frag> frags;
    std::vector<std::uint32_t> destIds;
    std::multimap<std::uint64_t, std::shared_ptr<OutMsg>>::iterator self;
};

struct Core::Dest {
    std::uint32_t id = 0;
    std::uint32_t rSerial = 0;
    std::uint32_t rId = 0;
    std::uint32_t headerSerial = 0;
    std::uint32_t headerNexus = 0;
    std::uint64_t lastSent = 0;
    std::uint32_t cur = 0;
    SockAddr addr;
    std::shared_ptr<OutMsg> msg;
};

struct Core::EchoRequest {
    std::uint32_t ref = 0;
    std::uint32_t id = 0;
    std::uint32_t userValue = 0;
    std::uint64_t deadline = 0;
    std::set<NetHandle> waiting;
};

Core::Core(const CoreConfig& cfg, std::unique_ptr<Runtime> rt)
    : cfg_(cfg), rt_(std::move(rt)), reasmIds_(rt_->randomSeed()), connSerial_(rt_->randomSeed()),
      destIds_(rt_->randomSeed()), echoIdCounter_(rt_->randomSeed()), echoRefs_(rt_->randomSeed()) {
    queue_.reserve(16);
}

Core::~Core() {
    if (window_) {  // a start that failed half-way
        QObject* obj = ObjectOfWindow(static_cast<HWND>(window_));
        UnregisterWindow(static_cast<HWND>(window_));
        if (obj)
            obj->deleteLater();
    }
}

int Core::start(const StartOptions& opt, std::uint32_t maxAccepted, std::uint32_t idleTimeout, bool running) {
    acceptLimit_ = maxAccepted;
    idleTimeout_ = idleTimeout;
    if (cfg_.useWindow) {
        // Window delivery: the callback runs on the thread that started the instance, which must keep
        // running its event loop.
        auto* obj = new QObject;
        Core* self = this;
        HWND h = RegisterWindow(obj, [self](UINT msg, WPARAM, LPARAM lp) -> LRESULT {
            if (msg != WM_USER + 1)
                return 0;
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
    if (r == 0)
        r = rt_->start(shared_from_this());
    if (r != 0)
        return r;
    started_ = true;
    if (running)
        state_ = 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Transfer engine: sending

int Core::buildMessage(OutMsg& m, const Piece* pieces, std::size_t n, std::uint32_t kind, std::uint32_t flags) {
    std::uint64_t total = kHeaderSize;
    for (std::size_t i = 0; i < n; ++i)
        total += pieces[i].len;
    // Nothing larger than a receiver takes goes out: it would be lost without a word.
    if ((total > kSmallMessageLimit && !(flags & NET_SEND_LARGE)) || total > limits().maxMessage)
        return 10040;  // WSAEMSGSIZE
    m.totalSize = std::uint32_t(total);
    m.fragSize = cfg_.maxPayload;
    m.fragCount = std::uint32_t((total + m.fragSize - 1) / m.fragSize);
    MessageHeader{0, 0, kind}.encodeTo(m.header.data());
    try {
        if (!(flags & NET_SEND_NOCOPY)) {
            m.copy.resize(m.totalSize);
            std::size_t off = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (pieces[i].len)
                    std::memcpy(m.copy.data() + off, pieces[i].data, pieces[i].len);
                off += pieces[i].len;
            }
            std::memcpy(m.copy.data() + off, m.header.data(), kHeaderSize);
            m.pieces.reserve(m.fragCount);
            m.frags.reserve(m.fragCount);
            for (std::uint32_t f = 0; f < m.fragCount; ++f) {
                std::uint64_t begin = std::uint64_t(f) * m.fragSize;
                std::uint32_t bytes = std::uint32_t(std::min<std::uint64_t>(m.fragSize, total - begin));
                m.pieces.push_back({m.copy.data() + begin, bytes});
                m.frags.push_back({f, 1, bytes});
            }
        } else {
            // Cut the caller's pieces, then the header block, at every multiple of the fragment size.
            std::vector<Piece> all(pieces, pieces + n);
            all.push_back({m.header.data(), kHeaderSize});
            std::uint32_t inFrag = 0;
            m.frags.push_back({0, 0, 0});
            for (const Piece& p : all) {
                const auto* data = static_cast<const std::uint8_t*>(p.data);
                std::size_t left = p.len;
                while (left > 0) {
                    if (inFrag == m.fragSize) {
                        m.frags.push_back({std::uint32_t(m.pieces.size()), 0, 0});
                        inFrag = 0;
                    }
                    std::size_t take = std::min<std::size_t>(left, m.fragSize - inFrag);
                    m.pieces.push_back({data, take});
                    m.frags.back().count++;
                    m.frags.back().bytes += std::uint32_t(take);
                    inFrag += std::uint32_t(take);
                    data += take;
                    left -= take;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY_CODE;
    }
    return 0;
}

void Core::sendTrailerOnly(const SockAddr& to, const Trailer& t) {
    auto b = t.encode();
    Piece p{b.data(), b.size()};
    rt_->send(to, &p, 1);
}

void Core::sendAnnounce(const Dest& d) {
    const OutMsg& m = *d.msg;
    AnnounceBody body{m.timeout, m.totalSize, m.fragCount, d.headerSerial, d.headerNexus, m.echoId, m.echoRef, d.id};
    auto b = body.encode();
    auto t = Trailer{0, 0, std::uint16_t(std::min(m.fragSize, m.totalSize)), kAnnounce, 0}.encode();
    Piece p[2] = {{b.data(), b.size()}, {t.data(), t.size()}};
    rt_->send(d.addr, p, 2);
}

void Core::sendFragment(const Dest& d) {
    const OutMsg& m = *d.msg;
    if (d.cur >= m.fragCount)
        return;
    const auto& f = m.frags[d.cur];
    auto t = Trailer{d.rSerial, d.rId, std::uint16_t(f.bytes), kFragment, d.cur}.encode();
    Piece small[8];
    std::vector<Piece> big;
    Piece* out = small;
    if (f.count + 1 > 8) {
        big.resize(f.count + 1);
        out = big.data();
    }
    std::copy_n(m.pieces.begin() + f.first, f.count, out);
    out[f.count] = {t.data(), t.size()};
    rt_->send(d.addr, out, f.count + 1);
}

int Core::sendReliable(const std::vector<DestSpec>& dests, const NetBuffer* bufs, std::uint32_t count,
                       std::uint32_t kind, std::uint32_t flags, std::uint32_t timeout, std::uint32_t echoId,
                       std::uint32_t echoRef, int* outSize) {
    if (outSize)
        *outSize = 0;
    std::vector<Piece> pieces;
    pieces.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        pieces.push_back({bufs[i].data, bufs[i].length});
    auto m = std::make_shared<OutMsg>();
    if (int r = buildMessage(*m, pieces.data(), pieces.size(), kind, flags))
        return r;
    std::uint64_t now = rt_->nowMs();
    m->timeout = timeout;
    m->deadline = now + timeout;
    m->echoId = echoId;
    m->echoRef = echoRef;
    if (outSize)
        *outSize = int(m->totalSize);
    std::lock_guard lk(senderLock_);
    for (const DestSpec& ds : dests) {
        if (!ds.addr.resolved())
            continue;  // nothing goes to an address that was never resolved
        Dest d;
        d.id = destIds_.next(dests_);
        d.headerSerial = ds.headerSerial;
        d.headerNexus = ds.headerNexus;
        d.lastSent = now;
        d.addr = ds.addr;
        d.msg = m;
        m->destIds.push_back(d.id);
        auto [it, ok] = dests_.emplace(d.id, std::move(d));
        sendAnnounce(it->second);
    }
    if (!m->destIds.empty())
        m->self = outMsgs_.emplace(m->deadline, m);
    return 0;
}

int Core::sendUnreliable(const std::vector<DestSpec>& dests, const Piece* pieces, std::size_t n, std::uint32_t kind,
                         int* outSize) {
    if (outSize)
        *outSize = 0;
    OutMsg m;
    if (int r = buildMessage(m, pieces, n, kind, 0))
        return r;
    auto t = Trailer{0, 0, 12, kDatagram, 0}.encode();
    for (const DestSpec& d : dests) {
        if (!d.addr.resolved())
            continue;
        MessageHeader{d.headerSerial, d.headerNexus, kind}.encodeTo(m.copy.data() + m.totalSize - kHeaderSize);
        Piece p[2] = {{m.copy.data(), m.totalSize}, {t.data(), t.size()}};
        rt_->send(d.addr, p, 2);
    }
    if (outSize)
        *outSize = int(m.totalSize);
    return 0;
}

void Core::sendDisconnectTo(const SockAddr& to, std::uint32_t serial, std::uint32_t nexusId) {
    if (!to.resolved())
        return;
    auto h = MessageHeader{serial, nexusId, kDisconnect}.encode();
    auto t = Trailer{0, 0, 12, kDatagram, 0}.encode();
    Piece p[2] = {{h.data(), h.size()}, {t.data(), t.size()}};
    rt_->send(to, p, 2);
}

void Core::transferTick(std::uint64_t now) {
    {
        std::lock_guard lk(senderLock_);
        while (!outMsgs_.empty() && outMsgs_.begin()->first < now) {
            auto m = outMsgs_.begin()->second;
            for (std::uint32_t id : m->destIds)
                dests_.erase(id);
            outMsgs_.erase(outMsgs_.begin());
        }
        for (auto& [id, d] : dests_) {
            if (now - d.lastSent > kResendAfterMs) {
                if (d.rId)
                    sendFragment(d);
                else
                    sendAnnounce(d);
                d.lastSent = now;
            }
        }
    }
    std::lock_guard lk(recvLock_);
    reasm_.expire(now);
}

// ---------------------------------------------------------------------------------------------
// Transfer engine: receiving

void Core::onDatagram(const std::uint8_t* data, std::size_t len, const SockAddr& src) {
    auto t = Trailer::decode(data, len);
    if (!t)
        return;
    switch (t->type) {
    case kAnnounce: onAnnounce(data, len, *t, src); break;
    case kAccept: onAcceptFrame(data, len, *t, src); break;
    case kFragment: onFragment(data, len, *t, src); break;
    case kAck:
    case kComplete:
        if (len == kTrailerSize)
            onAckOrComplete(*t, src);
        break;
    case kRelease:
        if (len == kTrailerSize)
            onRelease(*t, src);
        break;
    case kDatagram:
        if (len >= kTrailerSize + kHeaderSize)
            dispatch(data, len - kTrailerSize, src, 0, 0);
        break;
    default: break;
    }
}

void Core::onAnnounce(const std::uint8_t* data, std::size_t len, const Trailer& t, const SockAddr& src) {
    if (len != kAnnounceBodySize + kTrailerSize)
        return;
    AnnounceBody b = AnnounceBody::decode(data);
    // Nobody can make this side keep more than it agreed to: the size is capped, and the fragment
    // layout must be the one the size implies.
    std::uint32_t fs = t.n;
    if (fs < 1 || fs > cfg_.maxPayload)
        return;
    if (b.totalSize < kHeaderSize || b.totalSize > limits().maxMessage)
        return;
    if (std::uint64_t(b.fragmentCount) != (std::uint64_t(b.totalSize) + fs - 1) / fs)
        return;
    // The buffer comes with the first fragment: records that never get one (the sender used the
    // ACCEPT of a repeated ANNOUNCE) cost no buffer while they wait for their deadline.
    auto r = std::make_unique<Reassembly>();
    r->destId = b.destId;
    r->totalSize = b.totalSize;
    r->fragSize = fs;
    r->fragCount = b.fragmentCount;
    r->headerSerial = b.headerSerial;
    r->headerNexus = b.headerNexus;
    r->echoId = b.echoId;
    r->echoRef = b.echoRef;
    r->src = src;
    std::lock_guard lk(recvLock_);
    const std::uint64_t now = rt_->nowMs();
    r->deadline = now + b.timeout;
    r->id = reasmIds_.next(reasm_);
    Reassembly* added = reasm_.add(std::move(r), now);
    if (!added)
        return;  // no room for this source now: the sender announces again
    added->serial = ++recvSerial_;
    if (added->serial == 0)
        added->serial = ++recvSerial_;
    auto body = AcceptBody{added->id, added->serial}.encode();
    auto tr = Trailer{added->serial, b.destId, 0, kAccept, 0}.encode();
    Piece p[2] = {{body.data(), body.size()}, {tr.data(), tr.size()}};
    rt_->send(src, p, 2);
}

void Core::onFragment(const std::uint8_t* data, std::size_t len, const Trailer& t, const SockAddr& src) {
    // A complete message leaves the table with its buffer and is delivered after the lock.
    std::unique_ptr<std::uint8_t[]> done;
    std::uint32_t doneSize = 0, echoId = 0, echoRef = 0;
    {
        std::lock_guard lk(recvLock_);
        Reassembly* r = reasm_.find(t.id);
        if (!r || r->serial != t.serial || !(r->src == src))
            return;
        const std::uint32_t k = r->next;
        const std::uint64_t L = len - kTrailerSize;
        if (t.c != k || k >= r->fragCount) {
            sendTrailerOnly(src, Trailer{r->serial, r->destId, 0, k >= r->fragCount ? kComplete : kAck, k});
            return;
        }
        const std::uint64_t offset = std::uint64_t(k) * r->fragSize;
        const std::uint64_t expected = std::min<std::uint64_t>(r->fragSize, r->totalSize - offset);
        if (L != expected)
            return;  // every byte of the buffer is written exactly once
        const std::uint64_t now = rt_->nowMs();
        if (!r->buf && !reasm_.allocate(*r, now))
            return;  // no room for this source now: the sender tries again later
        std::memcpy(r->buf.get() + offset, data, L);
        r->next = k + 1;
        reasm_.progressed(*r, now);
        if (r->next < r->fragCount) {
            sendTrailerOnly(src, Trailer{r->serial, r->destId, 0, kAck, r->next});
            return;
        }
        sendTrailerOnly(src, Trailer{r->serial, r->destId, 0, kComplete, r->next});
        // Only the record stays, to answer a repeated last fragment until RELEASE.
        done = reasm_.takeBuffer(*r);
        doneSize = r->totalSize;
        echoId = r->echoId;
        echoRef = r->echoRef;
        MessageHeader h = *MessageHeader::decode(done.get(), doneSize);
        h.serial = r->headerSerial;
        h.nexus = r->headerNexus;
        h.encodeTo(done.get() + doneSize - kHeaderSize);
    }
    if (state_ == 1) {
        std::lock_guard lk(deliveryLock_);
        try {
            dispatch(done.get(), doneSize, src, echoId, echoRef);
        } catch (...) {
            reportFault();
        }
    }
    done.reset();
    std::lock_guard lk(recvLock_);
    reasm_.delivered(src, doneSize);
}

void Core::onRelease(const Trailer& t, const SockAddr& src) {
    std::lock_guard lk(recvLock_);
    Reassembly* r = reasm_.find(t.id);
    if (!r || r->serial != t.serial || !(r->src == src))
        return;
    reasm_.erase(t.id);
}

void Core::onAcceptFrame(const std::uint8_t* data, std::size_t len, const Trailer& t, const SockAddr& src) {
    if (len != kAcceptBodySize + kTrailerSize)
        return;
    AcceptBody b = AcceptBody::decode(data);
    std::lock_guard lk(senderLock_);
    auto it = dests_.find(t.id);
    if (it == dests_.end())
        return;
    Dest& d = it->second;
    if (!(d.addr == src) || d.rSerial != 0 || b.serial == 0)
        return;
    d.rSerial = b.serial;
    d.rId = b.id;
    sendFragment(d);
}

void Core::onAckOrComplete(const Trailer& t, const SockAddr& src) {
    std::lock_guard lk(senderLock_);
    auto it = dests_.find(t.id);
    if (it == dests_.end())
        return;
    Dest& d = it->second;
    if (d.rSerial == 0 || t.serial != d.rSerial || !(d.addr == src))
        return;
    if (t.type == kAck) {
        // Only an ACK that moves forward counts: a late or duplicated one would send a fragment twice.
        if (t.c <= d.cur || t.c > d.msg->fragCount)
            return;
        d.cur = t.c;
        d.lastSent = rt_->nowMs();
        sendFragment(d);
        return;
    }
    sendTrailerOnly(d.addr, Trailer{d.rSerial, d.rId, 0, kRelease, 0});
    auto m = d.msg;
    std::erase(m->destIds, d.id);
    dests_.erase(it);
    if (m->destIds.empty())
        outMsgs_.erase(m->self);
}

// ---------------------------------------------------------------------------------------------
// Connections

std::uint32_t Core::nextSerial() {
    std::uint32_t s = ++connSerial_;
    if (s == 0)
        s = ++connSerial_;
    return s;
}

std::shared_ptr<Nexus> Core::checkHeader(const MessageHeader& h, const SockAddr& src) {
    std::lock_guard lk(nexusLock_);
    std::shared_ptr<Nexus> n;
    if (auto it = accepted_.find(h.nexus); it != accepted_.end())
        n = it->second;
    else if (auto it2 = outgoing_.find(h.nexus); it2 != outgoing_.end())
        n = it2->second;
    if (!n)
        return nullptr;
    if (h.serial != n->serial && n->serial != 0)
        return nullptr;
    if (!(n->peer == src))
        return nullptr;  // a connection's messages come only from its peer
    return n;
}

void Core::dispatch(const std::uint8_t* msg, std::size_t len, const SockAddr& src, std::uint32_t echoId,
                    std::uint32_t echoRef) {
    auto hdr = MessageHeader::decode(msg, len);
    if (!hdr)
        return;
    const std::uint32_t kind = hdr->kind;
    if (std::size_t req = requiredLength(kind); req && len != req)
        return;
    auto n = checkHeader(*hdr, src);
    if (isServer()) {
        if (!n && kind == kConnect) {
            acceptConnection(msg, len, src);
            return;
        }
        if (n && !n->outgoing()) {
            if (kind == kPing)
                onPing(n, msg);
            else if (kind == kConfirm)
                onConfirm(n);
            else
                dispatchToNexus(n, kind, msg, len, echoId, echoRef);
            return;
        }
    }
    if (!n) {
        if (kind == kProbe)
            onProbe(msg, len, src);
        return;
    }
    if (!n->outgoing())
        return;
    std::uint32_t serial;
    {
        std::lock_guard lk(nexusLock_);
        serial = n->serial;
    }
    if (serial == 0) {
        if (kind == kDisconnect) {
            std::lock_guard lk(nexusLock_);
            closeNexus(n, false);
        } else if (kind == kAcceptMsg && hdr->serial != 0) {
            onAcceptMessage(n, msg);
        }
        return;
    }
    if (kind == kPong)
        onPong(n, msg);
    else
        dispatchToNexus(n, kind, msg, len, echoId, echoRef);
}

void Core::dispatchToNexus(const std::shared_ptr<Nexus>& n, std::uint32_t kind, const std::uint8_t* msg,
                           std::size_t len, std::uint32_t echoId, std::uint32_t echoRef) {
    switch (kind) {
    case kData: deliverReceived(n, msg, len, false, 0, 0); break;
    case kEchoRequest: deliverReceived(n, msg, len, true, echoId, echoRef); break;
    case kDisconnect: {
        std::lock_guard lk(nexusLock_);
        closeNexus(n, false);
        break;
    }
    case kEchoReply: onEchoReply(n, msg, len, echoId, echoRef); break;
    default: break;
    }
}

void Core::acceptConnection(const std::uint8_t* msg, std::size_t, const SockAddr& src) {
    const std::uint32_t clientId = get32(msg);
    auto n = std::make_shared<Nexus>(NET_KIND_ACCEPTED);
    {
        std::lock_guard lk(nexusLock_);
        if (state_ != 1)
            return;
        if ((acceptLimit_ != 0 && connected_.size() >= acceptLimit_) ||
            pendingAccepted_ >= limits().maxPendingAccepted) {
            sendDisconnectTo(src, 0, clientId);
            return;
        }
        n->core = weak_from_this();
        n->owner = this;
        n->peer = src;
        n->serial = nextSerial();
        n->peerId = clientId;
        n->lastHeard = rt_->nowMs() + idleTimeout_;
        n->inTables = true;
        Registry::get().add(n);
        accepted_.emplace(n->handle, n);
        ++pendingAccepted_;
    }
    NetAddress a = netAddress(src);
    int refuse = raise(NET_EV_ACCEPT_QUERY, &a);
    std::lock_guard lk(nexusLock_);
    if (!n->inTables)
        return;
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

bool Core::beginNexusCallback(const std::shared_ptr<Nexus>& n) {
    std::lock_guard lk(nexusLock_);
    if (!n->inTables)
        return false;
    ++n->inFlight;
    return true;
}

void Core::endNexusCallback(const std::shared_ptr<Nexus>& n) {
    std::lock_guard lk(nexusLock_);
    if (--n->inFlight == 0)
        nexusIdle_.notify_all();
}

void Core::raiseForNexus(const std::shared_ptr<Nexus>& n, std::uint32_t code, void* param) {
    try {
        raise(code, param);
    } catch (...) {
        reportFault();
    }
    endNexusCallback(n);
}

void Core::onAcceptMessage(const std::shared_ptr<Nexus>& n, const std::uint8_t* msg) {
    auto hdr = MessageHeader::decode(msg, 20);
    {
        std::lock_guard lk(nexusLock_);
        if (n->state != 0 || !n->inTables)
            return;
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

void Core::onConfirm(const std::shared_ptr<Nexus>& n) {
    {
        std::lock_guard lk(nexusLock_);
        if (n->state != 0 || !n->inTables)
            return;
        if (acceptLimit_ != 0 && connected_.size() >= acceptLimit_) {
            closeNexus(n, true);
            return;
        }
        n->state = 1;
        --pendingAccepted_;
        connected_.insert(n->handle);
        n->lastHeard = rt_->nowMs();
        ++n->inFlight;
    }
    raiseForNexus(n, NET_EV_PEER_JOINED, handleParam(n->handle));
}

void Core::onPing(const std::shared_ptr<Nexus>& n, const std::uint8_t* msg) {
    std::lock_guard lk(nexusLock_);
    if (!n->inTables)
        return;
    n->rtt = get32(msg + 4);
    n->lastHeard = rt_->nowMs();
    Piece p{msg, 4};
    sendUnreliable({destOf(*n)}, &p, 1, kPong, nullptr);
}

void Core::onPong(const std::shared_ptr<Nexus>& n, const std::uint8_t* msg) {
    std::lock_guard lk(nexusLock_);
    if (!n->inTables)
        return;
    std::uint64_t now = rt_->nowMs();
    n->lastHeard = now;
    n->rtt = std::uint32_t(now) - get32(msg);
}

void Core::deliverReceived(const std::shared_ptr<Nexus>& n, const std::uint8_t* msg, std::size_t len, bool isEcho,
                           std::uint32_t echoId, std::uint32_t echoRef) {
    if (!beginNexusCallback(n))
        return;
    std::shared_ptr<Echo> e;
    try {
        if (isEcho) {
            e = std::make_shared<Echo>(NET_KIND_ECHO);
            e->core = weak_from_this();
            e->owner = this;
            e->echoId = echoId;
            e->echoRef = echoRef;
            e->nexus = n->handle;
            {
                std::lock_guard lk(nexusLock_);
                e->peer = n->peer;
                e->headerSerial = n->serial;
                e->headerNexus = n->peerId;
            }
            std::lock_guard lk(echoLock_);
            Registry::get().add(e);
            echoes_.insert(e->handle);
        }
        NetReceived r{n->handle, msg, std::uint32_t(len - kHeaderSize), e ? e->handle : 0};
        raise(NET_EV_RECEIVED, &r);
        if (e) {
            std::lock_guard lk(echoLock_);
            if (echoes_.count(e->handle) && !e->kept) {
                sendReliable({{e->peer, e->headerSerial, e->headerNexus}}, nullptr, 0, kEchoReply, 0,
                             kAutoReplyTimeoutMs, e->echoId, e->echoRef, nullptr);
                echoes_.erase(e->handle);
                Registry::get().remove(e->handle);
            }
        }
    } catch (...) {
        reportFault();
    }
    endNexusCallback(n);
}

void Core::onEchoReply(const std::shared_ptr<Nexus>& n, const std::uint8_t* msg, std::size_t len,
                       std::uint32_t echoId, std::uint32_t echoRef) {
    std::uint32_t userValue;
    {
        std::lock_guard lk(echoReqLock_);
        auto it = echoReqs_.find(echoRef);
        if (it == echoReqs_.end() || it->second->id != echoId)
            return;
        userValue = it->second->userValue;
    }
    if (len > kHeaderSize && beginNexusCallback(n)) {
        NetEchoReply r{n->handle, msg, std::uint32_t(len - kHeaderSize), userValue};
        raiseForNexus(n, NET_EV_ECHO_REPLY, &r);
    }
    std::lock_guard lk(echoReqLock_);
    auto it = echoReqs_.find(echoRef);
    if (it == echoReqs_.end() || it->second->id != echoId)
        return;
    it->second->waiting.erase(n->handle);
    if (it->second->waiting.empty())
        finishEchoRequest(echoRef, 0);
}

void Core::onProbe(const std::uint8_t* msg, std::size_t len, const SockAddr& src) {
    NetAddress a = netAddress(src);
    NetProbeInfo p{0, msg, std::uint32_t(len - kHeaderSize), &a};
    try {
        raise(NET_EV_PROBE, &p);
    } catch (...) {
        reportFault();
    }
}

NetHandle Core::connect(const std::string& host, std::uint16_t port, std::uint32_t timeoutMs, std::uint32_t userData,
                        int& err) {
    auto n = std::make_shared<Nexus>(NET_KIND_OUTGOING);
    n->core = weak_from_this();
    n->owner = this;
    n->peer = SockAddr{0xFFFFFFFFu, port};
    n->timeout = timeoutMs;
    n->userData = userData;
    n->handshakeActive = true;
    {
        std::lock_guard lk(nexusLock_);
        n->lastHeard = rt_->nowMs();
        n->inTables = true;
        Registry::get().add(n);
        outgoing_.emplace(n->handle, n);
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
    if (state_ != 1) {
        closeNexus(n, true);
        return;
    }
    if (n->state == 0) {
        std::uint8_t payload[4];
        put32(payload, n->handle);
        NetBuffer b{4, payload};
        if (sendReliable({destOf(*n)}, &b, 1, kConnect, 0, n->timeout, 0, 0, nullptr) != 0)
            closeNexus(n, false);
    }
}

void Core::closeNexus(const std::shared_ptr<Nexus>& n, bool sendDisconnect) {
    if (!n->inTables)
        return;
    n->inTables = false;
    if (n->outgoing())
        outgoing_.erase(n->handle);
    else
        accepted_.erase(n->handle);
    connected_.erase(n->handle);
    for (auto& [h, g] : groups_)
        g->members.erase(n->handle);
    if (sendDisconnect)
        sendDisconnectTo(n->peer, n->serial, n->peerId);
    if (n->state == 1) {
        dropNexusFromEchoes(n->handle);
        queueNexusEvent(n, NET_EV_DISCONNECTED);
    } else if (n->outgoing()) {
        n->state = 2;
        if (!n->handshakeActive)
            queueNexusEvent(n, NET_EV_CONNECT_FAILED);
    } else {
        --pendingAccepted_;
        n->state = 2;
        Registry::get().remove(n->handle);
    }
}

void Core::sweeps(std::uint64_t now) {
    if (isServer()) {
        std::vector<std::shared_ptr<Nexus>> old;
        for (auto& [h, n] : accepted_)
            if (n->lastHeard + idleTimeout_ < now)
                old.push_back(n);
        std::sort(old.begin(), old.end(), [](auto& a, auto& b) { return a->lastHeard < b->lastHeard; });
        for (auto& n : old)
            closeNexus(n, true);
    }
    std::vector<std::shared_ptr<Nexus>> out;
    for (auto& [h, n] : outgoing_)
        out.push_back(n);
    for (auto& n : out) {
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

// ---------------------------------------------------------------------------------------------
// Echoes

void Core::finishEchoRequest(std::uint32_t ref, std::uint32_t reason) {
    auto it = echoReqs_.find(ref);
    if (it == echoReqs_.end())
        return;
    queueSendDone(it->second->userValue, reason);
    echoReqs_.erase(it);
}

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
    std::vector<std::uint32_t> done;
    for (auto& [ref, r] : echoReqs_)
        if (r->waiting.erase(nh) && r->waiting.empty())
            done.push_back(ref);
    for (auto ref : done)
        finishEchoRequest(ref, 0);
}

// ---------------------------------------------------------------------------------------------
// Events

void Core::queueNexusEvent(const std::shared_ptr<Nexus>& n, std::uint32_t code) {
    n->state = 2;
    std::lock_guard lk(queueLock_);
    queue_.push_back({code, n, 0, 0});
}

void Core::queueSendDone(std::uint32_t userValue, std::uint32_t reason) {
    std::lock_guard lk(queueLock_);
    queue_.push_back({0, nullptr, userValue, reason});
}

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
            if (wait)
                nexusIdle_.wait(lk, [&] { return e.nexus->inFlight == 0; });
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
        if (e.nexus)
            Registry::get().remove(e.nexus->handle);
    }
    if (!held.empty()) {
        std::lock_guard lk(queueLock_);
        queue_.insert(queue_.begin(), std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()));
    }
}

int Core::raiseDirect(std::uint32_t code, void* param) {
    if (forgotten_ || quiet())
        return 0;
    try {
        return cfg_.callback(cfg_.instance, code, param, cfg_.userData);
    } catch (...) {
        return 0;
    }
}

int Core::raise(std::uint32_t code, void* param) {
    if (forgotten_ || quiet())
        return 0;
    if (window_) {
        std::pair<std::uint32_t, void*> rec{code, param};
        DWORD_PTR result = 0;
        if (!SendMessageTimeout(static_cast<HWND>(window_), WM_USER + 1, 0, reinterpret_cast<LPARAM>(&rec),
                                SMTO_NORMAL, 2000, &result))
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
    try {
        std::uint64_t now = rt_->nowMs();
        transferTick(now);
        {
            std::lock_guard lk(echoReqLock_);
            std::vector<std::pair<std::uint64_t, std::uint32_t>> due;
            for (auto& [ref, r] : echoReqs_)
                if (r->deadline < now)
                    due.emplace_back(r->deadline, ref);
            std::sort(due.begin(), due.end());
            for (auto& [d, ref] : due)
                finishEchoRequest(ref, 1);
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
    if (state_ == 0)
        forgotten_ = true;
    state_ = 2;
    {
        std::lock_guard lk(echoLock_);
        for (NetHandle h : echoes_)
            Registry::get().remove(h);
        echoes_.clear();
    }
    {
        std::lock_guard lk(echoReqLock_);
        for (auto& [ref, r] : echoReqs_)
            queueSendDone(r->userValue, 2);
        echoReqs_.clear();
    }
    if (started_)
        rt_->stop();
}

void Core::destroy() {
    if (window_) {
        QObject* obj = ObjectOfWindow(static_cast<HWND>(window_));
        UnregisterWindow(static_cast<HWND>(window_));
        if (obj)
            obj->deleteLater();
        window_ = nullptr;
    }
    {
        std::lock_guard lk(echoReqLock_);
        echoReqs_.clear();
    }
    rt_->waitSpawned();
    {
        std::lock_guard lk(nexusLock_);
        for (auto& [h, g] : groups_)
            Registry::get().remove(h);
        groups_.clear();
        std::vector<std::shared_ptr<Nexus>> all;
        for (auto& [h, n] : accepted_)
            all.push_back(n);
        for (auto& [h, n] : outgoing_)
            all.push_back(n);
        for (auto& n : all)
            closeNexus(n, true);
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

std::vector<std::shared_ptr<Nexus>> Core::resolveTarget(NetHandle target, int& err) {
    std::vector<std::shared_ptr<Nexus>> set;
    err = 0;
    if (target == NET_TARGET_ALL || target == NET_TARGET_ALL_ACCEPTED) {
        for (NetHandle h : connected_)
            set.push_back(accepted_.at(h));
    }
    if (target == NET_TARGET_ALL || target == NET_TARGET_ALL_OUTGOING) {
        for (auto& [h, n] : outgoing_)
            set.push_back(n);
    }
    if (target == NET_TARGET_ALL || target == NET_TARGET_ALL_ACCEPTED || target == NET_TARGET_ALL_OUTGOING)
        return set;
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
    if (err)
        return err;
    for (auto& n : set)
        closeNexus(n, true);
    return 0;
}

int Core::sendTo(NetHandle target, const NetBuffer* bufs, std::uint32_t count, std::uint32_t userValue,
                 std::uint32_t flags, std::uint32_t timeoutMs, int* outSize) {
    if ((flags & NET_SEND_UNRELIABLE) && (flags & (NET_SEND_ECHO | NET_SEND_LARGE)))
        return NET_ERR_BAD_ARGUMENT;
    std::lock_guard lk(nexusLock_);
    int err;
    auto set = resolveTarget(target, err);
    if (err)
        return err;
    std::vector<DestSpec> dests;
    for (auto& n : set)
        dests.push_back(destOf(*n));
    if (flags & NET_SEND_UNRELIABLE) {
        std::vector<Piece> pieces;
        for (std::uint32_t i = 0; i < count; ++i)
            pieces.push_back({bufs[i].data, bufs[i].length});
        return sendUnreliable(dests, pieces.data(), pieces.size(), kData, outSize);
    }
    if (set.empty()) {
        if (outSize)
            *outSize = 0;
        if (flags & NET_SEND_ECHO)
            queueSendDone(userValue, 0);
        return 0;
    }
    if (!(flags & NET_SEND_ECHO))
        return sendReliable(dests, bufs, count, kData, flags, timeoutMs, 0, 0, outSize);
    std::uint32_t ref, id;
    {
        std::lock_guard lk2(echoReqLock_);
        auto r = std::make_unique<EchoRequest>();
        r->ref = ref = echoRefs_.next(echoReqs_);
        r->id = id = ++echoIdCounter_;
        r->userValue = userValue;
        r->deadline = rt_->nowMs() + timeoutMs;
        for (auto& n : set)
            r->waiting.insert(n->handle);
        echoReqs_.emplace(ref, std::move(r));
    }
    int r = sendReliable(dests, bufs, count, kEchoRequest, flags, timeoutMs, id, ref, outSize);
    if (r != 0) {
        std::lock_guard lk2(echoReqLock_);
        finishEchoRequest(ref, 2);
    }
    return r;
}

int Core::probe(const std::vector<SockAddr>& to, const NetBuffer* bufs, std::uint32_t count, std::uint32_t flags,
                int* outSize) {
    state_ = 1;
    std::vector<DestSpec> dests;
    for (auto& a : to)
        dests.push_back({a, 0, 0});
    return sendReliable(dests, bufs, count, kProbe, flags & (NET_SEND_LARGE | NET_SEND_NOCOPY), kProbeTimeoutMs, 0, 0,
                        outSize);
}

int Core::echo(const std::shared_ptr<Echo>& e, const NetBuffer* bufs, std::uint32_t count, std::uint32_t flags,
               std::uint32_t timeoutMs, int* outSize) {
    std::lock_guard lk(echoLock_);
    if (!echoes_.count(e->handle))
        return NET_ERR_BAD_HANDLE;
    if (outSize)
        *outSize = 0;
    int r = sendReliable({{e->peer, e->headerSerial, e->headerNexus}}, bufs, count, kEchoReply,
                         flags & (NET_SEND_LARGE | NET_SEND_NOCOPY), timeoutMs, e->echoId, e->echoRef, outSize);
    echoes_.erase(e->handle);
    Registry::get().remove(e->handle);
    return r;
}

int Core::duplicateEcho(const std::shared_ptr<Echo>& e) {
    std::lock_guard lk(echoLock_);
    if (!echoes_.count(e->handle))
        return NET_ERR_BAD_HANDLE;
    e->kept = true;
    return 0;
}

int Core::deleteEcho(const std::shared_ptr<Echo>& e) {
    std::lock_guard lk(echoLock_);
    if (!echoes_.count(e->handle))
        return NET_ERR_BAD_HANDLE;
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
    if (!groups_.erase(g->handle))
        return NET_ERR_BAD_HANDLE;
    Registry::get().remove(g->handle);
    return 0;
}

int Core::changeGroup(const std::shared_ptr<Group>& g, NetHandle target, bool add) {
    std::lock_guard lk(nexusLock_);
    if (!groups_.count(g->handle))
        return NET_ERR_BAD_HANDLE;
    int err;
    auto set = resolveTarget(target, err);
    if (err)
        return err;
    for (auto& n : set) {
        if (add)
            g->members.insert(n->handle);
        else
            g->members.erase(n->handle);
    }
    return 0;
}

int Core::enumGroups(std::uint32_t param, NetEnumFn fn) {
    std::lock_guard lk(nexusLock_);
    int count = int(groups_.size());
    if (fn) {
        std::vector<NetHandle> hs;
        for (auto& [h, g] : groups_)
            hs.push_back(h);
        for (NetHandle h : hs) {
            try {
                if (fn(h, param))
                    break;
            } catch (...) {
                break;
            }
        }
    }
    return count;
}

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
    if (err)
        return -1;
    std::sort(set.begin(), set.end(), [](auto& a, auto& b) { return a->handle < b->handle; });
    if (fn) {
        for (auto& n : set) {
            try {
                if (fn(n->handle, param))
                    break;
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
    if (n->peer.resolved())
        dotted(n->peer.ip, out->ip);
    out->port = n->peer.port;
    out->userData = n->userData;
    out->roundTripMs = n->rtt;
}

std::uint32_t Core::userData(const std::shared_ptr<Object>& h) {
    std::lock_guard lk(nexusLock_);
    if (auto n = std::dynamic_pointer_cast<Nexus>(h))
        return n->userData;
    return std::static_pointer_cast<Group>(h)->userData;
}

void Core::setUserData(const std::shared_ptr<Object>& h, std::uint32_t v) {
    std::lock_guard lk(nexusLock_);
    if (auto n = std::dynamic_pointer_cast<Nexus>(h))
        n->userData = v;
    else
        std::static_pointer_cast<Group>(h)->userData = v;
}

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
