// The shared library in a child process: instances with a connection are released and the library is
// unloaded at once, or the process exits at once, while their threads are still shutting down. Both
// must end cleanly.
#include "kvsock/kvsock.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::string libraryPath() {
    if (const char* dir = std::getenv("QV_BIN_DIR")) return std::string(dir) + "/libkvsock.so";
    char exe[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path(exe, n > 0 ? std::size_t(n) : 0);
    return path.substr(0, path.rfind('/')) + "/../bin/libkvsock.so";
}

std::atomic<int> connected{0};
std::atomic<int> joined{0};

int onEvent(NetHandle, std::uint32_t code, void*, std::uint32_t) {
    if (code == NET_EV_CONNECTED)
        ++connected;
    else if (code == NET_EV_PEER_JOINED)
        ++joined;
    return 0;
}

template <class F>
F entry(void* lib, const char* name) {
    void* p = dlsym(lib, name);
    if (!p) _exit(3);
    return reinterpret_cast<F>(p);
}

void require(bool ok, int code) {
    if (!ok) _exit(code);
}

bool eventually(const std::atomic<int>& v, int want) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (v.load() < want)
        if (std::chrono::steady_clock::now() > end)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// One server (pool mode or not) and one client connected to it, both released at once.
void connectAndRelease(void* lib, const GUID& serverMode) {
    auto create = entry<decltype(&kv_NET_CreateInstance)>(lib, "kv_NET_CreateInstance");
    auto listen = entry<decltype(&kv_NET_Listen)>(lib, "kv_NET_Listen");
    auto info = entry<decltype(&kv_NET_GetRemoteInfo)>(lib, "kv_NET_GetRemoteInfo");
    auto connect = entry<decltype(&kv_NET_Connect)>(lib, "kv_NET_Connect");
    auto release = entry<decltype(&kv_NET_Release)>(lib, "kv_NET_Release");
    int c0 = connected, j0 = joined;
    NetHandle server = create(serverMode, &onEvent, 0, nullptr);
    NetHandle client = create(NET_MODE_CLIENT, &onEvent, 1, nullptr);
    require(server && client, 4);
    require(listen(server, 0, 0, 10000) == 0, 5);
    RemoteInfo ri{};
    require(info(server, &ri) == 0 && ri.port != 0, 6);
    require(connect(client, "127.0.0.1", ri.port, nullptr, 10000, 0) != 0, 7);
    require(eventually(connected, c0 + 1) && eventually(joined, j0 + 1), 8);
    require(release(client) == 0 && release(server) == 0, 9);
}

void unloadWhileShuttingDown(const std::string& path) {
    for (int round = 0; round < 4; ++round) {
        void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        require(lib != nullptr, 2);
        connectAndRelease(lib, round % 2 ? NET_MODE_SERVER_IOCP : NET_MODE_SERVER);
        require(dlclose(lib) == 0, 10);
        require(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD) == nullptr, 11);  // really unloaded
    }
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    require(lib != nullptr, 2);
    connectAndRelease(lib, NET_MODE_SERVER);
    std::exit(0);  // at once: static destruction meets the threads still shutting down
}

}  // namespace

TEST(Unload, ReleasedInstancesEndCleanlyOnUnloadAndOnExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string path = libraryPath();
    ASSERT_EQ(access(path.c_str(), R_OK), 0) << path;
    EXPECT_EXIT(unloadWhileShuttingDown(path), ::testing::ExitedWithCode(0), "");
}
