#pragma once
// The one QApplication of a test or benchmark process (Qt only, for programs outside shared/ too).
#include <QApplication>
#include <QByteArray>

namespace qvtest {

// The process's QApplication, made on first use with `name` as argv[0]. Never destroyed: Qt's own
// input-device statics go first at exit.
inline QApplication& app(const char* name) {
    static int argc = 1;
    static QByteArray arg0(name);
    static char* argv[] = {arg0.data(), nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// A benchmark's QApplication: the offscreen platform unless the caller chose another, so every
// benchmark runs to the end on a machine without a display.
inline QApplication& benchApp(const char* name) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return app(name);
}

}  // namespace qvtest
