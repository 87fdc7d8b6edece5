// Fuzz target for the packet dispatcher: arbitrary received messages from the peer, from another
// connection and from a joiner, handed to a game window that reads what each notification promises
// (the text to its NUL, the two int32 after it, the 90 kinds and the score). Every message lies in a
// buffer of its exact size, so a read past what the dispatcher checked is caught.
//
// Input: one byte of set-up (bit 0: the accept flag, bits 1-2: sender is the peer, another
// connection or nobody is the peer), then the message.
#include "link.h"
#include "tobrin/tobrin.h"
#include "win/window.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// kvSock's exports as the link uses them, without a network.
extern "C" {
NetHandle kv_NET_CreateInstance(GUID, NetCallback, uint32_t, const NetConfig*) { return 1; }
int kv_NET_Release(NetHandle) { return 0; }
int kv_NET_Listen(NetHandle, uint32_t, uint32_t, uint32_t) { return 0; }
NetHandle kv_NET_Connect(NetHandle, const char*, uint32_t, uint16_t*, uint32_t, uint32_t) { return 0; }
int kv_NET_Disconnect(NetHandle, NetHandle) { return 0; }
int kv_NET_SendTo(NetHandle, NetHandle, const NetBuffer*, uint32_t, uint32_t, uint32_t, uint32_t, int*) { return 0; }
}

namespace {

volatile std::int64_t sink;

LRESULT readAsTheGameDoes(UINT msg, WPARAM code, LPARAM lp) {
    if (msg != WM_GAMENOTIFY) return 0;
    const auto* p = reinterpret_cast<const char*>(lp);
    std::int64_t s = 0;
    auto int32At = [](const char* q) {
        std::int32_t v;
        std::memcpy(&v, q, sizeof v);
        return v;
    };
    switch (code) {
    case GN_PEER_READY: s = lp; break;
    case GN_PEER_BOARD:
        for (int i = 0; i <= 90; ++i) s += int32At(p + 4 * i);
        break;
    case GN_PEER_TALK: s = std::int64_t(std::strlen(p)); break;
    case GN_GAME_DATA: {
        const std::size_t n = std::strlen(p);
        s = std::int64_t(int32At(p + n + 1)) + int32At(p + n + 5);
        break;
    }
    default: break;
    }
    sink = s;
    return 0;
}

HWND gameWindow() {
    static QObject* form = new QObject;
    static HWND h = [] {
        HWND w = RegisterWindow(form, readAsTheGameDoes);
        tobrin::link::setUp(w);
        return w;
    }();
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HWND window = gameWindow();
    if (size < 1) return 0;
    constexpr NetHandle kPeer = 0x101, kOther = 0x202;
    const std::uint8_t setup = data[0];
    SetAccept(setup & 1);
    const int who = (setup >> 1) & 3;
    tobrin::link::setPeerForTest(who == 2 ? 0 : kPeer, window);
    const NetHandle from = who == 1 ? kOther : kPeer;

    const std::size_t length = size - 1;
    auto message = std::make_unique<std::uint8_t[]>(length ? length : 1);
    if (length) std::memcpy(message.get(), data + 1, length);
    if (setup & 8) {
        NetReceived r{from, message.get(), std::uint32_t(length), 0};
        tobrin::link::onNetEvent(tobrin::link::instance(), NET_EV_RECEIVED, &r, 0);
    } else {
        tobrin::link::dispatchPacket(from, message.get(), length);
    }
    return 0;
}
