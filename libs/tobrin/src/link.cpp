/*
 * Keeps the game link in one process-wide State. setUp creates a kvSock server instance and
 * listens. onNetEvent takes every kvSock event and turns those of the current instance into
 * WM_GAMENOTIFY messages for the notify window, while the exported functions encode packets and
 * send them to the peer. ConnectGame sets the peer for an outgoing link, onJoined sets it for a
 * joiner, and dropPeer and release clear it, all under peerChange. release records the old
 * instance in closing, and the next setUp waits up to kCloseWait for its NET_EV_CLOSED.
 */
#include "link.h"

#include "packets.h"
#include "tobrin/tobrin.h"
#include "win/lasterror.h"
#include "win/window.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tobrin::link {
namespace {

struct State {
    // 0 while no instance exists; onNetEvent ignores events whose handle differs from this one.
    std::atomic<NetHandle> instance{0};
    std::atomic<NetHandle> peer{0};
    // Set by SetAccept; nonzero lets a joiner become the peer while there is none.
    std::atomic<int> accept{0};
    std::atomic<int> ready{0};
    std::atomic<HWND> notifyWindow{nullptr};
    // Held while the peer changes, so that ConnectGame's new connection is the peer before any event
    // of it is looked at, and two joiners cannot both become the peer.
    std::mutex peerChange;
    // A released instance whose socket kvSock closes on its own thread shortly after; a new set-up
    // waits for that (NET_EV_CLOSED), so it gets the game port back.
    std::mutex closeMutex;
    std::condition_variable closed;
    // The handle whose NET_EV_CLOSED setUp waits for, or 0 when nothing is pending.
    NetHandle closing = 0;
};

constexpr auto kCloseWait = std::chrono::seconds(2);

State& state() {
    static State s;
    return s;
}

std::atomic<std::uint16_t> port{kDefaultGamePort};

// SendMessage waits for the window procedure, and its result becomes the kvSock event's return
// value.
int notify(int code, LPARAM lParam = 0) {
    return int(SendMessage(state().notifyWindow.load(), WM_GAMENOTIFY, WPARAM(code), lParam));
}

// kvSock passes the connection handle as the param value itself, not as a pointer to it.
NetHandle nexusOf(void* param) { return NetHandle(reinterpret_cast<std::uintptr_t>(param)); }

// Clears the peer if it is `nexus`; true when it was.
bool dropPeer(NetHandle nexus) {
    std::lock_guard lk(state().peerChange);
    NetHandle expected = nexus;
    // The exchange clears only if the peer is still `nexus`, so a late event of an abandoned
    // connection leaves a newer peer alone; 0 never counts as the peer.
    return nexus != 0 && state().peer.compare_exchange_strong(expected, 0);
}

bool isPeer(NetHandle nexus) {
    std::lock_guard lk(state().peerChange);
    return nexus != 0 && state().peer.load() == nexus;
}

int onJoined(NetHandle instance, NetHandle nexus) {
    bool taken = false;
    {
        std::lock_guard lk(state().peerChange);
        NetHandle none = 0;
        // The exchange from 0 makes the first joiner the peer, and every later joiner finds the
        // peer taken.
        taken = state().accept.load() != 0 && state().peer.compare_exchange_strong(none, nexus);
    }
    if (taken) return notify(GN_ACCEPTED);
    // Not welcome (nobody hosts, or another player got here first): sent away without a word to
    // the game.
    kv_NET_Disconnect(instance, nexus);
    return 0;
}

int send(const packet::Bytes& bytes, std::uint32_t userValue, std::uint32_t flags, std::uint32_t timeoutMs) {
    const NetBuffer buffer{std::uint32_t(bytes.size()), bytes.data()};
    // Goes to whatever peer holds at this moment; userValue comes back in NET_EV_SEND_DONE.
    return kv_NET_SendTo(state().instance.load(), state().peer.load(), &buffer, 1, userValue, flags, timeoutMs,
                         nullptr);
}

int sendPlain(const packet::Bytes& bytes) { return send(bytes, 0, 0, kSendTimeoutMs); }

}  // namespace

void setGamePort(std::uint16_t p) { port = p; }
std::uint16_t gamePort() { return port; }

int setUp(HWND notifyWindow) {
    State& s = state();
    {
        std::unique_lock lk(s.closeMutex);
        // Waits at most kCloseWait; closing is reset even after a timeout, so a late close of that
        // instance then matches nothing.
        s.closed.wait_for(lk, kCloseWait, [&] { return s.closing == 0; });
        s.closing = 0;
    }
    s.notifyWindow = notifyWindow;
    const NetHandle instance = kv_NET_CreateInstance(NET_MODE_SERVER, onNetEvent, 0, nullptr);
    // The system's last error is the failure code.
    if (!instance) return int(GetLastError());
    // Until this store, onNetEvent treats the new instance's events as foreign.
    s.instance = instance;
    if (kv_NET_Listen(instance, port, kListenMaxAccepted, kIdleTimeoutMs) != 0)
        return kv_NET_Listen(instance, 0, kListenMaxAccepted, kIdleTimeoutMs);
    return 0;
}

void release() {
    State& s = state();
    // Events of the old instance that are still on their way find a state that is not theirs.
    const NetHandle instance = s.instance.exchange(0);
    s.notifyWindow = nullptr;
    if (instance) {
        {
            std::lock_guard lk(s.closeMutex);
            // Recorded before kv_NET_Release so that a NET_EV_CLOSED arriving during the release
            // is matched.
            s.closing = instance;
        }
        kv_NET_Release(instance);
    }
    // Under the lock, so the reset never lands in the middle of ConnectGame or onJoined.
    std::lock_guard lk(s.peerChange);
    s.peer = 0;
    s.accept = 0;
    s.ready = 0;
}

int onNetEvent(NetHandle instance, std::uint32_t code, void* param, std::uint32_t) {
    State& s = state();
    // Checked before the instance filter, because it arrives for an instance that release has
    // already cleared.
    if (code == NET_EV_CLOSED) {
        std::lock_guard lk(s.closeMutex);
        if (instance == s.closing) {
            s.closing = 0;
            s.closed.notify_all();
        }
        return 0;
    }
    if (instance == 0 || instance != s.instance.load()) return code == NET_EV_ACCEPT_QUERY ? 1 : 0;
    switch (code) {
    // Answers 1 whenever a peer is set, the same answer a foreign instance gets.
    case NET_EV_ACCEPT_QUERY: return s.peer.load() != 0 ? 1 : 0;
    case NET_EV_PEER_JOINED: return onJoined(instance, nexusOf(param));
    // Only the peer's own disconnect reaches the game.
    case NET_EV_DISCONNECTED: return dropPeer(nexusOf(param)) ? notify(GN_PEER_GONE) : 0;
    case NET_EV_RECEIVED: {
        const auto* r = static_cast<const NetReceived*>(param);
        if (r) dispatchPacket(r->nexus, r->data, r->length);
        return 0;
    }
    case NET_EV_CONNECTED: {
        const NetHandle nexus = nexusOf(param);
        // When ConnectGame has since been called again, this older connection is no longer the
        // peer and is dropped here.
        if (isPeer(nexus)) return notify(GN_CONNECTED);
        // An attempt the game has given up (it connected elsewhere since): nobody plays over it.
        kv_NET_Disconnect(instance, nexus);
        return 0;
    }
    case NET_EV_SEND_DONE: {
        const auto* d = static_cast<const NetSendDone*>(param);
        // Only an error-free send done of game data reaches the game; the event returns 0 either
        // way.
        if (d && d->userValue == kGameDataUserValue && d->reason == 0) notify(GN_GAME_DATA_SENT);
        return 0;
    }
    case NET_EV_HOST_NOT_FOUND: return dropPeer(nexusOf(param)) ? notify(GN_BAD_ADDRESS) : 0;
    case NET_EV_CONNECT_FAILED: return dropPeer(nexusOf(param)) ? notify(GN_CONNECT_FAILED) : 0;
    default: return 0;
    }
}

void dispatchPacket(NetHandle nexus, const void* data, std::size_t length) {
    State& s = state();
    const NetHandle peer = s.peer.load();
    const bool fromPeer = nexus != 0 && nexus == peer;
    // With no peer and joiners welcome, packets of any connection pass, whatever its nexus.
    const bool fromJoiner = peer == 0 && s.accept.load() != 0;
    if (!fromPeer && !fromJoiner) return;
    // An lParam may be an address inside data, which the window reads while SendMessage waits.
    if (auto notice = packet::decode(static_cast<const std::uint8_t*>(data), length))
        notify(notice->code, notice->lParam);
}

bool ready() { return state().ready.load() != 0; }

NetHandle instance() { return state().instance.load(); }
NetHandle peer() { return state().peer.load(); }

void setPeerForTest(NetHandle nexus, HWND notifyWindow) {
    state().peer = nexus;
    state().notifyWindow = notifyWindow;
}

}  // namespace tobrin::link

using namespace tobrin;

TOBRIN_API int ConnectGame(const char* host) {
    link::State& s = link::state();
    // The lock is held across the connect, so NET_EV_CONNECTED or a failure of the new nexus,
    // which take this lock in isPeer and dropPeer, already finds it as the peer.
    std::lock_guard lk(s.peerChange);
    const NetHandle nexus =
        kv_NET_Connect(s.instance.load(), host, link::gamePort(), nullptr, link::kConnectTimeoutMs, 0);
    s.peer = nexus;
    // A failed connect leaves the peer at 0.
    return nexus ? 0 : int(GetLastError());
}

TOBRIN_API int SetAccept(int flag) {
    link::state().accept = flag;
    return flag;
}

TOBRIN_API void SetReady(int ready) {
    link::state().ready = ready;
    // A zero value is stored but not sent.
    if (ready != 0) link::sendPlain(packet::encodeReady(ready));
}

TOBRIN_API int SendLost() { return link::sendPlain(packet::encodeLost()); }

TOBRIN_API int SendRemote(BoardCard* board[kBoardSlots], int score) {
    return link::sendPlain(packet::encodeBoard(packet::boardKinds(board), score));
}

TOBRIN_API int SendTalk(const char* text) { return link::sendPlain(packet::encodeTalk(text)); }

TOBRIN_API int SendGameData(const char* grades, int intervalMs, int repeat) {
    // kGameDataUserValue lets its NET_EV_SEND_DONE become GN_GAME_DATA_SENT.
    return link::send(packet::encodeGameData(grades, intervalMs, repeat), link::kGameDataUserValue,
                      NET_SEND_ECHO | NET_SEND_LARGE, link::kGameDataTimeoutMs);
}

// The peer is not cleared here; each NET_EV_DISCONNECTED clears it through dropPeer.
TOBRIN_API int Disconnect() { return kv_NET_Disconnect(link::state().instance.load(), NET_TARGET_ALL); }
