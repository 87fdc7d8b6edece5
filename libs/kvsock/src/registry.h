#pragma once
// Every live handle of the library: an id that is unique while live and not reused until the 32-bit
// counter comes round again. Ids are looked up on every call, so a stale or forged value finds nothing.
#include "kvsock/kvsock.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace kvsock {

struct Object {
    explicit Object(std::uint32_t k) : kind(k) {}
    virtual ~Object() = default;
    const std::uint32_t kind;
    NetHandle handle = 0;
};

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
    std::mutex m_;
    std::unordered_map<NetHandle, std::shared_ptr<Object>> live_;
    std::uint32_t next_ = 0;
};

// Per-table wire ids (reassembly records, destinations, echo requests): same rules, no global lock.
class IdCounter {
public:
    explicit IdCounter(std::uint32_t start) : next_(start) {}
    template <class Live>
    std::uint32_t next(const Live& live) {
        for (;;) {
            std::uint32_t v = ++next_;
            if (v != 0 && v < 0xFFFFFFFEu && !live.count(v)) return v;
        }
    }

private:
    std::uint32_t next_;
};

}  // namespace kvsock
