// The real launcher window starting the real Tileduel.so from its tree node and its menu item.
#include "qvtest/launcher.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

namespace {

// Collects only visible top-level windows with the game's title, so a hidden or destroyed window
// is not counted.
QList<QWidget*> tileduelWindows() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QStringLiteral("单词多米诺人机对战") && w->isVisible()) out << w;
    return out;
}

struct Launcher : qvtest::LauncherTest {
    void SetUp() override { startLauncher("tileduel_launcher_tests", QStringLiteral("Tileduel")); }
};

TEST_F(Launcher, TreeAndMenuShowOneTileduelWindowThatGoesAtExit) {
    startFromTree(QStringLiteral("伴侣对战"), QStringLiteral("单词多米诺"));
    ASSERT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    ASSERT_EQ(tileduelWindows().size(), 1);
    // While the window is open, the launcher holds a non-null module handle in slot 27.
    EXPECT_NE(frm->ModuleHandles.handle(27), nullptr);
    QPointer<QWidget> w = tileduelWindows().front();

    // A second start, this time from the menu, must bring back the same window rather than open
    // another.
    startFromMenu(QStringLiteral("miTileduel"));
    ASSERT_EQ(tileduelWindows().size(), 1);
    EXPECT_EQ(tileduelWindows().front(), w.data());
    EXPECT_NE(w->findChild<QWidget*>(QStringLiteral("pCircs")), nullptr);
    EXPECT_NE(w->findChild<QPushButton*>(QStringLiteral("sbPass")), nullptr);

    // The QPointer turns null only if closing the launcher deleted the window, and the module
    // handle must be released too.
    EXPECT_TRUE(closeLauncher());
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(tileduelWindows().isEmpty());
    EXPECT_EQ(frm->ModuleHandles.handle(27), nullptr);
}

}  // namespace
