/*
 * Gives each test a SimNet seeded with 42 and two engine instances whose clocks read its virtual
 * time. connect makes the server listen on 8581, starts the client's connect and runs until the
 * server reports one joined peer. The helpers then pick frames out of net.sent by their trailer
 * type.
 */
#pragma once
#include "harness.h"
#include "sim.h"

#include <gtest/gtest.h>

namespace kvtest {

// Two instances in the simulated network: a server (mode 1078) on 8581 and a client.
class SimPair : public ::testing::Test {
protected:
    // Declared before the peers, so the network is built first and destroyed last, after the
    // peers' own teardown.
    kvsock::sim::SimNet net{42};
    Peer server;
    Peer client;
    NetHandle nexus = 0;  // the client's outgoing nexus

    void SetUp() override {
        server.clock = [this] { return net.now(); };
        client.clock = [this] { return net.now(); };
        ASSERT_NE(server.create(NET_MODE_SERVER), 0u);
        ASSERT_NE(client.create(NET_MODE_CLIENT), 0u);
    }

    void listen(std::uint32_t maxAccepted = 0, std::uint32_t idle = 10000) {
        ASSERT_EQ(kv_NET_Listen(server.inst, 8581, maxAccepted, idle), 0);
    }

    NetHandle startConnect(Peer& p, const char* host = "127.0.0.1", std::uint32_t timeout = 10000) {
        return kv_NET_Connect(p.inst, host, 8581, nullptr, timeout, 0);
    }

    void connect() {
        listen();
        nexus = startConnect(client);
        ASSERT_NE(nexus, 0u);
        // Uses runUntil's default limit of 60000 ms of virtual time.
        ASSERT_TRUE(net.runUntil([&] { return server.count(NET_EV_PEER_JOINED) == 1; }));
        net.runFor(10);  // the CONFIRM's COMPLETE and RELEASE
    }

    // The first PEER_JOINED nexus on the server, or 0 if none has arrived yet.
    NetHandle serverNexus() const {
        auto e = server.events();
        for (auto& ev : e)
            if (ev.code == NET_EV_PEER_JOINED) return ev.nexus;
        return 0;
    }

    std::vector<kvsock::sim::Datagram> frames(std::uint16_t type) const {
        std::vector<kvsock::sim::Datagram> out;
        for (auto& d : net.sent)
            if (d.type() == type) out.push_back(d);
        return out;
    }

    // Message kinds of the DATAGRAM frames sent so far, in order.
    std::vector<std::uint32_t> datagramKinds() const {
        // The kind is the 32-bit value that starts 20 bytes from the end, just before the 16-byte
        // trailer that type() reads.
        std::vector<std::uint32_t> out;
        for (auto& d : net.sent)
            if (d.type() == kvsock::wire::kDatagram)
                out.push_back(kvsock::wire::get32(d.bytes.data() + d.bytes.size() - 20));
        return out;
    }
};

}  // namespace kvtest
