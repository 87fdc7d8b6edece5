// The configuration, handle, target and flag rules of the exported interface.
#include "core.h"
#include "sim_fixture.h"
#include "win/lasterror.h"

using namespace kvtest;

namespace {
int noop(NetHandle, std::uint32_t, void*, std::uint32_t) { return 0; }
const GUID kUnknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
}  // namespace

TEST(Api, CreateInstanceAppliesOrRefusesTheConfiguration) {
    struct Row {
        const char* what;
        GUID mode;
        bool hasConfig;
        NetConfig cfg;
        int error;  // 0: created
        std::uint32_t maxPayload;
    };
    const Row rows[] = {
        {"no config", NET_MODE_SERVER, false, {}, 0, 1448},
        {"payload 0 means 1448", NET_MODE_CLIENT, true, {0, 0, 0}, 0, 1448},
        {"unknown mode", kUnknown, false, {}, NET_ERR_BAD_HANDLE, 0},
        {"payload 0xFFFF", NET_MODE_SERVER, true, {0xFFFF, 0, 0}, NET_ERR_BAD_ARGUMENT, 0},
        {"payload below 32", NET_MODE_SERVER, true, {31, 0, 0}, NET_ERR_BAD_ARGUMENT, 0},
        {"payload 32", NET_MODE_SERVER, true, {32, 0, 0}, 0, 32},
        {"fragment above a UDP datagram", NET_MODE_SERVER, true, {65492, 0, 0}, NET_ERR_BAD_ARGUMENT, 0},
        {"largest fragment", NET_MODE_SERVER, true, {65491, 0, 0}, 0, 65491},
        {"65 buffers in 1078", NET_MODE_SERVER, true, {0, 0, 65}, NET_ERR_BAD_ARGUMENT, 0},
        {"65 buffers in 1079", NET_MODE_SERVER_IOCP, true, {0, 0, 65}, 0, 1448},
        {"128 buffers in 1079", NET_MODE_SERVER_IOCP, true, {0, 0, 128}, 0, 1448},
        {"129 buffers in 1079", NET_MODE_SERVER_IOCP, true, {0, 0, 129}, NET_ERR_BAD_ARGUMENT, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SetLastError(0);
        NetHandle h = kv_NET_CreateInstance(r.mode, noop, 0, r.hasConfig ? &r.cfg : nullptr);
        if (r.error) {
            EXPECT_EQ(h, 0u);
            EXPECT_EQ(GetLastError(), DWORD(r.error));
            continue;
        }
        ASSERT_NE(h, 0u);
        auto inst = kvsock::Registry::get().findAs<kvsock::Instance>(h);
        EXPECT_EQ(inst->maxPayload, r.maxPayload);
        if (!r.hasConfig) {
            EXPECT_EQ(inst->useWindow, 0u);
            EXPECT_EQ(inst->recvBuffers, 0u);
        }
        EXPECT_EQ(kv_NET_Release(h), 10101);
    }
    SetLastError(0);
    EXPECT_EQ(kv_NET_CreateInstance(NET_MODE_SERVER, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(NET_ERR_BAD_ARGUMENT));
}

class ApiRules : public SimPair {};

TEST_F(ApiRules, UnstartedInstances) {
    std::vector<std::uint32_t> seen;
    client.onEvent = [&](const Event& e) {
        seen.push_back(e.code);
        return 0;
    };
    EXPECT_EQ(kv_NET_CloseSocket(client.inst), 10101);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{NET_EV_CLOSED}));  // before the call returned

    SetLastError(0);
    EXPECT_EQ(kv_NET_Connect(server.inst, "127.0.0.1", 8581, nullptr, 10000, 0), 0u);
    EXPECT_EQ(GetLastError(), DWORD(NET_ERR_NOT_STARTED));
    SetLastError(0);
    EXPECT_EQ(kv_NET_CreateGroup(server.inst, 0), 0u);
    EXPECT_EQ(GetLastError(), DWORD(NET_ERR_NOT_STARTED));
    NetAddress a{"127.0.0.1", 1};
    EXPECT_EQ(kv_NET_Probe(server.inst, nullptr, &a, 1, nullptr, 0, 0, nullptr), NET_ERR_NOT_STARTED);
    EXPECT_EQ(kv_NET_EnumGroup(server.inst, 0, nullptr), -1);
    EXPECT_EQ(GetLastError(), DWORD(NET_ERR_EXCEPTION));
    EXPECT_EQ(kv_NET_SendTo(server.inst, 0, nullptr, 0, 0, 0, 1000, nullptr), NET_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kv_NET_Disconnect(server.inst, 0), 0);
    RemoteInfo ri{};
    EXPECT_EQ(kv_NET_GetRemoteInfo(server.inst, &ri), 0);
    EXPECT_EQ(ri.socket, 0xFFFFFFFFu);
    EXPECT_STREQ(ri.ip, "");
    EXPECT_EQ(ri.port, 0u);

    EXPECT_EQ(kv_NET_Listen(client.inst, 0, 0, 10000), NET_ERR_BAD_HANDLE);
    EXPECT_EQ(kv_NET_Listen(server.inst, 8581, 0, 0), NET_ERR_BAD_ARGUMENT);  // idle time-out 0
    SetLastError(0);
    EXPECT_EQ(kv_NET_Connect(client.inst, "127.0.0.1", 8581, nullptr, 0, 0), 0u);  // connect time-out 0
    EXPECT_EQ(GetLastError(), DWORD(NET_ERR_BAD_ARGUMENT));

    NetHandle released = client.inst;
    EXPECT_EQ(kv_NET_Release(client.inst), 10101);
    client.inst = 0;
    EXPECT_EQ(kv_NET_CloseSocket(released), NET_ERR_BAD_HANDLE);
    EXPECT_EQ(kv_NET_CloseSocket(0), NET_ERR_BAD_HANDLE);
}

TEST_F(ApiRules, StartedInstancesTargetsAndFlags) {
    connect();
    EXPECT_EQ(kv_NET_Listen(server.inst, 8581, 0, 10000), 10056);
    std::uint8_t x = 1;
    NetBuffer b{1, &x};
    EXPECT_EQ(kv_NET_SendTo(client.inst, nexus, &b, 1, 0, 5, 1000, nullptr), NET_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kv_NET_SendTo(client.inst, nexus, &b, 1, 0, 6, 1000, nullptr), NET_ERR_BAD_ARGUMENT);
    // A nexus, a group or a junk value of the other instance is not a target here.
    EXPECT_EQ(kv_NET_SendTo(server.inst, nexus, &b, 1, 0, 0, 1000, nullptr), NET_ERR_BAD_ARGUMENT);
    NetHandle g = kv_NET_CreateGroup(client.inst, 9);
    ASSERT_NE(g, 0u);
    EXPECT_EQ(kv_NET_SendTo(server.inst, g, &b, 1, 0, 0, 1000, nullptr), NET_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kv_NET_SendTo(server.inst, 0x12345, &b, 1, 0, 0, 1000, nullptr), NET_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kv_NET_SendTo(g, 0, &b, 1, 0, 0, 1000, nullptr), NET_ERR_BAD_HANDLE);
    EXPECT_EQ(kv_NET_Disconnect(server.inst, nexus), NET_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kv_NET_EnumNexus(server.inst, g, 0, nullptr), -1);
    EXPECT_EQ(GetLastError(), DWORD(NET_ERR_BAD_ARGUMENT));
    EXPECT_EQ(kv_NET_EnumNexus(server.inst, nexus, 0, nullptr), -1);
    EXPECT_EQ(GetLastError(), DWORD(NET_ERR_BAD_HANDLE));
    EXPECT_EQ(kv_NET_Probe(g, nullptr, nullptr, 0, nullptr, 0, 0, nullptr), NET_ERR_WRONG_MODE);
    NetAddress bad{"no.such.name", 8581};
    EXPECT_EQ(kv_NET_Probe(client.inst, nullptr, &bad, 1, &b, 1, 0, nullptr), NET_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kv_NET_GetUserData(g), 9u);

    // After its end is reported, a nexus handle is refused everywhere.
    ASSERT_EQ(kv_NET_Disconnect(client.inst, 0), 0);
    net.runFor(400);
    ASSERT_EQ(client.count(NET_EV_DISCONNECTED), 1u);
    EXPECT_EQ(kv_NET_SendTo(client.inst, nexus, &b, 1, 0, 0, 1000, nullptr), NET_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kv_NET_SetUserData(nexus, 1), NET_ERR_BAD_HANDLE);
    RemoteInfo ri;
    EXPECT_EQ(kv_NET_GetRemoteInfo(nexus, &ri), NET_ERR_BAD_HANDLE);
}
