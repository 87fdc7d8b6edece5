#include "HandGameHost.h"

#include <dlfcn.h>

#include <QAbstractEventDispatcher>
#include <QTimer>
#include <QWidget>

#include "ModuleFile.h"
#include "ui/prompter.h"
#include "win/window.h"

namespace lintrel {

namespace {

const QString kTitle = QStringLiteral("Quorvel");

}  // namespace

HandGameHost::HandGameHost(QWidget* mainWindow, int freeDelayMs)
    : QObject(mainWindow), window_(mainWindow), freeDelayMs_(freeDelayMs) {
    mainWnd_ = WindowOfObject(mainWindow);
    if (!mainWnd_)
        mainWnd_ = RegisterWindow(mainWindow, [this](UINT msg, WPARAM, LPARAM) -> LRESULT {
            if (msg == WM_GAMECLOSED) gameClosed();
            return 0;
        });
    // aboutToBlock fires each time the loop is about to wait: frames go out while the launcher is
    // otherwise idle, and nothing spins while there is nothing to do.
    if (auto* d = QAbstractEventDispatcher::instance(thread()))
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &HandGameHost::callIdle);
}

HandGameHost::~HandGameHost() {
    // Libraries of closed games go with the host; a game still running keeps its library until the
    // process ends, as its window may still be open.
    UnregisterWindow(mainWnd_);
    for (void* lib : pending_) dlclose(lib);
}

void HandGameHost::start(const QString& path, const TGameLaunchInfo& info) {
    auto& boxes = qv::ui::prompter();
    if (lib_) {
        boxes.ask(window_, kTitle, QStringLiteral("正在游戏中请先退出当前游戏."), qv::ui::Buttons::Ok,
                  qv::ui::Icon::Information);
        return;
    }
    // Absolute path only: the loader must never search other directories for the game.
    lib_ = moduleFileLoadable(path) ? dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    auto init = lib_ ? reinterpret_cast<TInitGame>(dlsym(lib_, "InitGame")) : nullptr;
    if (!init) {
        if (lib_) dlclose(lib_);
        lib_ = nullptr;
        boxes.ask(window_, kTitle, QStringLiteral("无法启动游戏."), qv::ui::Buttons::Ok, qv::ui::Icon::Critical);
        return;
    }
    idle_ = reinterpret_cast<TIdle>(dlsym(lib_, "Idle"));
    info_ = info;
    info_.UserName[sizeof info_.UserName - 1] = '\0';
    info_.MainWnd = mainWnd_;
    init(&info_);
}

void HandGameHost::callIdle() {
    if (lib_ && idle_) idle_();
}

void HandGameHost::gameClosed() {
    // A notice without a loaded game (a second one from the same game) frees nothing twice.
    if (!lib_) return;
    void* lib = lib_;
    lib_ = nullptr;
    idle_ = nullptr;
    pending_.push_back(lib);
    // Freed from a timer on this thread: unloading runs the library's finalisers, which must not
    // run on a thread of their own beside the launcher's.
    QTimer::singleShot(freeDelayMs_, this, [this, lib] {
        std::erase(pending_, lib);
        dlclose(lib);
    });
}

}  // namespace lintrel
