#pragma once
// The program's application object. An exception that escapes an event handler ends only that event:
// notify() catches it and shows the default error box (the exception's text, titled with the
// application's display name, an error icon, one OK button) through the prompter.
#include <QApplication>

#include <exception>

namespace qv::ui {

class Application : public QApplication {
    Q_OBJECT
public:
    // Also sets up the font substitutions (fonts.h) and gives the program its skin (skin.h).
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Installs Qt's Chinese translations once; false when the file is not there.
    static bool loadQtTranslations();

    // Whether the C library can load the locale `name` ("zh_CN.UTF-8").
    using LocaleCheck = bool (*)(const char* name);
    static bool localeAvailable(const char* name);

    // Makes Chinese (China) Qt's locale, the default and the system one, whatever the machine's is, so
    // Qt's standard dialogs show Chinese dates, sizes and file types. The C library takes the Chinese
    // locale only where the machine has it (`available`), and keeps the machine's own otherwise: one it
    // cannot load leaves it in ASCII "C", and every window title reaches the window manager garbled.
    // Call it before the application object exists: Qt and the C library read the environment as it
    // starts.
    static void useChineseLocale(LocaleCheck available = &localeAvailable);
};

// The text of the default error box: the exception's text; for a database error a Chinese lead line
// and the file and cause (qv::db::describeError).
QString exceptionText(const std::exception& e);

// The default error box for an exception; usable where a handler catches one itself.
void showException(const std::exception& e);
void showUnknownException();

}  // namespace qv::ui
