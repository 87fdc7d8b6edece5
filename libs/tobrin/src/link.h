#pragma once
// The game link: one kvSock server instance, the peer, and the accept and ready flags. kvSock's
// threads call onNetEvent; what concerns the game goes to the notify window as WM_GAMENOTIFY, sent so
// that the game handles it on its own thread while the kvSock thread waits.
#include "kvsock/kvsock.h"
#include "win/types.h"

#include <cstddef>
#include <cstdint>

namespace tobrin::link {

// The port the game listens on and joins; a setting of this library only (tests use free ports).
constexpr std::uint16_t kDefaultGamePort = 8581;
void setGamePort(std::uint16_t port);
std::uint16_t gamePort();

constexpr std::uint32_t kListenMaxAccepted = 1;
constexpr std::uint32_t kIdleTimeoutMs = 10000;
constexpr std::uint32_t kConnectTimeoutMs = 10000;
constexpr std::uint32_t kSendTimeoutMs = 2000;
constexpr std::uint32_t kGameDataTimeoutMs = 10000;
constexpr std::uint32_t kGameDataUserValue = 5;  // its NET_EV_SEND_DONE is the game-data answer

// The last step of setting up: a server instance listening on the game port (or, when that is taken,
// on one the system picks, which still lets this side join others). 0 or the failure.
int setUp(HWND notifyWindow);
// Releases the instance and forgets the peer, the flags and the window.
void release();

int onNetEvent(NetHandle instance, std::uint32_t code, void* param, std::uint32_t userData);
// Passes a complete packet of the peer (or, while nobody is the peer and joiners are welcome, of a
// joining player) to the notify window; anything else is dropped.
void dispatchPacket(NetHandle nexus, const void* data, std::size_t length);

bool ready();

// For tests.
NetHandle instance();
NetHandle peer();
void setPeerForTest(NetHandle nexus, HWND notifyWindow);

}  // namespace tobrin::link
