#pragma once
// Every live handle of the library: a value drawn at random, unique while live and not given again
// soon after it goes. Ids are looked up on every call, so a stale or forged value finds nothing; and
// since nexus handles travel on the wire, nobody can tell the next one from those it has seen.
#include "kvsock/kvsock.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kvsock {

struct Object {
    explicit Object(std::uint32_t k) : kind(k) {}
    virtual ~Object() = default;
    const std::uint32_t kind;
    NetHandle handle = 0;
};

// Whether a drawn value may name something: 0 is none, the top two are target sets.
constexpr bool usableId(std::uint32_t v) { return v != 0 && v < 0xFFFFFFFEu; }

// A wire id of one of an engine's tables (reassembly records, destinations, echo requests): drawn from
// `random` until it is usable and not live in `live`.
template <class Random, class Live>
std::uint32_t drawId(Random&& random, const Live& live) {
    for (;;) {
        const std::uint32_t v = random();
        if (usableId(v) && !live.count(v)) return v;
    }
}

class Registry {
public:
    static Registry& get();

    NetHandle add(const std::shared_ptr<Object>& obj);
    void remove(NetHandle h);
    std::shared_ptr<Object> find(NetHandle h);
    // Drops every handle (the library is going away); later look-ups find nothing.
    void clear();

    template <class T>
    std::shared_ptr<T> findAs(NetHandle h) {
        return std::dynamic_pointer_cast<T>(find(h));
    }

private:
    static constexpr std::size_t kResting = 4096;  // handles that went most recently, not drawn again yet

    std::mutex m_;
    std::unordered_map<NetHandle, std::shared_ptr<Object>> live_;
    std::vector<NetHandle> restingOrder_;  // a ring, oldest at restingNext_ once full
    std::size_t restingNext_ = 0;
    std::unordered_set<NetHandle> resting_;
};

}  // namespace kvsock
