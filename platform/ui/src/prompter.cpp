#include "ui/prompter.h"

#include <QMessageBox>

namespace qv::ui {
namespace {

class MessageBoxPrompter : public Prompter {
public:
    Answer ask(QWidget* parent, const QString& title, const QString& text, Buttons buttons,
               Icon icon) override {
        QMessageBox box(parent);
        box.setWindowTitle(title);
        box.setText(text);
        box.setTextFormat(Qt::PlainText);  // texts may carry a user's or a peer's words
        switch (icon) {
            case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
            case Icon::Information: box.setIcon(QMessageBox::Information); break;
            case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
            case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
            case Icon::Question: box.setIcon(QMessageBox::Question); break;
        }
        switch (buttons) {
            case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
            case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
            case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
            case Buttons::YesNoCancel:
                box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
                break;
        }
        box.setButtonText(QMessageBox::Ok, QStringLiteral("确定"));
        box.setButtonText(QMessageBox::Cancel, QStringLiteral("取消"));
        box.setButtonText(QMessageBox::Yes, QStringLiteral("是"));
        box.setButtonText(QMessageBox::No, QStringLiteral("否"));
        switch (box.exec()) {
            case QMessageBox::Yes: return Answer::Yes;
            case QMessageBox::No: return Answer::No;
            case QMessageBox::Cancel: return Answer::Cancel;
            default: return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
        }
    }
};

Prompter* g_current = nullptr;

}  // namespace

Prompter& prompter() {
    static MessageBoxPrompter real;
    return g_current ? *g_current : real;
}

void setPrompter(Prompter* p) { g_current = p; }

Answer ScriptedPrompter::ask(QWidget*, const QString& title, const QString& text, Buttons buttons,
                             Icon icon) {
    shown.push_back({title, text, buttons, icon});
    if (!answers.empty()) {
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
}

}  // namespace qv::ui
