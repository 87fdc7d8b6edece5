// Fuzz target for the datagram and message parsers: a server engine fed arbitrary datagrams from a
// few source addresses, with the clock moving and the timer ticking in between.
//
// Input: one byte of set-up, then records of [source (1 byte)][length (2 bytes, little-endian)][bytes].
// A source is one of four ports (bits 0-1) of one of four hosts (bits 2-3). The receive limits are
// small, so that full tables and budgets, and hosts taking room from each other, are within reach.
// A source byte with its high bit set first moves the clock 600 ms and runs a timer tick.
#include "core.h"

#include <cstddef>
#include <cstdint>

namespace {

class FuzzRuntime : public kvsock::Runtime {
public:
    std::uint64_t now = 1000000;
    std::uint64_t nowMs() override { return now; }
    void send(const kvsock::SockAddr&, const kvsock::Piece* p, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i) sent += p[i].len;
    }
    std::optional<std::uint32_t> resolve(const std::string&) override { return std::nullopt; }
    bool spawn(std::function<void()> fn) override {
        fn();
        return true;
    }
    void waitSpawned() override {}
    int open(const kvsock::StartOptions&) override { return 0; }
    int start(std::shared_ptr<kvsock::Core>) override { return 0; }
    void stop() override {}
    void closeSocket() override {}
    kvsock::SockAddr localAddress() override { return {0, 8581}; }
    std::uint32_t socketValue() override { return 3; }
    // Counting, so the numbers are easy for the fuzzer to hit: the first serial is 1, the first record id 3.
    std::uint32_t random32() override { return drawn++; }
    std::uint32_t drawn = 0;
    std::size_t sent = 0;
};

volatile std::uint32_t sink;

int callback(NetHandle, std::uint32_t code, void* param, std::uint32_t) {
    auto touch = [](const void* data, std::uint32_t len) {
        std::uint32_t s = 0;
        for (std::uint32_t i = 0; i < len; ++i) s += static_cast<const std::uint8_t*>(data)[i];
        sink = s;
    };
    if (code == NET_EV_RECEIVED) {
        auto* r = static_cast<NetReceived*>(param);
        touch(r->data, r->length);
    } else if (code == NET_EV_PROBE) {
        auto* r = static_cast<NetProbeInfo*>(param);
        touch(r->data, r->length);
    } else if (code == NET_EV_ECHO_REPLY) {
        auto* r = static_cast<NetEchoReply*>(param);
        touch(r->data, r->length);
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const bool small = [] {
        kvsock::Limits& lim = kvsock::limits();
        lim.maxMessage = 16000;
        lim.receiveBudget = 40000;
        lim.sourceBudget = 24000;
        lim.maxReassemblies = 12;
        lim.sourceRecords = 6;
        lim.maxPendingAccepted = 4;
        lim.sourcePendingAccepted = 2;
        return true;
    }();
    (void)small;
    static const std::uint32_t payloads[4] = {32, 100, 1448, 4000};
    kvsock::CoreConfig cfg;
    cfg.callback = callback;
    cfg.kind = (data[0] & 4) ? NET_KIND_CLIENT : NET_KIND_SERVER;
    cfg.maxPayload = payloads[data[0] & 3];
    auto rtOwned = std::make_unique<FuzzRuntime>();
    FuzzRuntime* rt = rtOwned.get();
    auto core = std::make_shared<kvsock::Core>(cfg, std::move(rtOwned));
    kvsock::StartOptions opt;
    opt.bufferSize = cfg.maxPayload + 16;
    if (core->start(opt, 2, 10000, true) != 0) return 0;
    std::size_t pos = 1;
    while (pos + 3 <= size) {
        std::uint8_t src = data[pos];
        std::size_t len = std::size_t(data[pos + 1]) | std::size_t(data[pos + 2]) << 8;
        pos += 3;
        len = std::min(len, size - pos);
        if (src & 0x80) {
            rt->now += 600;
            core->tick();
        }
        // Datagrams longer than the receive buffer never reach the parser (they are reported).
        if (len <= opt.bufferSize && len >= 16) {
            std::vector<std::uint8_t> dgram(data + pos, data + pos + len);  // exact size for ASan
            core->onDatagram(
                dgram.data(), dgram.size(),
                kvsock::SockAddr{std::uint32_t(1 + (src >> 2 & 3)) << 24 | 0x7Fu, std::uint16_t(40000 + (src & 3))});
        }
        pos += len;
    }
    rt->now += 20000;
    core->tick();
    core->beginClose();
    core->destroy();
    return 0;
}
