#pragma once
// Every modal message box of the program goes through the prompter, so tests can script the answers
// instead of blocking on a real dialog.
#include <QString>

#include <deque>
#include <functional>
#include <vector>

class QWidget;

namespace qv::ui {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, Yes };
enum class Icon { None, Information, Warning, Critical, Question };
enum class Answer { Ok, Cancel, Yes, No };

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual Answer ask(QWidget* parent, const QString& title, const QString& text, Buttons buttons, Icon icon) = 0;

    // Shorthands for the common boxes.
    void inform(QWidget* parent, const QString& title, const QString& text) {
        ask(parent, title, text, Buttons::Ok, Icon::Information);
    }
    void warn(QWidget* parent, const QString& title, const QString& text) {
        ask(parent, title, text, Buttons::Ok, Icon::Warning);
    }
    bool confirm(QWidget* parent, const QString& title, const QString& text) {
        return ask(parent, title, text, Buttons::YesNo, Icon::Question) == Answer::Yes;
    }
};

// The prompter in use: real message boxes unless a test installed another one.
Prompter& prompter();
// Installs `p` (not owned); nullptr restores the real message boxes.
void setPrompter(Prompter* p);

// For tests: records every box and answers from a script. With the script empty it answers the
// box's default (Ok, or Yes for a question).
class ScriptedPrompter : public Prompter {
public:
    struct Shown {
        QString title;
        QString text;
        Buttons buttons;
        Icon icon;
    };

    Answer ask(QWidget* parent, const QString& title, const QString& text, Buttons buttons, Icon icon) override;

    std::deque<Answer> answers;
    std::vector<Shown> shown;
    // Runs inside every box before it is answered, where a real box runs its event loop until the user
    // answers: a test delivers there what comes meanwhile.
    std::function<void(const Shown&)> onAsk;

    // Installs itself for the lifetime of the object.
    ScriptedPrompter() { setPrompter(this); }
    ~ScriptedPrompter() override { setPrompter(nullptr); }
    ScriptedPrompter(const ScriptedPrompter&) = delete;
    ScriptedPrompter& operator=(const ScriptedPrompter&) = delete;

    const QString lastText() const { return shown.empty() ? QString() : shown.back().text; }
};

}  // namespace qv::ui
