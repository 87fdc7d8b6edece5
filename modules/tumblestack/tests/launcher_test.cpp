// The real launcher window starting the real Tumblestack.so from its tree node and its menu item.
#include "qvtest/launcher.h"

#include <QApplication>
#include <QPointer>

namespace {

// Windows are found by the caption tumbleConfig sets.
QList<QWidget*> tumbleWindows() { return qvtest::windowsTitled(QStringLiteral("Cascadro")); }

struct Launcher : qvtest::LauncherTest {
    // The words are added and committed before the launcher starts, so the module has words to
    // show.
    void SetUp() override {
        db.begin();
        db.addWords(30, QStringLiteral("w"), 4, 1);
        db.commit();
        startLauncher("tumblestack_launcher_tests", QStringLiteral("Tumblestack"));
    }
    void startFromTree() { LauncherTest::startFromTree(QStringLiteral("单机游戏"), QStringLiteral("Durnhelm")); }
    void startFromMenu() { LauncherTest::startFromMenu(QStringLiteral("miTumblestack")); }
};

// Starting again from the menu raises the same window instead of opening a second one.
TEST_F(Launcher, TreeAndMenuShowOneWindowThatGoesWithTheLauncher) {
    startFromTree();
    ASSERT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    ASSERT_EQ(tumbleWindows().size(), 1);
    QPointer<QWidget> w = tumbleWindows().front();
    // The tree start and the menu start each leave a handle, and closing the launcher clears both.
    EXPECT_NE(frm->ModuleHandles.handle(5), nullptr);
    EXPECT_TRUE(w->isMaximized() || w->windowState() & Qt::WindowMaximized);

    startFromMenu();
    ASSERT_EQ(tumbleWindows().size(), 1);
    EXPECT_EQ(tumbleWindows().front(), w.data());
    EXPECT_NE(frm->ModuleHandles.handle(0), nullptr);

    // The window opens with the ten card backs of its meaning column.
    EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("BackL0900"))->isVisible());
    // Only the first ten meaning backs are shown before a game; later rows stay hidden.
    EXPECT_FALSE(w->findChild<QWidget*>(QStringLiteral("BackL1000"))->isVisible());

    // Closing the launcher deletes the module window, which the QPointer turns null.
    EXPECT_TRUE(closeLauncher());
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(frm->ModuleHandles.handle(5), nullptr);
    EXPECT_EQ(frm->ModuleHandles.handle(0), nullptr);
}

}  // namespace
