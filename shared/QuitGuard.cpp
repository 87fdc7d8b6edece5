#include "QuitGuard.h"

#include "ui/prompter.h"

#include <QPointer>
#include <QWidget>

namespace qv::shared {

QuitGuard::Answer QuitGuard::ask(const QString& title, const QString& text) {
    const QPointer<QWidget> window(&window_);
    const bool yes = qv::ui::prompter().confirm(&window_, title, text);
    // Deleted with its window: only the pointer may be looked at.
    if (!window || closed_) return Answer::Gone;
    return yes ? Answer::Yes : Answer::No;
}

QuitGuard::Answer QuitGuard::askQuit() {
    return ask(QStringLiteral("提示..."), QStringLiteral("点击[是]回到主界面，[否]继续游戏！"));
}

}  // namespace qv::shared
