// A stand-in hand game for the launcher's tests: records what InitGame received and how often Idle
// ran, and posts WM_GAMECLOSED when told to. Built twice, once without Idle.
#include <cstring>

#include "PubRecord.h"
#include "win/window.h"

namespace {

TGameLaunchInfo* g_info = nullptr;
int g_inits = 0;
int g_idles = 0;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void InitGame(TGameLaunchInfo* info) {
    g_info = info;
    ++g_inits;
}

#ifndef FAKE_GAME_NO_IDLE
__attribute__((visibility("default"))) void Idle() { ++g_idles; }
#endif

__attribute__((visibility("default"))) int FakeGameInits() { return g_inits; }
__attribute__((visibility("default"))) int FakeGameIdles() { return g_idles; }
__attribute__((visibility("default"))) const char* FakeGameUserName() { return g_info ? g_info->UserName : ""; }
__attribute__((visibility("default"))) int FakeGameUserId() { return g_info ? g_info->UserID : -1; }
__attribute__((visibility("default"))) void* FakeGameConnection() { return g_info ? g_info->Connection : nullptr; }
// The game's window is gone: the notice the launcher waits for.
__attribute__((visibility("default"))) int FakeGameClose() {
    return g_info ? PostMessage(g_info->MainWnd, WM_GAMECLOSED, 0, 0) : 0;
}
}
