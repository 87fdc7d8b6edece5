// The real launcher window starting the real Farhollow.so from node "Cardmere" and from miFarhollow.
#include "qvtest/launcher.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

namespace {

QList<QWidget*> cardWindows() { return qvtest::windowsTitled(QStringLiteral("Cardmere")); }

struct Launcher : qvtest::LauncherTest {
    void SetUp() override { startLauncher("farhollow_launcher_tests", QStringLiteral("Farhollow")); }
};

TEST_F(Launcher, TheNodeAndTheMenuItemStartOneCardWindowThatGoesWithTheLauncher) {
    // Starting from the tree must raise no message box and open exactly one card window.
    startFromTree(QStringLiteral("单机游戏"), QStringLiteral("Cardmere"));
    ASSERT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    ASSERT_EQ(cardWindows().size(), 1);
    QPointer<QWidget> first = cardWindows().front();
    // While the window is open, the launcher holds a module handle in slot 4; closing the launcher
    // clears it.
    EXPECT_NE(frm->ModuleHandles.handle(4), nullptr);
    EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("UserName"))->text(), "小张");

    // A second start through the menu raises the same window rather than opening another.
    startFromMenu(QStringLiteral("miFarhollow"));
    ASSERT_EQ(cardWindows().size(), 1);
    EXPECT_EQ(cardWindows().front(), first.data());

    // Closing the launcher destroys the card window, so the QPointer turns null.
    EXPECT_TRUE(closeLauncher());
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(frm->ModuleHandles.handle(4), nullptr);
}

}  // namespace
