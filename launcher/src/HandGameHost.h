#pragma once
// The launcher's side of the hand game: the game is a library loaded here (not a pFormShow module),
// started with InitGame, given frames through Idle whenever the event loop is about to wait, and
// unloaded a while after it posts WM_GAMECLOSED to the launcher's main window.
#include <QObject>
#include <QString>

#include <vector>

#include "PubRecord.h"

class QWidget;

namespace lintrel {

class HandGameHost : public QObject {
    Q_OBJECT
public:
    // The game's libraries are freed this long after their WM_GAMECLOSED, so the game's last posted
    // and queued work has run out before its code goes.
    static constexpr int kFreeDelayMs = 5000;

    // Registers `mainWindow` as the window the game reports to. `mainWindow` outlives the host.
    explicit HandGameHost(QWidget* mainWindow, int freeDelayMs = kFreeDelayMs);
    ~HandGameHost() override;
    HandGameHost(const HandGameHost&) = delete;
    HandGameHost& operator=(const HandGameHost&) = delete;

    // Loads the library at the absolute `path` and calls its InitGame with a copy of `info` (its
    // MainWnd replaced by the registered main window). Refuses while a game is loaded; failures are
    // told to the user.
    void start(const QString& path, const TGameLaunchInfo& info);

    bool running() const { return lib_ != nullptr; }
    HWND mainWindowHandle() const { return mainWnd_; }
    // Closed games whose libraries still wait for their timer.
    int pendingFrees() const { return int(pending_.size()); }

private:
    void gameClosed();
    void callIdle();

    QWidget* window_;
    HWND mainWnd_ = nullptr;
    int freeDelayMs_;
    void* lib_ = nullptr;
    TIdle idle_ = nullptr;
    std::vector<void*> pending_;
    // One record for the whole run: the game keeps its address while it is loaded.
    TGameLaunchInfo info_{};
};

}  // namespace lintrel
