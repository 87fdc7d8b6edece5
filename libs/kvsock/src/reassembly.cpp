/*
 * Keeps the receiver's reassembly records and charges each one to its source host, so that hosts
 * share the limits on records and buffered bytes. Records are ordered by last progress
 * (table-wide, per host, and among those whose buffer counts) and by expiry, and hosts are ordered
 * by what they hold. add and allocate evict stalled records first, and otherwise one from the
 * largest holder. takeBuffer and then delivered release a finished message's bytes in two steps.
 */
#include "reassembly.h"

#include <algorithm>
#include <new>

namespace kvsock {

Reassembly* ReassemblyTable::find(std::uint32_t id) {
    auto it = records_.find(id);
    return it == records_.end() ? nullptr : it->second.get();
}

ReassemblyTable::Share* ReassemblyTable::shareOf(std::uint32_t host) {
    auto it = shares_.find(host);
    return it == shares_.end() ? nullptr : &it->second;
}

// Holding entries are keyed by the counts, so they come out before the change and go back in
// after, with zeros left out. Negative deltas wrap: 5 records plus uint64(-1) gives 4.
void ReassemblyTable::account(std::uint32_t host, std::int64_t records, std::int64_t bytes) {
    Share& s = shares_[host];
    byRecords_.erase({s.records, host});
    byBytes_.erase({s.bytes, host});
    s.records += std::uint64_t(records);  // modular: a count never goes below 0
    s.bytes += std::uint64_t(bytes);
    bytes_ += std::uint64_t(bytes);
    if (s.records) byRecords_.insert({s.records, host});
    if (s.bytes) byBytes_.insert({s.bytes, host});
    if (s.records == 0 && s.bytes == 0) shares_.erase(host);
}

void ReassemblyTable::index(Reassembly& r) {
    Share& s = *shareOf(keyOf(r.src));
    const Key progress{r.lastProgress_, r.id};
    s.byProgress.insert(progress);
    byProgress_.insert(progress);
    if (r.buf && r.counted_) {
        s.buffered.insert(progress);
        buffered_.insert(progress);
    }
    byExpiry_.insert({r.expiry_, r.id});
}

void ReassemblyTable::unindex(Reassembly& r) {
    const Key progress{r.lastProgress_, r.id};
    if (Share* s = shareOf(keyOf(r.src))) {
        s->byProgress.erase(progress);
        s->buffered.erase(progress);
    }
    byProgress_.erase(progress);
    buffered_.erase(progress);
    byExpiry_.erase({r.expiry_, r.id});
}

// order rises by progress time, so if one candidate is too recent, all later ones are too. With
// stallMs 2000 at now 10000, a record last progressed at 7500 is evicted and one at 8500 is not.
bool ReassemblyTable::evictStalled(const std::set<Key>& order, std::uint32_t keep, std::uint64_t now) {
    for (const Key& k : order) {
        if (k.second == keep) continue;
        if (now < k.first || now - k.first < limits().stallMs) return false;
        erase(k.second);  // `order` changes: nothing of it is used after this
        return true;
    }
    return false;
}

// With wanted 3, a largest host holding 5 loses its least recently progressed record, while one
// holding 3 keeps it and the caller gives up.
bool ReassemblyTable::evictFromLargest(const std::set<Holding>& holdings, std::uint64_t wanted,
                                       std::set<Key> Share::*ofHost) {
    if (holdings.empty() || holdings.rbegin()->first <= wanted) return false;
    const std::set<Key>& order = shareOf(holdings.rbegin()->second)->*ofHost;
    if (order.empty()) return false;  // what it holds is being delivered
    erase(order.begin()->second);
    return true;
}

// Over the source's own quota, only its own stalled records may go. Over the table cap, any
// stalled record may go, or else one from the host holding the most records.
Reassembly* ReassemblyTable::add(std::unique_ptr<Reassembly> r, std::uint64_t now) {
    const Limits& lim = limits();
    const std::uint32_t host = keyOf(r->src);
    while (Share* s = shareOf(host)) {
        if (s->records < lim.sourceRecords) break;
        if (!evictStalled(s->byProgress, 0, now)) return nullptr;
    }
    while (records_.size() >= lim.maxReassemblies) {
        const Share* s = shareOf(host);
        const std::uint64_t wanted = (s ? s->records : 0) + 1;
        if (!evictStalled(byProgress_, 0, now) && !evictFromLargest(byRecords_, wanted, &Share::byProgress))
            return nullptr;
    }
    r->lastProgress_ = now;
    r->expiry_ = std::min(r->deadline, now + lim.idleMs);
    Reassembly* out = r.get();
    records_.emplace(r->id, std::move(r));
    // account creates the share that index dereferences.
    account(host, 1, 0);
    index(*out);
    return out;
}

bool ReassemblyTable::allocate(Reassembly& r, std::uint64_t now) {
    const Limits& lim = limits();
    const std::uint64_t size = r.totalSize;
    const std::uint32_t host = keyOf(r.src);
    const bool counted = r.fragCount > 1;  // one fragment: delivered as it arrives, holding no room
    if (counted) {
        // A message larger than either budget can never fit, so it is refused before any eviction.
        // Keeping r.id stops the record from evicting itself.
        if (size > lim.sourceBudget || size > lim.receiveBudget) return false;
        while (shareOf(host)->bytes + size > lim.sourceBudget)  // its own share: the record's share exists
            if (!evictStalled(shareOf(host)->buffered, r.id, now)) return false;
        while (bytes_ + size > lim.receiveBudget)
            if (!evictStalled(buffered_, r.id, now) &&
                !evictFromLargest(byBytes_, shareOf(host)->bytes + size, &Share::buffered))
                return false;
    }
    std::unique_ptr<std::uint8_t[]> buf(new (std::nothrow) std::uint8_t[size]);
    if (!buf) return false;
    r.buf = std::move(buf);
    r.counted_ = counted;
    if (!counted) return true;
    const Key progress{r.lastProgress_, r.id};
    shareOf(host)->buffered.insert(progress);
    buffered_.insert(progress);
    account(host, 0, std::int64_t(size));
    return true;
}

void ReassemblyTable::progressed(Reassembly& r, std::uint64_t now) {
    if (now == r.lastProgress_) return;  // fragments close together: the orders stay as they are
    unindex(r);
    r.lastProgress_ = now;
    r.expiry_ = std::min(r.deadline, now + limits().idleMs);
    index(r);
}

// Leaving the buffered orders makes the record unevictable for bytes, while its bytes stay counted
// until delivered. This is why evictFromLargest may find a host with an empty order.
std::unique_ptr<std::uint8_t[]> ReassemblyTable::takeBuffer(Reassembly& r, std::uint32_t& counted) {
    counted = r.counted_ ? r.totalSize : 0;
    if (r.counted_) {
        const Key progress{r.lastProgress_, r.id};
        shareOf(keyOf(r.src))->buffered.erase(progress);
        buffered_.erase(progress);
        r.counted_ = false;
    }
    return std::move(r.buf);
}

void ReassemblyTable::delivered(const SockAddr& src, std::uint32_t counted) {
    if (counted) account(keyOf(src), 0, -std::int64_t(counted));
}

void ReassemblyTable::erase(std::uint32_t id) {
    auto it = records_.find(id);
    if (it == records_.end()) return;
    Reassembly& r = *it->second;
    unindex(r);
    const std::uint32_t host = keyOf(r.src);
    // After takeBuffer, counted_ is false, so those bytes leave only through delivered.
    const std::int64_t held = r.buf && r.counted_ ? std::int64_t(r.totalSize) : 0;
    records_.erase(it);
    // account comes after unindex, which looks up the share that account may remove.
    account(host, -1, -held);
}

// byExpiry_ is ordered by time, so the loop stops at the first record not yet due; a record
// expiring exactly at now stays.
void ReassemblyTable::expire(std::uint64_t now) {
    while (!byExpiry_.empty() && byExpiry_.begin()->first < now) erase(byExpiry_.begin()->second);
}

}  // namespace kvsock
