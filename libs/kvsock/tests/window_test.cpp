// Window delivery: callbacks run on the thread that started the instance, through its event loop,
// and count as 0 when that thread does not answer within 2000 ms.
#include "harness.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace kvtest;

namespace {
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "kvsock_tests";
    static char* argv[] = {name, nullptr};
    static auto* a = new QCoreApplication(argc, argv);
    return *a;
}
}  // namespace

TEST(WindowDelivery, CallbacksRunOnTheStartingThreadOrTimeOut) {
    app();
    Peer server, client;
    NetConfig cfg{0, 1, 0};
    ASSERT_NE(server.create(NET_MODE_SERVER, &cfg), 0u);
    ASSERT_EQ(kv_NET_Listen(server.inst, 0, 0, 10000), 0);
    std::atomic<int> onMain{0}, elsewhere{0};
    QThread* mainThread = QThread::currentThread();
    server.onEvent = [&](const Event&) {
        (QThread::currentThread() == mainThread ? onMain : elsewhere)++;
        return 0;
    };
    RemoteInfo ri{};
    kv_NET_GetRemoteInfo(server.inst, &ri);
    ASSERT_NE(client.create(NET_MODE_CLIENT), 0u);
    NetHandle n = kv_NET_Connect(client.inst, "127.0.0.1", ri.port, nullptr, 10000, 0);
    ASSERT_NE(n, 0u);
    for (int i = 0; i < 5000 && server.count(NET_EV_PEER_JOINED) == 0; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(server.count(NET_EV_PEER_JOINED), 1u);
    EXPECT_GE(onMain.load(), 2);  // the accept query and the join
    EXPECT_EQ(elsewhere.load(), 0);

    // Now the main thread stops dispatching: a message's callback times out and is not run later.
    std::uint8_t x = 1;
    NetBuffer b{1, &x};
    ASSERT_EQ(kv_NET_SendTo(client.inst, n, &b, 1, 0, 0, 5000, nullptr), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2600));
    QCoreApplication::processEvents();
    EXPECT_EQ(server.count(NET_EV_RECEIVED), 0u);
    ASSERT_TRUE(client.waitFor([&] { return client.count(NET_EV_CONNECTED) == 1; }));
    kv_NET_Release(server.inst);
    server.inst = 0;
    for (int i = 0; i < 2000 && server.count(NET_EV_CLOSED) == 0; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
