#pragma once
// A recording callback for tests: each Peer is one instance; events are copied out of the library's
// buffers while the callback runs.
#include "kvsock/kvsock.h"

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kvtest {

struct Event {
    std::uint32_t code = 0;
    NetHandle nexus = 0;
    std::vector<std::uint8_t> data;
    NetHandle echo = 0;
    std::uint32_t userValue = 0;
    std::uint32_t reason = 0;
    std::string ip;
    std::uint32_t port = 0;
    std::uint64_t at = 0;  // the peer's clock when it arrived
};

class Peer {
public:
    Peer();
    ~Peer();
    Peer(const Peer&) = delete;

    NetHandle create(const GUID& mode, const NetConfig* cfg = nullptr);

    NetHandle inst = 0;
    std::function<std::uint64_t()> clock;      // optional time stamp source
    std::function<int(const Event&)> onEvent;  // optional answer (code 1) and side effects
    std::vector<Event> events() const;
    std::vector<std::uint32_t> codes() const;
    std::size_t count(std::uint32_t code) const;
    // A copy: the library's threads may still be adding events, which moves the stored ones.
    std::optional<Event> first(std::uint32_t code) const;
    bool waitFor(const std::function<bool()>& pred, int ms = 5000);  // real threads only

    static int callback(NetHandle instance, std::uint32_t code, void* param, std::uint32_t userData);

private:
    // Shared with callbacks still running on the library's threads when the Peer goes.
    struct State {
        std::mutex m;
        std::condition_variable cv;
        std::vector<Event> events;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::uint32_t index_;
    std::mutex& m_ = state_->m;
    std::vector<Event>& events_ = state_->events;
};

inline NetBuffer buf(const std::vector<std::uint8_t>& v) { return NetBuffer{std::uint32_t(v.size()), v.data()}; }
inline std::vector<std::uint8_t> bytes(std::size_t n, std::uint32_t seed = 0) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
    return v;
}

}  // namespace kvtest
