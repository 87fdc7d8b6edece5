// The real launcher window starting the real Learn.so from its tree and menu.
#include "MainUnit.h"
#include "db/testdb.h"
#include "drill_probe.h"
#include "qvtest/app.h"
#include "ui/prompter.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using lintrel::TInterFrm;
using lintrel::TMainFrm;
using learntest::drillWindows;
using learntest::ticked;
using qv::ui::Answer;

namespace {

struct Launcher : ::testing::Test {
    qv::testdb::TempDatabase db;
    qv::ui::ScriptedPrompter boxes;
    std::unique_ptr<TMainFrm> frm;
    int userId = 0;

    void SetUp() override {
        qvtest::app("learn_launcher_tests");
        userId = db.addUser({QStringLiteral("张三"), QStringLiteral("小张"), QStringLiteral("pw"),
                             QStringLiteral("Head005"), QStringLiteral("4"), QStringLiteral("1")});
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("QV_BIN_DIR") + QStringLiteral("/Learn.so"),
                                db.dir() + QStringLiteral("/Learn.so")));
        frm = std::make_unique<TMainFrm>(db.dir());
        frm->runSignIn = [this](TInterFrm&) {
            qvtest::signIn(frm->Systems, userId);
            return true;
        };
        ASSERT_TRUE(frm->FormCreate());
    }
    void TearDown() override {
        // The launcher's close sequence unloads the modules before the database goes.
        if (frm && !frm->ModuleHandles.handle(1) && !frm->ModuleHandles.handle(3)) frm.reset();
        if (frm) {
            frm->show();
            boxes.answers = {Answer::Ok};
            frm->close();
        }
        frm.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void startFromTree() {
        QTreeWidgetItem* found = nullptr;
        for (int g = 0; g < frm->tvDll->topLevelItemCount(); ++g) {
            QTreeWidgetItem* group = frm->tvDll->topLevelItem(g);
            if (group->text(0) != QStringLiteral("单机游戏")) continue;
            for (int i = 0; i < group->childCount(); ++i)
                if (group->child(i)->text(0) == QLatin1String("Quillstead")) found = group->child(i);
        }
        ASSERT_NE(found, nullptr);
        frm->tvDll->setCurrentItem(found);
        frm->tvDllDblClick();
    }
    void startFromMenu() {
        QAction* item = frm->findMenuItem(QStringLiteral("miLearn"));
        ASSERT_NE(item, nullptr);
        item->trigger();
    }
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
    frm->show();
    boxes.answers = {Answer::Ok};
    EXPECT_TRUE(frm->close());
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(drillWindows().isEmpty());
    EXPECT_EQ(frm->ModuleHandles.handle(1), nullptr);
    EXPECT_EQ(frm->ModuleHandles.handle(3), nullptr);
}

}  // namespace
