#pragma once
// What the engine's files share beyond core.h: the records of the sender table and of the echo
// requests, the time-outs, and the conversions of addresses and handles for callbacks. The engine
// is split by concern: core.cpp (start, events, timer and shutdown), send.cpp (the sender table and
// the send exports), receive.cpp (reassembly and the dispatch of what arrives), connections.cpp
// (nexus tables, handshake, keepalive) and echoes_groups.cpp.
#include "core.h"

#include <arpa/inet.h>

#include <array>
#include <cstring>

namespace kvsock {

constexpr std::uint64_t kResendAfterMs = 500;
constexpr std::uint32_t kProbeTimeoutMs = 18000;
constexpr std::uint32_t kAutoReplyTimeoutMs = 18000;
constexpr int ERROR_NOT_ENOUGH_MEMORY_CODE = 8;

inline void dotted(std::uint32_t ip, char out[16]) {
    std::memset(out, 0, 16);
    in_addr a{};
    a.s_addr = ip;
    inet_ntop(AF_INET, &a, out, 16);
}

inline NetAddress netAddress(const SockAddr& s) {
    NetAddress a{};
    dotted(s.ip, a.ip);
    a.port = s.port;
    return a;
}

inline void* handleParam(NetHandle h) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(h)); }

struct Core::OutMsg {
    std::uint64_t deadline = 0;
    std::uint32_t timeout = 0;
    std::uint32_t echoId = 0;
    std::uint32_t echoRef = 0;
    std::uint32_t totalSize = 0;
    std::uint32_t fragSize = 0;
    std::uint32_t fragCount = 0;
    std::vector<std::uint8_t> copy;
    std::array<std::uint8_t, wire::kHeaderSize> header{};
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

}  // namespace kvsock
