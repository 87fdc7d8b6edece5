#pragma once
// The duel modules started from the real launcher window: the second-player dialog comes first,
// "返回" opens no window, OK opens one that a repeated start only raises, and the window goes with
// the launcher. Link lintrel_core and qv_testdb.
#include "UserTable.h"
#include "qvtest/duel.h"
#include "qvtest/launcher.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

namespace qvtest {

struct DuelModule {
    const char* appName;
    QString module;   // "Wordduel"
    QString caption;  // its window's caption
    QString node;     // its node under "伴侣对战"
    QString menuItem;
    int treeSlot;
};

class DuelLauncherTest : public LauncherTest {
protected:
    void startDuel(const DuelModule& m) {
        db.addWords(30, QStringLiteral("w"), 4, 1);
        startLauncher(m.appName, m.module);
        db.addUser({QStringLiteral("李四"), QStringLiteral("小李"), qv::shared::StoredPassword(QStringLiteral("p2")),
                    QStringLiteral("Head009")});
        module_ = m;
    }
    QList<QWidget*> duelWindows() const {
        QList<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowTitle() == module_.caption && w->isVisible()) out << w;
        return out;
    }
    void checkTreeAndMenu() {
        bool seen = false;
        answerSecondPlayer(QString(), QString(), 0, &seen);
        startFromTree(QStringLiteral("伴侣对战"), module_.node);
        EXPECT_TRUE(seen);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(duelWindows().isEmpty());  // "返回": no window

        seen = false;
        answerSecondPlayer(QStringLiteral("李四"), QStringLiteral("p2"), 0, &seen);
        startFromMenu(module_.menuItem);
        EXPECT_TRUE(seen);
        ASSERT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
        ASSERT_EQ(duelWindows().size(), 1);
        QPointer<QWidget> w = duelWindows().front();
        EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("UserR"))->text(), "小李");

        // A repeated start only raises the window.
        seen = false;
        answerSecondPlayer(QString(), QString(), 0, &seen);
        startFromTree(QStringLiteral("伴侣对战"), module_.node);
        EXPECT_FALSE(seen);
        ASSERT_EQ(duelWindows().size(), 1);
        EXPECT_EQ(duelWindows().front(), w.data());
        EXPECT_NE(frm->ModuleHandles.handle(module_.treeSlot), nullptr);
        QCoreApplication::processEvents();

        EXPECT_TRUE(closeLauncher());
        EXPECT_TRUE(w.isNull());
        EXPECT_EQ(frm->ModuleHandles.handle(module_.treeSlot), nullptr);
    }

private:
    DuelModule module_;
};

}  // namespace qvtest
