#include "reassembly.h"

#include <algorithm>
#include <new>

namespace kvsock {

Reassembly* ReassemblyTable::find(std::uint32_t id) {
    auto it = records_.find(id);
    return it == records_.end() ? nullptr : it->second.get();
}

ReassemblyTable::Share* ReassemblyTable::shareOf(const SockAddr& a) {
    auto it = shares_.find(keyOf(a));
    return it == shares_.end() ? nullptr : &it->second;
}

void ReassemblyTable::dropIfEmpty(const SockAddr& a) {
    auto it = shares_.find(keyOf(a));
    if (it != shares_.end() && it->second.records == 0 && it->second.bytes == 0) shares_.erase(it);
}

void ReassemblyTable::index(Reassembly& r) {
    Share& s = shares_[keyOf(r.src)];
    const Key progress{r.lastProgress_, r.id};
    s.byProgress.insert(progress);
    byProgress_.insert(progress);
    if (r.buf) {
        s.buffered.insert(progress);
        buffered_.insert(progress);
    }
    byExpiry_.insert({r.expiry_, r.id});
}

void ReassemblyTable::unindex(Reassembly& r) {
    const Key progress{r.lastProgress_, r.id};
    if (Share* s = shareOf(r.src)) {
        s->byProgress.erase(progress);
        s->buffered.erase(progress);
    }
    byProgress_.erase(progress);
    buffered_.erase(progress);
    byExpiry_.erase({r.expiry_, r.id});
}

bool ReassemblyTable::evictStalled(const std::set<Key>& order, std::uint32_t keep, std::uint64_t now) {
    for (const Key& k : order) {
        if (k.second == keep) continue;
        if (now < k.first || now - k.first < limits().stallMs) return false;
        erase(k.second);  // `order` changes: nothing of it is used after this
        return true;
    }
    return false;
}

Reassembly* ReassemblyTable::add(std::unique_ptr<Reassembly> r, std::uint64_t now) {
    const Limits& lim = limits();
    while (Share* s = shareOf(r->src)) {
        if (s->records < lim.sourceRecords) break;
        if (!evictStalled(s->byProgress, 0, now)) return nullptr;
    }
    while (records_.size() >= lim.maxReassemblies)
        if (!evictStalled(byProgress_, 0, now)) return nullptr;
    r->lastProgress_ = now;
    r->expiry_ = std::min(r->deadline, now + lim.idleMs);
    Reassembly* out = r.get();
    records_.emplace(r->id, std::move(r));
    ++shares_[keyOf(out->src)].records;
    index(*out);
    return out;
}

bool ReassemblyTable::allocate(Reassembly& r, std::uint64_t now) {
    const Limits& lim = limits();
    const std::uint64_t size = r.totalSize;
    if (size > lim.sourceBudget || size > lim.receiveBudget) return false;
    for (;;) {
        Share* s = shareOf(r.src);  // the record's own share: it exists while the record does
        if (s->bytes + size <= lim.sourceBudget) break;
        if (!evictStalled(s->buffered, r.id, now)) return false;
    }
    while (bytes_ + size > lim.receiveBudget)
        if (!evictStalled(buffered_, r.id, now)) return false;
    std::unique_ptr<std::uint8_t[]> buf(new (std::nothrow) std::uint8_t[size]);
    if (!buf) return false;
    r.buf = std::move(buf);
    Share* s = shareOf(r.src);
    const Key progress{r.lastProgress_, r.id};
    s->buffered.insert(progress);
    buffered_.insert(progress);
    s->bytes += size;
    bytes_ += size;
    return true;
}

void ReassemblyTable::progressed(Reassembly& r, std::uint64_t now) {
    if (now == r.lastProgress_) return;  // fragments close together: the orders stay as they are
    unindex(r);
    r.lastProgress_ = now;
    r.expiry_ = std::min(r.deadline, now + limits().idleMs);
    index(r);
}

std::unique_ptr<std::uint8_t[]> ReassemblyTable::takeBuffer(Reassembly& r) {
    const Key progress{r.lastProgress_, r.id};
    shareOf(r.src)->buffered.erase(progress);
    buffered_.erase(progress);
    return std::move(r.buf);
}

void ReassemblyTable::delivered(const SockAddr& src, std::uint32_t bytes) {
    if (Share* s = shareOf(src)) s->bytes -= bytes;
    bytes_ -= bytes;
    dropIfEmpty(src);
}

void ReassemblyTable::erase(std::uint32_t id) {
    auto it = records_.find(id);
    if (it == records_.end()) return;
    Reassembly& r = *it->second;
    unindex(r);
    Share* s = shareOf(r.src);
    --s->records;
    if (r.buf) {
        s->bytes -= r.totalSize;
        bytes_ -= r.totalSize;
    }
    const SockAddr src = r.src;
    records_.erase(it);
    dropIfEmpty(src);
}

void ReassemblyTable::expire(std::uint64_t now) {
    while (!byExpiry_.empty() && byExpiry_.begin()->first < now) erase(byExpiry_.begin()->second);
}

}  // namespace kvsock
