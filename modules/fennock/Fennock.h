#pragma once
// The hand game's entry points and what its tests reach inside the library.
#include <functional>

#include "PubRecord.h"

extern "C" {
__attribute__((visibility("default"))) void InitGame(TGameLaunchInfo* info);
__attribute__((visibility("default"))) void Idle();
}

namespace qv::fennock {

class TMainForm;
// Posts WM_GAMECLOSED to the launcher unless this game already did.
void postGameClosed();
// The game window while it exists.
TMainForm* gameWindow();
// Runs between the window's creation and its showing; tests make creation fail here.
extern std::function<void(TMainForm&)> g_afterCreate;

}  // namespace qv::fennock
