// What arrives: datagrams by frame type, the reassembly of announced messages, and the
// dispatch of a whole message to its connection (or to an accept, a probe) by its header.
#include "core_parts.h"

#include <algorithm>

namespace kvsock {

using namespace wire;

void Core::onDatagram(const std::uint8_t* data, std::size_t len, const SockAddr& src) {
    auto t = Trailer::decode(data, len);
    if (!t) return;
    switch (t->type) {
    case kAnnounce: onAnnounce(data, len, *t, src); break;
    case kAccept: onAcceptFrame(data, len, *t, src); break;
    case kFragment: onFragment(data, len, *t, src); break;
    case kAck:
    case kComplete:
        if (len == kTrailerSize) onAckOrComplete(*t, src);
        break;
    case kRelease:
        if (len == kTrailerSize) onRelease(*t, src);
        break;
    case kDatagram:
        if (len >= kTrailerSize + kHeaderSize) dispatch(data, len - kTrailerSize, src, 0, 0, false);
        break;
    default: break;
    }
}

void Core::onAnnounce(const std::uint8_t* data, std::size_t len, const Trailer& t, const SockAddr& src) {
    if (len != kAnnounceBodySize + kTrailerSize) return;
    AnnounceBody b = AnnounceBody::decode(data);
    // Nobody can make this side keep more than it agreed to: the size is capped, and the fragment
    // layout must be the one the size implies.
    std::uint32_t fs = t.n;
    if (fs < 1 || fs > cfg_.maxPayload) return;
    if (b.totalSize < kHeaderSize || b.totalSize > limits().maxMessage) return;
    if (std::uint64_t(b.fragmentCount) != (std::uint64_t(b.totalSize) + fs - 1) / fs) return;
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
    r->id = drawWireId(reasm_);
    Reassembly* added = reasm_.add(std::move(r), now);
    if (!added) return;  // no room for this source now: the sender announces again
    added->serial = ++recvSerial_;
    if (added->serial == 0) added->serial = ++recvSerial_;
    auto body = AcceptBody{added->id, added->serial}.encode();
    auto tr = Trailer{added->serial, b.destId, 0, kAccept, 0}.encode();
    Piece p[2] = {{body.data(), body.size()}, {tr.data(), tr.size()}};
    rt_->send(src, p, 2);
}

void Core::onFragment(const std::uint8_t* data, std::size_t len, const Trailer& t, const SockAddr& src) {
    // A complete message leaves the table with its buffer and is delivered after the lock. Its
    // COMPLETE goes once the callback has had it: a reply sent from the callback (the usual answer to
    // a message) is then on its way first, and nothing the sender does waits for the COMPLETE but
    // its own clean-up (a repeated last fragment is answered with another COMPLETE meanwhile).
    std::unique_ptr<std::uint8_t[]> done;
    std::uint32_t doneSize = 0, counted = 0, echoId = 0, echoRef = 0;
    Trailer complete;
    {
        std::lock_guard lk(recvLock_);
        Reassembly* r = reasm_.find(t.id);
        if (!r || r->serial != t.serial || !(r->src == src)) return;
        const std::uint32_t k = r->next;
        const std::uint64_t L = len - kTrailerSize;
        if (t.c != k || k >= r->fragCount) {
            sendTrailerOnly(src, Trailer{r->serial, r->destId, 0, k >= r->fragCount ? kComplete : kAck, k});
            return;
        }
        const std::uint64_t offset = std::uint64_t(k) * r->fragSize;
        const std::uint64_t expected = std::min<std::uint64_t>(r->fragSize, r->totalSize - offset);
        if (L != expected) return;  // every byte of the buffer is written exactly once
        const std::uint64_t now = rt_->nowMs();
        if (!r->buf && !reasm_.allocate(*r, now)) return;  // no room for this source now: the sender tries again later
        std::memcpy(r->buf.get() + offset, data, L);
        r->next = k + 1;
        reasm_.progressed(*r, now);
        if (r->next < r->fragCount) {
            sendTrailerOnly(src, Trailer{r->serial, r->destId, 0, kAck, r->next});
            return;
        }
        complete = Trailer{r->serial, r->destId, 0, kComplete, r->next};
        // Only the record stays, to answer a repeated last fragment until RELEASE.
        done = reasm_.takeBuffer(*r, counted);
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
            dispatch(done.get(), doneSize, src, echoId, echoRef, true);
        } catch (...) {
            reportFault();
        }
    }
    sendTrailerOnly(src, complete);
    done.reset();
    if (counted == 0) return;
    std::lock_guard lk(recvLock_);
    reasm_.delivered(src, counted);
}

void Core::onRelease(const Trailer& t, const SockAddr& src) {
    std::lock_guard lk(recvLock_);
    Reassembly* r = reasm_.find(t.id);
    if (!r || r->serial != t.serial || !(r->src == src)) return;
    reasm_.erase(t.id);
}

void Core::dispatch(const std::uint8_t* msg, std::size_t len, const SockAddr& src, std::uint32_t echoId,
                    std::uint32_t echoRef, bool reliable) {
    auto hdr = MessageHeader::decode(msg, len);
    if (!hdr) return;
    const std::uint32_t kind = hdr->kind;
    if (std::size_t req = requiredLength(kind); req && len != req) return;
    auto n = checkHeader(*hdr, src);
    if (isServer()) {
        if (!n && kind == kConnect) {
            // Only as the reliable message a connecting side sends: a datagram could name any source
            // address, and each would take a pending place.
            if (reliable) acceptConnection(msg, len, src);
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
        if (kind == kProbe) onProbe(msg, len, src);
        return;
    }
    if (!n->outgoing()) return;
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

void Core::deliverReceived(const std::shared_ptr<Nexus>& n, const std::uint8_t* msg, std::size_t len, bool isEcho,
                           std::uint32_t echoId, std::uint32_t echoRef) {
    if (!beginNexusCallback(n)) return;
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

void Core::onProbe(const std::uint8_t* msg, std::size_t len, const SockAddr& src) {
    NetAddress a = netAddress(src);
    NetProbeInfo p{0, msg, std::uint32_t(len - kHeaderSize), &a};
    try {
        raise(NET_EV_PROBE, &p);
    } catch (...) {
        reportFault();
    }
}

}  // namespace kvsock
