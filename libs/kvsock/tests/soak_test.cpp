// Many messages from 1 byte to 64 KiB over a bad link: 20% loss, 5% duplication, reordering. Every
// message must arrive exactly once and intact. KVSOCK_SOAK_MESSAGES sets the count (1000 by default;
// the long run uses 10000).
#include "sim_fixture.h"

#include <cstdlib>
#include <map>

using namespace kvtest;

class Soak : public SimPair {};

TEST_F(Soak, EveryMessageExactlyOnceAndIntactOverALossyLink) {
    const char* env = std::getenv("KVSOCK_SOAK_MESSAGES");
    const int total = env ? std::atoi(env) : 1000;
    connect();
    net.keepLog = false;
    net.faults.loss = 0.20;
    net.faults.duplicate = 0.05;
    net.faults.reorder = 0.05;
    net.faults.minDelay = 1;
    net.faults.maxDelay = 4;

    std::map<std::vector<std::uint8_t>, int> expected;
    std::size_t delivered = 0, wrong = 0;
    server.onEvent = [&](const Event& e) {
        if (e.code == NET_EV_RECEIVED) {
            auto it = expected.find(e.data);
            if (it == expected.end() || it->second == 0)
                ++wrong;
            else
                --it->second;
            ++delivered;
        }
        return 0;
    };
    std::mt19937 rng(7);
    int sent = 0;
    const int window = 64;
    while (sent < total || delivered < std::size_t(total)) {
        while (sent < total && sent - int(delivered) < window) {
            std::size_t len = 1 + rng() % 65536;
            if (sent % 10 == 0) len = 1 + rng() % 64;  // plenty of small ones too
            auto payload = bytes(len, std::uint32_t(sent));
            ++expected[payload];
            NetBuffer b = buf(payload);
            ASSERT_EQ(kv_NET_SendTo(client.inst, nexus, &b, 1, 0, NET_SEND_LARGE, 300000, nullptr), 0);
            ++sent;
        }
        ASSERT_TRUE(net.runUntil(
            [&] { return sent < total ? sent - int(delivered) < window : delivered == std::size_t(total); }, 600000))
            << "stalled at " << delivered << " of " << total;
    }
    net.runFor(2000);
    EXPECT_EQ(delivered, std::size_t(total));
    EXPECT_EQ(wrong, 0u);
    for (auto& [p, n] : expected) ASSERT_EQ(n, 0);
    EXPECT_EQ(client.count(NET_EV_DISCONNECTED), 0u);
    // Nothing is left behind: completed messages are gone at once, and records whose RELEASE was lost
    // (or made by a duplicated ANNOUNCE) go at their deadline.
    net.faults = {};
    net.runFor(310000);
    auto core = kvsock::Registry::get().findAs<kvsock::Instance>(client.inst)->core;
    EXPECT_EQ(core->stats().outgoingMessages, 0u);
    auto score = kvsock::Registry::get().findAs<kvsock::Instance>(server.inst)->core;
    EXPECT_EQ(score->stats().reassemblyBytes, 0u);
}
