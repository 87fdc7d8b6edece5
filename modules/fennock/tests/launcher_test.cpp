// The real launcher starting the real Fennock.so from its tree node.
#include <QApplication>
#include <QPointer>

#include "qvtest/launcher.h"

namespace {

// Finds the game by the title of a visible top-level window, so a hidden or destroyed window gives
// null.
QWidget* gameWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Quorvel - Tarrowind")) return w;
    return nullptr;
}

void closeGame(QWidget* w) {
    // Closing only queues the window's deletion. Sending the DeferredDelete events destroys it at
    // once, so the QPointer is null straight after, and the event pass then delivers the close
    // notice the game posted to the launcher.
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();  // the posted WM_GAMECLOSED
}

struct Launcher : qvtest::LauncherTest {
    void SetUp() override { startLauncher("fennock_launcher_tests", QStringLiteral("Fennock")); }
    void start() { startFromTree(QStringLiteral("网络对战"), QStringLiteral("Tarrowind")); }
};

TEST_F(Launcher, TheTreeNodeStartsOneGameUntilItsWindowHasClosed) {
    start();
    ASSERT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    QPointer<QWidget> game = gameWindow();
    ASSERT_TRUE(game);
    EXPECT_TRUE(frm->HandGame->running());

    start();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("正在游戏中请先退出当前游戏."));

    closeGame(game);
    EXPECT_TRUE(game.isNull());
    EXPECT_FALSE(frm->HandGame->running());
    // The closed game's library is not released yet: one release is still waiting.
    EXPECT_EQ(frm->HandGame->pendingFrees(), 1);

    start();  // at once, while the old library waits for its timer
    // There is still only the one box, because the refusal held only while a game was running.
    EXPECT_EQ(boxes.shown.size(), 1u);
    QPointer<QWidget> again = gameWindow();
    ASSERT_TRUE(again);
    closeGame(again);
}

}  // namespace
