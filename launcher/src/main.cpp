// Lintrel: signs the user in, then runs the main window until it is closed.
#include "LauncherDir.h"
#include "MainUnit.h"
#include "TestHooks.h"
#include "ui/application.h"
#include "ui/skin.h"

int main(int argc, char** argv) {
    qv::ui::Application::useChineseLocale();
    qv::ui::Application app(argc, argv);
    app.setApplicationName(QStringLiteral("Quorvel"));
    // Module windows are top-level too; the program ends with the main window's close sequence.
    app.setQuitOnLastWindowClosed(false);

    lintrel::TMainFrm main(lintrel::executableDir());
    qv::ui::applySkin(&main, qv::ui::Skin::WinXP);
    QObject::connect(&main, &lintrel::TMainFrm::closedForGood, &app, &QCoreApplication::quit);
    lintrel::installTestHooks(main);
    if (!main.FormCreate()) return 0;
    main.showMaximized();
    return app.exec();
}
