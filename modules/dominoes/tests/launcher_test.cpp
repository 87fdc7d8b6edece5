// The real launcher window starting the real Dominoes.so from its tree node and its menu item.
#include "qvtest/launcher.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QPushButton>

namespace {

// Finds the open windows titled "单词多米诺".
QList<QWidget*> dominoesWindows() { return qvtest::windowsTitled(QStringLiteral("单词多米诺"), true); }

struct Launcher : qvtest::LauncherTest {
    void SetUp() override { startLauncher("dominoes_launcher_tests", QStringLiteral("Dominoes")); }
};

// Starting Dominoes from the tree opens one window with no box shown. Starting it again from the
// menu brings back that same window rather than a second one. Closing the launcher deletes the
// window.
TEST_F(Launcher, TreeAndMenuShowOneDominoesWindowThatGoesAtExit) {
    startFromTree(QStringLiteral("单机游戏"), QStringLiteral("单词多米诺"));
    ASSERT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    ASSERT_EQ(dominoesWindows().size(), 1);
    // Module handle 7 is set while the window is open and cleared once the launcher has closed.
    EXPECT_NE(frm->ModuleHandles.handle(7), nullptr);
    QPointer<QWidget> w = dominoesWindows().front();

    // The QPointer lets the test see the window deleted at exit without touching a dangling
    // pointer.
    startFromMenu(QStringLiteral("miDominoes"));
    ASSERT_EQ(dominoesWindows().size(), 1);
    EXPECT_EQ(dominoesWindows().front(), w.data());
    EXPECT_NE(w->findChild<QWidget*>(QStringLiteral("pBack")), nullptr);
    EXPECT_NE(w->findChild<QPushButton*>(QStringLiteral("sbFetch")), nullptr);

    EXPECT_TRUE(closeLauncher());
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(dominoesWindows().isEmpty());
    EXPECT_EQ(frm->ModuleHandles.handle(7), nullptr);
}

}  // namespace
