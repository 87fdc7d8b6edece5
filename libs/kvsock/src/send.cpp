// The sender table: a message built into fragments, announced to each destination, sent one
// fragment at a time as the receiver accepts and acknowledges it, resent after silence and dropped
// at its deadline; and the send exports (to connections, probes).
#include "core_parts.h"

#include <algorithm>
#include <new>

namespace kvsock {

using namespace wire;

// Lays the message out as the caller's bytes followed by the header block, so the header is always
// the last kHeaderSize bytes, which is where the receiver rewrites it on completion. Each fragment
// is recorded as a run of pieces (first index, count, bytes). Returns 0 or an error code; on
// failure m may be partly filled and must not be sent.
int Core::buildMessage(OutMsg& m, const Piece* pieces, std::size_t n, std::uint32_t kind, std::uint32_t flags) {
    std::uint64_t total = kHeaderSize;
    // Summed in 64 bits, so many large pieces cannot wrap around before the size check below.
    for (std::size_t i = 0; i < n; ++i) total += pieces[i].len;
    // Nothing larger than a receiver takes goes out: it would be lost without a word.
    if ((total > kSmallMessageLimit && !(flags & NET_SEND_LARGE)) || total > limits().maxMessage)
        return 10040;  // WSAEMSGSIZE
    // The check above bounds total by maxMessage, so this narrowing is exact.
    m.totalSize = std::uint32_t(total);
    m.fragSize = cfg_.maxPayload;
    // Ceiling division: a total of 2500 bytes with a fragment size of 1000 gives 3 fragments of
    // 1000, 1000 and 500 bytes.
    m.fragCount = std::uint32_t((total + m.fragSize - 1) / m.fragSize);
    // Serial and nexus stay zero here: for reliable sends each destination's values travel in its
    // ANNOUNCE and the receiver writes them into the header, and sendUnreliable rewrites them per
    // destination.
    MessageHeader{0, 0, kind}.encodeTo(m.header.data());
    try {
        // Copy mode: one contiguous buffer, so the caller's buffers are free once this returns and
        // each fragment is a single piece.
        if (!(flags & NET_SEND_NOCOPY)) {
            m.copy.resize(m.totalSize);
            std::size_t off = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (pieces[i].len) std::memcpy(m.copy.data() + off, pieces[i].data, pieces[i].len);
                off += pieces[i].len;
            }
            std::memcpy(m.copy.data() + off, m.header.data(), kHeaderSize);
            m.pieces.reserve(m.fragCount);
            m.frags.reserve(m.fragCount);
            for (std::uint32_t f = 0; f < m.fragCount; ++f) {
                std::uint64_t begin = std::uint64_t(f) * m.fragSize;
                // Only the last fragment can be shorter than fragSize.
                std::uint32_t bytes = std::uint32_t(std::min<std::uint64_t>(m.fragSize, total - begin));
                m.pieces.push_back({m.copy.data() + begin, bytes});
                // Fragment f is exactly piece f, one piece long.
                m.frags.push_back({f, 1, bytes});
            }
        } else {
            // Cut the caller's pieces, then the header block, at every multiple of the fragment size.
            std::vector<Piece> all(pieces, pieces + n);
            // In no-copy mode the pieces point into the caller's memory and into m.header, so both
            // must stay unchanged for as long as a fragment may be sent or resent.
            all.push_back({m.header.data(), kHeaderSize});
            std::uint32_t inFrag = 0;
            // A new fragment entry opens only when the current one is full and bytes remain, so no
            // empty fragment is left at the end. With a fragment size of 1000 and pieces of 600
            // and 700, fragment 0 holds all 600 and the first 400, and fragment 1 starts with the
            // remaining 300 followed by the header block.
            m.frags.push_back({0, 0, 0});
            for (const Piece& p : all) {
                const auto* data = static_cast<const std::uint8_t*>(p.data);
                std::size_t left = p.len;
                // Zero-length pieces never enter this loop and add no piece.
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

// A frame that is only a trailer: the form used for ACK, COMPLETE and RELEASE, whose receivers
// reject any other length.
void Core::sendTrailerOnly(const SockAddr& to, const Trailer& t) {
    auto b = t.encode();
    Piece p{b.data(), b.size()};
    rt_->send(to, &p, 1);
}

void Core::sendAnnounce(const Dest& d) {
    const OutMsg& m = *d.msg;
    AnnounceBody body{m.timeout, m.totalSize, m.fragCount, d.headerSerial, d.headerNexus, m.echoId, m.echoRef, d.id};
    auto b = body.encode();
    // The size field carries the fragment size, capped at the total so that a one-fragment message
    // announces its real length; the receiver checks that the fragment count equals the total
    // divided by this size, rounded up.
    auto t = Trailer{0, 0, std::uint16_t(std::min(m.fragSize, m.totalSize)), kAnnounce, 0}.encode();
    Piece p[2] = {{b.data(), b.size()}, {t.data(), t.size()}};
    rt_->send(d.addr, p, 2);
}

// Sends fragment d.cur with the receiver's serial and record id learned from its ACCEPT; the
// receiver takes it only if the index equals the one it expects next. Once cur has passed the last
// fragment, nothing is sent.
void Core::sendFragment(const Dest& d) {
    const OutMsg& m = *d.msg;
    if (d.cur >= m.fragCount) return;
    const auto& f = m.frags[d.cur];
    auto t = Trailer{d.rSerial, d.rId, std::uint16_t(f.bytes), kFragment, d.cur}.encode();
    Piece small[8];
    std::vector<Piece> big;
    Piece* out = small;
    // One slot more than the fragment's pieces, for the trailer; up to 7 pieces fit on the stack.
    if (f.count + 1 > 8) {
        big.resize(f.count + 1);
        out = big.data();
    }
    std::copy_n(m.pieces.begin() + f.first, f.count, out);
    out[f.count] = {t.data(), t.size()};
    rt_->send(d.addr, out, f.count + 1);
}

// Builds the message once and shares it among destinations; each gets its own Dest with a fresh
// wire id and is announced at once. The message stays in outMsgs_ until every destination
// completes or its deadline passes. outSize reports the size including the header even if no
// address was resolved, in which case nothing is stored and the message is dropped on return.
int Core::sendReliable(const std::vector<DestSpec>& dests, const NetBuffer* bufs, std::uint32_t count,
                       std::uint32_t kind, std::uint32_t flags, std::uint32_t timeout, std::uint32_t echoId,
                       std::uint32_t echoRef, int* outSize) {
    if (outSize) *outSize = 0;
    std::vector<Piece> pieces;
    pieces.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) pieces.push_back({bufs[i].data, bufs[i].length});
    auto m = std::make_shared<OutMsg>();
    if (int r = buildMessage(*m, pieces.data(), pieces.size(), kind, flags)) return r;
    std::uint64_t now = rt_->nowMs();
    m->timeout = timeout;
    m->deadline = now + timeout;
    m->echoId = echoId;
    m->echoRef = echoRef;
    if (outSize) *outSize = int(m->totalSize);
    std::lock_guard lk(senderLock_);
    for (const DestSpec& ds : dests) {
        if (!ds.addr.resolved()) continue;  // nothing goes to an address that was never resolved
        Dest d;
        // Drawn under senderLock_, so the id is not live in dests_ when it is inserted.
        d.id = drawWireId(dests_);
        d.headerSerial = ds.headerSerial;
        d.headerNexus = ds.headerNexus;
        // The first resend of the ANNOUNCE comes only after kResendAfterMs of silence.
        d.lastSent = now;
        d.addr = ds.addr;
        d.msg = m;
        m->destIds.push_back(d.id);
        auto [it, ok] = dests_.emplace(d.id, std::move(d));
        sendAnnounce(it->second);
    }
    // The stored position lets the last COMPLETE erase exactly this message from outMsgs_.
    if (!m->destIds.empty()) m->self = outMsgs_.emplace(m->deadline, m);
    return 0;
}

// The whole message goes as one datagram: flags 0 make buildMessage copy and keep it within
// kSmallMessageLimit. The header in the copy is rewritten with each destination's serial and nexus
// just before that destination's send.
int Core::sendUnreliable(const std::vector<DestSpec>& dests, const Piece* pieces, std::size_t n, std::uint32_t kind,
                         int* outSize) {
    if (outSize) *outSize = 0;
    OutMsg m;
    if (int r = buildMessage(m, pieces, n, kind, 0)) return r;
    auto t = Trailer{0, 0, 12, kDatagram, 0}.encode();
    for (const DestSpec& d : dests) {
        if (!d.addr.resolved()) continue;
        MessageHeader{d.headerSerial, d.headerNexus, kind}.encodeTo(m.copy.data() + m.totalSize - kHeaderSize);
        Piece p[2] = {{m.copy.data(), m.totalSize}, {t.data(), t.size()}};
        rt_->send(d.addr, p, 2);
    }
    if (outSize) *outSize = int(m.totalSize);
    return 0;
}

// A header-only DISCONNECT sent once as a datagram, with no acknowledgement or resend.
void Core::sendDisconnectTo(const SockAddr& to, std::uint32_t serial, std::uint32_t nexusId) {
    if (!to.resolved()) return;
    auto h = MessageHeader{serial, nexusId, kDisconnect}.encode();
    auto t = Trailer{0, 0, 12, kDatagram, 0}.encode();
    Piece p[2] = {{h.data(), h.size()}, {t.data(), t.size()}};
    rt_->send(to, p, 2);
}

// Drops messages whose deadline has passed with all their destinations, then resends for each
// destination silent longer than kResendAfterMs: the current fragment once an ACCEPT gave a record
// id, else the ANNOUNCE again. The two locks are taken one after the other, never nested.
void Core::transferTick(std::uint64_t now) {
    {
        std::lock_guard lk(senderLock_);
        // outMsgs_ is ordered by deadline, so the loop stops at the first message still due; one
        // whose deadline equals now gets one more tick.
        while (!outMsgs_.empty() && outMsgs_.begin()->first < now) {
            auto m = outMsgs_.begin()->second;
            for (std::uint32_t id : m->destIds) dests_.erase(id);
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

// Only the first ACCEPT from the destination's own address counts: once rSerial is set, ACCEPTs
// answering repeated ANNOUNCEs are ignored. A zero serial is refused because zero marks a
// destination not yet accepted.
void Core::onAcceptFrame(const std::uint8_t* data, std::size_t len, const Trailer& t, const SockAddr& src) {
    if (len != kAcceptBodySize + kTrailerSize) return;
    AcceptBody b = AcceptBody::decode(data);
    std::lock_guard lk(senderLock_);
    auto it = dests_.find(t.id);
    if (it == dests_.end()) return;
    Dest& d = it->second;
    if (!(d.addr == src) || d.rSerial != 0 || b.serial == 0) return;
    d.rSerial = b.serial;
    d.rId = b.id;
    sendFragment(d);
}

// An ACK carries the receiver's next expected index. If cur is 1 of 3 fragments and an ACK says 2,
// fragment 2 is sent; a value equal to fragCount moves cur past the end and sendFragment then
// sends nothing. A COMPLETE ends this destination.
void Core::onAckOrComplete(const Trailer& t, const SockAddr& src) {
    std::lock_guard lk(senderLock_);
    auto it = dests_.find(t.id);
    if (it == dests_.end()) return;
    Dest& d = it->second;
    if (d.rSerial == 0 || t.serial != d.rSerial || !(d.addr == src)) return;
    if (t.type == kAck) {
        // Only an ACK that moves forward counts: a late or duplicated one would send a fragment twice.
        if (t.c <= d.cur || t.c > d.msg->fragCount) return;
        d.cur = t.c;
        d.lastSent = rt_->nowMs();
        sendFragment(d);
        return;
    }
    // RELEASE lets the receiver drop the record it keeps to answer a repeated last fragment; a
    // later COMPLETE finds no Dest here and is ignored.
    sendTrailerOnly(d.addr, Trailer{d.rSerial, d.rId, 0, kRelease, 0});
    // Taken before the erase, which destroys d and with it d.msg.
    auto m = d.msg;
    std::erase(m->destIds, d.id);
    dests_.erase(it);
    if (m->destIds.empty()) outMsgs_.erase(m->self);
}

// nexusLock_ is held throughout, so echoReqLock_ and senderLock_ are taken inside it. An echo
// request is registered before sending, with a wire ref and a counter id that travel in the
// ANNOUNCE and the set of connections whose replies it waits for; it is finished at once if the
// send fails.
int Core::sendTo(NetHandle target, const NetBuffer* bufs, std::uint32_t count, std::uint32_t userValue,
                 std::uint32_t flags, std::uint32_t timeoutMs, int* outSize) {
    if ((flags & NET_SEND_UNRELIABLE) && (flags & (NET_SEND_ECHO | NET_SEND_LARGE))) return NET_ERR_BAD_ARGUMENT;
    std::lock_guard lk(nexusLock_);
    int err;
    auto set = resolveTarget(target, err);
    if (err) return err;
    std::vector<DestSpec> dests;
    for (auto& n : set) dests.push_back(destOf(*n));
    if (flags & NET_SEND_UNRELIABLE) {
        std::vector<Piece> pieces;
        for (std::uint32_t i = 0; i < count; ++i) pieces.push_back({bufs[i].data, bufs[i].length});
        return sendUnreliable(dests, pieces.data(), pieces.size(), kData, outSize);
    }
    if (set.empty()) {
        if (outSize) *outSize = 0;
        // With no connection to wait for, an echo send reports completion right away.
        if (flags & NET_SEND_ECHO) queueSendDone(userValue, 0);
        return 0;
    }
    if (!(flags & NET_SEND_ECHO)) return sendReliable(dests, bufs, count, kData, flags, timeoutMs, 0, 0, outSize);
    std::uint32_t ref, id;
    {
        std::lock_guard lk2(echoReqLock_);
        auto r = std::make_unique<EchoRequest>();
        r->ref = ref = drawWireId(echoReqs_);
        r->id = id = ++echoIdCounter_;
        r->userValue = userValue;
        r->deadline = rt_->nowMs() + timeoutMs;
        for (auto& n : set) r->waiting.insert(n->handle);
        echoReqs_.emplace(ref, std::move(r));
    }
    int r = sendReliable(dests, bufs, count, kEchoRequest, flags, timeoutMs, id, ref, outSize);
    if (r != 0) {
        std::lock_guard lk2(echoReqLock_);
        finishEchoRequest(ref, 2);
    }
    return r;
}

// Sets state_ to 1, the value drain and onFragment require before passing received data on, so
// answers to the probe get through. Only the large and no-copy flags pass; probes carry no serial
// or nexus.
int Core::probe(const std::vector<SockAddr>& to, const NetBuffer* bufs, std::uint32_t count, std::uint32_t flags,
                int* outSize) {
    state_ = 1;
    std::vector<DestSpec> dests;
    for (auto& a : to) dests.push_back({a, 0, 0});
    return sendReliable(dests, bufs, count, kProbe, flags & (NET_SEND_LARGE | NET_SEND_NOCOPY), kProbeTimeoutMs, 0, 0,
                        outSize);
}

}  // namespace kvsock
