// Lintrel: signs the user in, then runs the main window until it is closed.
#include <QApplication>

#include "LauncherDir.h"
#include "MainUnit.h"
#include "TestHooks.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Lintrel"));
    app.setApplicationDisplayName(QStringLiteral("Quorvel"));
    // Module windows are top-level too; the program ends with the main window's close sequence.
    app.setQuitOnLastWindowClosed(false);

    lintrel::TMainFrm main(lintrel::executableDir());
    QObject::connect(&main, &lintrel::TMainFrm::closedForGood, &app, &QCoreApplication::quit);
    lintrel::installTestHooks(main);
    if (!main.FormCreate()) return 0;
    main.showMaximized();
    return app.exec();
}
