// The real launcher window starting the real Learn.so from its tree and menu.
#include "drill_probe.h"
#include "qvtest/launcher.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>

using learntest::drillWindows;
using learntest::ticked;

namespace {

struct Launcher : qvtest::LauncherTest {
    void SetUp() override { startLauncher("learn_launcher_tests", QStringLiteral("Learn")); }
    void startFromTree() { LauncherTest::startFromTree(QStringLiteral("单机游戏"), QStringLiteral("Quillstead")); }
    void startFromMenu() { LauncherTest::startFromMenu(QStringLiteral("miLearn")); }
};

TEST_F(Launcher, TreeAndMenuShowOneDrillWindowAndACloseLetsTheNextStartReadAgain) {
    startFromTree();
    ASSERT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    ASSERT_EQ(drillWindows().size(), 1);
    QPointer<QWidget> first = drillWindows().front();
    EXPECT_EQ(ticked(first), "1");

    qv::db::exec(db.connection(), QStringLiteral("update TUser set defClass = '3'"));
    startFromMenu();
    ASSERT_EQ(drillWindows().size(), 1);
    EXPECT_EQ(drillWindows().front(), first.data());
    EXPECT_EQ(ticked(first), "1");

    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    startFromTree();
    ASSERT_EQ(drillWindows().size(), 1);
    EXPECT_EQ(ticked(drillWindows().front()), "3");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(Launcher, ExitUnloadsTheModuleAndItsOpenWindow) {
    startFromMenu();
    startFromTree();
    ASSERT_EQ(drillWindows().size(), 1);
    QPointer<QWidget> w = drillWindows().front();
    EXPECT_TRUE(closeLauncher());
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(drillWindows().isEmpty());
    EXPECT_EQ(frm->ModuleHandles.handle(1), nullptr);
    EXPECT_EQ(frm->ModuleHandles.handle(3), nullptr);
}

}  // namespace
