#include "ui/application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "db/db.h"
#include "ui/editfocus.h"
#include "ui/fonts.h"
#include "ui/prompter.h"
#include "ui/skin.h"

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

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    installSkin();
    setupFonts();
    loadQtTranslations();
    installEditFocusSelection(*this);
}

bool Application::loadQtTranslations() {
    // Qt's own dialogs and context menus speak the users' language; without the file they stay English.
    static bool loaded = false;
    if (loaded) return true;
    auto* translator = new QTranslator(qApp);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    loaded = true;
    return true;
}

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

QString exceptionText(const std::exception& e) {
    // SQLite's own words are English: a database error is told by its file and cause.
    if (const auto* db = dynamic_cast<const qv::db::DbError*>(&e))
        return QStringLiteral("词库读写出错：\n") + qv::db::describeError(*db);
    return QString::fromUtf8(e.what());
}

void showException(const std::exception& e) { show(exceptionText(e)); }

void showUnknownException() { show(QStringLiteral("未知错误")); }

}  // namespace qv::ui
