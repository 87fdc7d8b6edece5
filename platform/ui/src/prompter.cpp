#include "ui/prompter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QPointer>
#include <QPushButton>

namespace qv::ui {
namespace {

// Room a window manager's title bar takes beside the title: the window icon, the buttons and the
// padding around them.
constexpr int kTitleBarExtra = 120;

// A box with a short text is at least as wide as its title needs, so the title shows whole rather
// than cut to "…" by the window manager.
void fitTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int width = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + kTitleBarExtra;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

class MessageBoxPrompter : public Prompter {
public:
    Answer ask(QWidget* parent, const QString& title, const QString& text, Buttons buttons, Icon icon) override {
        // On the heap: the parent may be deleted while the box waits, and takes the box with it.
        const QPointer<QMessageBox> guard = new QMessageBox(parent);
        QMessageBox& box = *guard;
        // An empty title stays empty on screen: the platform would put the program's name there.
        box.setWindowTitle(title.isEmpty() ? QStringLiteral(" ") : title);
        box.setText(text);
        box.setTextFormat(Qt::PlainText);  // texts may carry a user's or a peer's words
        switch (icon) {
        case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
        case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        }
        // Buttons carry Chinese captions whatever the locale.
        QPushButton* ok = nullptr;
        QPushButton* cancel = nullptr;
        QPushButton* yes = nullptr;
        QPushButton* no = nullptr;
        auto add = [&box](const char* caption, QMessageBox::ButtonRole role) {
            return box.addButton(QString::fromUtf8(caption), role);
        };
        switch (buttons) {
        case Buttons::Ok: ok = add("确定", QMessageBox::AcceptRole); break;
        case Buttons::OkCancel:
            ok = add("确定", QMessageBox::AcceptRole);
            cancel = add("取消", QMessageBox::RejectRole);
            break;
        case Buttons::YesNo:
            yes = add("是", QMessageBox::YesRole);
            no = add("否", QMessageBox::NoRole);
            break;
        case Buttons::YesNoCancel:
            yes = add("是", QMessageBox::YesRole);
            no = add("否", QMessageBox::NoRole);
            cancel = add("取消", QMessageBox::RejectRole);
            break;
        case Buttons::Yes: yes = add("是", QMessageBox::YesRole); break;
        }
        box.setDefaultButton(ok ? ok : yes);
        if (cancel)
            box.setEscapeButton(cancel);
        else if (no)
            box.setEscapeButton(no);
        else
            box.setEscapeButton(ok ? ok : yes);
        fitTitle(box);
        box.exec();
        QAbstractButton* clicked = guard ? box.clickedButton() : nullptr;
        // Closed without a button: the escape answer.
        Answer answer = cancel ? Answer::Cancel : no ? Answer::No : ok ? Answer::Ok : Answer::Yes;
        if (clicked && clicked == yes) answer = Answer::Yes;
        if (clicked && clicked == no) answer = Answer::No;
        if (clicked && clicked == cancel) answer = Answer::Cancel;
        if (clicked && clicked == ok) answer = Answer::Ok;
        delete guard.data();
        return answer;
    }
};

Prompter* g_current = nullptr;

}  // namespace

Prompter& prompter() {
    static MessageBoxPrompter real;
    return g_current ? *g_current : real;
}

void setPrompter(Prompter* p) { g_current = p; }

Answer ScriptedPrompter::ask(QWidget*, const QString& title, const QString& text, Buttons buttons, Icon icon) {
    const Shown box{title, text, buttons, icon};
    shown.push_back(box);
    if (onAsk) onAsk(box);
    if (!answers.empty()) {
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel || buttons == Buttons::Yes ? Answer::Yes
                                                                                                   : Answer::Ok;
}

}  // namespace qv::ui
