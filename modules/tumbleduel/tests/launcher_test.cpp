// The real launcher window starting the real Tumbleduel.so from its tree node and its menu item, the
// second-player dialog first.
#include "UserTable.h"
#include "qvtest/duel.h"
#include "qvtest/launcher.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

namespace {

QList<QWidget*> duelWindows() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QStringLiteral("Vorlask对战") && w->isVisible()) out << w;
    return out;
}

struct Launcher : qvtest::LauncherTest {
    void SetUp() override {
        db.addWords(12, QStringLiteral("w"), 4, 1);
        startLauncher("tumbleduel_launcher_tests", QStringLiteral("Tumbleduel"));
        db.addUser({QStringLiteral("李四"), QStringLiteral("小李"), qv::shared::StoredPassword(QStringLiteral("p2")),
                    QStringLiteral("Head009")});
    }
    void startFromTree() { LauncherTest::startFromTree(QStringLiteral("伴侣对战"), QStringLiteral("Durnhelm")); }
    void startFromMenu() { LauncherTest::startFromMenu(QStringLiteral("miTumbleduel")); }
};

TEST_F(Launcher, TreeAndMenuSignInTheSecondPlayerFirst) {
    bool seen = false;
    qvtest::answerSecondPlayer(QString(), QString(), 0, &seen);
    startFromTree();
    EXPECT_TRUE(seen);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(duelWindows().isEmpty());  // "返回": no window

    seen = false;
    qvtest::answerSecondPlayer(QStringLiteral("李四"), QStringLiteral("p2"), 0, &seen);
    startFromMenu();
    EXPECT_TRUE(seen);
    ASSERT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    ASSERT_EQ(duelWindows().size(), 1);
    QPointer<QWidget> w = duelWindows().front();
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("UserR"))->text(), "小李");
    EXPECT_NE(frm->ModuleHandles.handle(25), nullptr);

    // A repeated start only raises the window.
    seen = false;
    qvtest::answerSecondPlayer(QString(), QString(), 0, &seen);
    startFromTree();
    EXPECT_FALSE(seen);
    ASSERT_EQ(duelWindows().size(), 1);
    EXPECT_EQ(duelWindows().front(), w.data());
    QCoreApplication::processEvents();

    EXPECT_TRUE(closeLauncher());
    EXPECT_TRUE(w.isNull());
}

}  // namespace
