// The real launcher window starting the real Tumblestack.so from its tree node and its menu item.
#include "MainUnit.h"
#include "db/testdb.h"
#include "qvtest/app.h"
#include "ui/prompter.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using lintrel::TInterFrm;
using lintrel::TMainFrm;
using qv::ui::Answer;

namespace {

QList<QWidget*> tumbleWindows() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QLatin1String("Cascadro")) out << w;
    return out;
}

struct Launcher : ::testing::Test {
    qv::testdb::TempDatabase db;
    qv::ui::ScriptedPrompter boxes;
    std::unique_ptr<TMainFrm> frm;
    int userId = 0;

    void SetUp() override {
        qvtest::app("tumblestack_launcher_tests");
        db.begin();
        db.addWords(30, QStringLiteral("w"), 4, 1);
        db.commit();
        userId = db.addUser({QStringLiteral("张三"), QStringLiteral("小张"), QStringLiteral("pw"),
                             QStringLiteral("Head005"), QStringLiteral("4"), QStringLiteral("1")});
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("QV_BIN_DIR") + QStringLiteral("/Tumblestack.so"),
                                db.dir() + QStringLiteral("/Tumblestack.so")));
        frm = std::make_unique<TMainFrm>(db.dir());
        frm->runSignIn = [this](TInterFrm&) {
            qvtest::signIn(frm->Systems, userId);
            return true;
        };
        ASSERT_TRUE(frm->FormCreate());
    }
    void TearDown() override {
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
                if (group->child(i)->text(0) == QLatin1String("Durnhelm")) found = group->child(i);
        }
        ASSERT_NE(found, nullptr);
        frm->tvDll->setCurrentItem(found);
        frm->tvDllDblClick();
    }
    void startFromMenu() {
        QAction* item = frm->findMenuItem(QStringLiteral("miTumblestack"));
        ASSERT_NE(item, nullptr);
        item->trigger();
    }
};

TEST_F(Launcher, TreeAndMenuShowOneWindowThatGoesWithTheLauncher) {
    startFromTree();
    ASSERT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    ASSERT_EQ(tumbleWindows().size(), 1);
    QPointer<QWidget> w = tumbleWindows().front();
    EXPECT_NE(frm->ModuleHandles.handle(5), nullptr);
    EXPECT_TRUE(w->isMaximized() || w->windowState() & Qt::WindowMaximized);

    startFromMenu();
    ASSERT_EQ(tumbleWindows().size(), 1);
    EXPECT_EQ(tumbleWindows().front(), w.data());
    EXPECT_NE(frm->ModuleHandles.handle(0), nullptr);

    // The window opens with the ten card backs of its meaning column.
    EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("BackL0900"))->isVisible());
    EXPECT_FALSE(w->findChild<QWidget*>(QStringLiteral("BackL1000"))->isVisible());

    frm->show();
    boxes.answers = {Answer::Ok};
    EXPECT_TRUE(frm->close());
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(frm->ModuleHandles.handle(5), nullptr);
    EXPECT_EQ(frm->ModuleHandles.handle(0), nullptr);
    frm.reset();
}

}  // namespace
