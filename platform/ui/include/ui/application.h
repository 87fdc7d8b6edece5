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

    // Makes Chinese (China) the program's locale whatever the machine's is, so Qt's standard dialogs
    // show Chinese dates, sizes and file types. Call it before the application object exists: Qt
    // reads the system locale from the environment as it starts.
    static void useChineseLocale();
};

// The text of the default error box: the exception's text; for a database error a Chinese lead line
// and the file and cause (qv::db::describeError).
QString exceptionText(const std::exception& e);

// The default error box for an exception; usable where a handler catches one itself.
void showException(const std::exception& e);
void showUnknownException();

}  // namespace qv::ui
