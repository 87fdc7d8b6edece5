// The hand game's entries for the launcher: InitGame makes the game window, Idle presents its frame.
#include "Fennock.h"

#include <QPointer>

#include "MainUnit.h"
#include "mediapak/mediapak.h"
#include "ui/prompter.h"
#include "win/window.h"

namespace qv::fennock {

namespace {

TGameLaunchInfo* g_info = nullptr;
QPointer<TMainForm> g_form;
bool g_closedPosted = false;

}  // namespace

// Exactly one notice per game, whichever way the window went.
void postGameClosed() {
    if (g_closedPosted || !g_info) return;
    g_closedPosted = true;
    PostMessage(g_info->MainWnd, WM_GAMECLOSED, 0, 0);
}

std::function<void(TMainForm&)> g_afterCreate;

TMainForm* gameWindow() { return g_form.data(); }

}  // namespace qv::fennock

using namespace qv::fennock;

extern "C" void InitGame(TGameLaunchInfo* info) {
    g_info = info;
    g_closedPosted = false;
    try {
        auto* form = new TMainForm(*info, qv::media::launcherDir());
        QObject::connect(form, &QObject::destroyed, [] { postGameClosed(); });
        g_form = form;
        if (g_afterCreate) g_afterCreate(*form);
        form->FormShow();
    } catch (...) {
        if (g_form) delete g_form.data();
        qv::ui::prompter().ask(nullptr, QStringLiteral("Quorvel"), QStringLiteral("启动游戏出现错误."),
                               qv::ui::Buttons::Ok, qv::ui::Icon::Critical);
        postGameClosed();
    }
}

extern "C" void Idle() {
    if (g_form) g_form->present();
}
