#pragma once
// The frame's questions, which can outlive their window: a game's clock runs on under the quit
// question, so another question (game over) can close the window, or the launcher can unload the
// module and delete it, while a box waits. An answer counts only for a window that is still open.
#include <QString>

class QWidget;

namespace qv::shared {

class QuitGuard {
public:
    enum class Answer { Yes, No, Gone };  // Gone: the window was closed or deleted meanwhile

    // `window` owns the guard (a member of it), so the guard goes when the window does.
    explicit QuitGuard(QWidget& window) : window_(window) {}

    // A Yes/No question on the window (question icon).
    Answer ask(const QString& title, const QString& text);
    // "点击[是]回到主界面，[否]继续游戏！" (title "提示...").
    Answer askQuit();

    // The window's close and reopen: an answer given after a close is Gone.
    void setClosed(bool closed) { closed_ = closed; }

private:
    QWidget& window_;
    bool closed_ = false;
};

}  // namespace qv::shared
