// Fennock.so as the launcher sees it: loaded by path, started through InitGame, unloaded once its
// window has gone.
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QPointer>
#include <QWidget>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "PubRecord.h"
#include "db/testdb.h"
#include "qvtest/app.h"
#include "ui/fonts.h"
#include "ui/prompter.h"
#include "win/window.h"

namespace {

// Nothing of the game stays in Qt's global state once its library is gone: the fonts it drew with
// are looked up again afterwards (a face name left in Qt's font cache would point into the unloaded
// library).
TEST(Module, FontsAreLookedUpAfterTheGameIsUnloaded) {
    qvtest::app("fennock_module_tests");
    qv::ui::setupFonts();
    qv::testdb::TempDatabase db;
    qv::ui::ScriptedPrompter boxes;
    const QByteArray path = QFile::encodeName(qEnvironmentVariable("QV_BIN_DIR") + QStringLiteral("/Fennock.so"));
    void* lib = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto init = reinterpret_cast<TInitGame>(dlsym(lib, "InitGame"));
    auto idle = reinterpret_cast<TIdle>(dlsym(lib, "Idle"));
    ASSERT_TRUE(init && idle);
    QObject launcher;
    HWND main = RegisterWindow(&launcher, [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    TGameLaunchInfo info = qv::shared::MakeGameLaunchInfo(1, QStringLiteral("小张"), &db.connection(), main);
    init(&info);
    idle();
    const auto games = qvtest::windowsTitled(QStringLiteral("Quorvel - Tarrowind"), true);
    ASSERT_EQ(games.size(), 1);
    QPointer<QWidget> game = games.front();
    game->grab();  // its labels drawn in its fonts
    game->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_TRUE(game.isNull());
    UnregisterWindow(main);
    ASSERT_EQ(dlclose(lib), 0);
    ASSERT_EQ(dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded";

    for (const char* face : {"SimSun", "Times New Roman"})
        for (int px : {12, 14, 20, 24, 32}) {
            QFont f(QString::fromUtf8(face));
            f.setPixelSize(px);
            f.setBold(true);
            EXPECT_GT(QFontMetrics(f).horizontalAdvance(QStringLiteral("word 单词")), 0);
        }
}

}  // namespace
