#pragma once
// The receiver's reassembly records and what they may hold. Anyone on the network can announce
// messages, so no set of senders may keep the others' messages out:
// - every source host has its own share of the receive limits (records and buffer bytes), whatever
//   ports it sends from: ports cost a host nothing, so a share per port would let one host take all;
// - a message that arrives whole in one fragment holds no room: its buffer lives only while it is
//   delivered, so a connected peer's small messages always get through;
// - when the table or the buffer budget is full, a record that has made no progress for a few resend
//   periods gives way first (its sender has gone, or never meant to send); otherwise the host that
//   holds the most gives up its record with the least recent progress, as long as that host would
//   still hold more than the newcomer's: hosts share the room, and two that want the same never take
//   turns destroying each other's messages;
// - a record goes at the deadline its ANNOUNCE names, but never later than a while after its last
//   progress, whatever time-out was announced.
// Not locked: the engine holds its receiver-table lock around every call.
#include "runtime.h"

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

namespace kvsock {

struct Reassembly {
    std::uint32_t id = 0;
    std::uint32_t serial = 0;
    std::uint32_t destId = 0;
    std::uint64_t deadline = 0;  // arrival + the announced time-out
    std::uint32_t totalSize = 0;
    std::uint32_t fragSize = 0;
    std::uint32_t fragCount = 0;
    std::uint32_t headerSerial = 0;
    std::uint32_t headerNexus = 0;
    std::uint32_t echoId = 0;
    std::uint32_t echoRef = 0;
    std::uint32_t next = 0;
    SockAddr src;
    std::unique_ptr<std::uint8_t[]> buf;

private:
    friend class ReassemblyTable;
    std::uint64_t lastProgress_ = 0;  // creation, then every fragment stored
    std::uint64_t expiry_ = 0;        // the earlier of the deadline and lastProgress + the idle limit
    bool counted_ = false;            // its buffer counts against the budgets
};

class ReassemblyTable {
public:
    Reassembly* find(std::uint32_t id);
    bool count(std::uint32_t id) const { return records_.count(id) != 0; }  // for drawing ids
    std::size_t size() const { return records_.size(); }
    std::uint64_t bytes() const { return bytes_; }

    // Adds a record (its id and source set) made at `now`; null, with nothing added, when neither its
    // source's share nor the table has room even after others gave way.
    Reassembly* add(std::unique_ptr<Reassembly> r, std::uint64_t now);
    // Gives the record its buffer of totalSize bytes; false when the budgets leave no room even after
    // others gave way, or memory runs out.
    bool allocate(Reassembly& r, std::uint64_t now);
    // A fragment was stored.
    void progressed(Reassembly& r, std::uint64_t now);
    // The buffer of a complete record, for delivery; its bytes stay counted until delivered() is given
    // `counted`.
    std::unique_ptr<std::uint8_t[]> takeBuffer(Reassembly& r, std::uint32_t& counted);
    void delivered(const SockAddr& src, std::uint32_t counted);
    void erase(std::uint32_t id);
    // Drops every record past its expiry.
    void expire(std::uint64_t now);

private:
    using Key = std::pair<std::uint64_t, std::uint32_t>;      // (time, record id)
    using Holding = std::pair<std::uint64_t, std::uint32_t>;  // (records or bytes, source host)
    struct Share {
        std::uint64_t records = 0;
        std::uint64_t bytes = 0;
        std::set<Key> byProgress;  // its records, least recent progress first
        std::set<Key> buffered;    // the same, only those whose buffer counts
    };
    static std::uint32_t keyOf(const SockAddr& a) { return a.ip; }
    Share* shareOf(std::uint32_t host);
    // Changes a host's counts (and the table's bytes); its share goes once it holds nothing.
    void account(std::uint32_t host, std::int64_t records, std::int64_t bytes);
    void index(Reassembly& r);
    void unindex(Reassembly& r);
    // Erases the record of `order` with the least recent progress other than `keep`, if that progress
    // is old enough; false when there is none.
    bool evictStalled(const std::set<Key>& order, std::uint32_t keep, std::uint64_t now);
    // Erases the least recently progressed record of the host that holds the most by `holdings`, if it
    // holds more than `wanted` (what the newcomer's host would hold); false when it does not. `ofHost`
    // gives a host's records in progress order.
    bool evictFromLargest(const std::set<Holding>& holdings, std::uint64_t wanted, std::set<Key> Share::*ofHost);

    std::unordered_map<std::uint32_t, std::unique_ptr<Reassembly>> records_;
    std::unordered_map<std::uint32_t, Share> shares_;  // by source host
    std::set<Holding> byRecords_;                      // hosts by the records they hold
    std::set<Holding> byBytes_;                        // hosts by the bytes they hold
    std::set<Key> byProgress_;
    std::set<Key> buffered_;
    std::set<Key> byExpiry_;
    std::uint64_t bytes_ = 0;
};

}  // namespace kvsock
