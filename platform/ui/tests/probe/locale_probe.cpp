// Starts the application as the launcher does, told whether the machine has the Chinese locale
// ("present" or "missing"), and prints what window titles and Qt's dialogs depend on. The locale test
// runs it: the C library and Qt each read the locale once per process.
#include "ui/application.h"

#include <QDateTime>
#include <QLocale>

#include <clocale>
#include <cstdio>
#include <cstring>

#include <langinfo.h>

int main(int argc, char** argv) {
    const bool present = argc > 1 && std::strcmp(argv[1], "present") == 0;
    qv::ui::Application::useChineseLocale(present ? +[](const char*) { return true; }
                                                  : +[](const char*) { return false; });
    qv::ui::Application app(argc, argv);
    const QLocale system = QLocale::system();
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8));
    std::printf("LC_ALL=%s\nctype=%s\ncodeset=%s\nsystem=%s\ndefault=%s\nsize=%s\ndate=%s\n",
                qgetenv("LC_ALL").constData(), std::setlocale(LC_CTYPE, nullptr), nl_langinfo(CODESET),
                qPrintable(system.name()), qPrintable(QLocale().name()),
                system.formattedDataSize(3).toUtf8().constData(),
                system.toString(when, QLocale::ShortFormat).toUtf8().constData());
    return 0;
}
