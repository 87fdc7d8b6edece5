#include "ui/application.h"

#include "ui/fonts.h"
#include "ui/prompter.h"

namespace qv::ui {
namespace {

QString title() {
    QString t = QGuiApplication::applicationDisplayName();
    return t.isEmpty() ? QCoreApplication::applicationName() : t;
}

void show(const QString& text) {
    // The box must never let a second exception out of notify().
    try {
        prompter().ask(QApplication::activeWindow(), title(), text, Buttons::Ok, Icon::Critical);
    } catch (...) {
    }
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) { setupFonts(); }

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showException(e);
    } catch (...) {
        showUnknownException();
    }
    return false;
}

void showException(const std::exception& e) { show(QString::fromUtf8(e.what())); }

void showUnknownException() { show(QStringLiteral("未知错误")); }

}  // namespace qv::ui
