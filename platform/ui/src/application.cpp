#include "ui/application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

#include <locale.h>

#include "db/db.h"
#include "ui/editfocus.h"
#include "ui/fonts.h"
#include "ui/prompter.h"
#include "ui/skin.h"

namespace qv::ui {
namespace {

// Texts of Qt's standard dialogs that its Chinese catalog leaves in English: the kinds of entry in the
// file dialog.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* source, const char*, int) const override {
        static const struct {
            const char* source;
            const char* text;
        } kinds[] = {{"Folder", "文件夹"}, {"Drive", "驱动器"}};
        if (std::strcmp(context, "QAbstractFileIconProvider") == 0)
            for (const auto& k : kinds)
                if (std::strcmp(source, k.source) == 0) return QString::fromUtf8(k.text);
        return {};
    }
    bool isEmpty() const override { return false; }
};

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
    static const bool missing = QCoreApplication::installTranslator(new MissingQtTexts(qApp));
    (void)missing;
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

void Application::useChineseLocale(LocaleCheck available) {
    // Fontconfig takes its language from the same variables (FC_LANG, then LC_ALL, LC_CTYPE, LANG). It
    // keeps the machine's: a Chinese one makes it prefer other faces, which changes every window's look
    // and slows the start.
    if (qEnvironmentVariableIsEmpty("FC_LANG")) {
        QByteArray language = "C";
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
            if (!qEnvironmentVariableIsEmpty(name)) {
                language = qgetenv(name);
                break;
            }
        qputenv("FC_LANG", language);
    }
    // LANGUAGE orders the languages of texts; it names no locale the C library must load.
    qputenv("LANGUAGE", "zh_CN");
    static const char kChinese[] = "zh_CN.UTF-8";
    if (available(kChinese)) {
        // LC_ALL outranks the machine's other locale variables.
        qputenv("LC_ALL", kChinese);
    } else {
        // Qt reads its system locale from the variables once, at its first use: it reads the Chinese
        // one now, and the C library the machine's as the application starts.
        const bool wasSet = qEnvironmentVariableIsSet("LC_ALL");
        const QByteArray was = qgetenv("LC_ALL");
        qputenv("LC_ALL", kChinese);
        (void)QLocale::system();
        if (wasSet)
            qputenv("LC_ALL", was);
        else
            qunsetenv("LC_ALL");
    }
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

bool Application::localeAvailable(const char* name) {
    const locale_t loaded = newlocale(LC_ALL_MASK, name, locale_t(0));
    if (!loaded) return false;
    freelocale(loaded);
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
