// The real launcher window starting the real Dominoes.so from its tree node and its menu item.
#include "MainUnit.h"
#include "db/testdb.h"
#include "qvtest/app.h"
#include "ui/prompter.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using lintrel::TInterFrm;
using lintrel::TMainFrm;
using qv::ui::Answer;

namespace {

QList<QWidget*> dominoesWindows() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QStringLiteral("单词多米诺") && w->isVisible()) out << w;
    return out;
}

struct Launcher : ::testing::Test {
    qv::testdb::TempDatabase db;
    qv::ui::ScriptedPrompter boxes;
    std::unique_ptr<TMainFrm> frm;
    int userId = 0;

    void SetUp() override {
        qvtest::app("dominoes_launcher_tests");
        userId = db.addUser({QStringLiteral("张三"), QStringLiteral("小张"), QStringLiteral("pw"),
                             QStringLiteral("Head005"), QStringLiteral("4"), QStringLiteral("1")});
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("QV_BIN_DIR") + QStringLiteral("/Dominoes.so"),
                                db.dir() + QStringLiteral("/Dominoes.so")));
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
                if (group->child(i)->text(0) == QStringLiteral("单词多米诺")) found = group->child(i);
        }
        ASSERT_NE(found, nullptr);
        frm->tvDll->setCurrentItem(found);
        frm->tvDllDblClick();
    }
};

TEST_F(Launcher, TreeAndMenuShowOneDominoesWindowThatGoesAtExit) {
    startFromTree();
    ASSERT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    ASSERT_EQ(dominoesWindows().size(), 1);
    EXPECT_NE(frm->ModuleHandles.handle(7), nullptr);
    QPointer<QWidget> w = dominoesWindows().front();

    QAction* item = frm->findMenuItem(QStringLiteral("miDominoes"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_EQ(dominoesWindows().size(), 1);
    EXPECT_EQ(dominoesWindows().front(), w.data());

    EXPECT_NE(w->findChild<QWidget*>(QStringLiteral("pBack")), nullptr);
    EXPECT_NE(w->findChild<QPushButton*>(QStringLiteral("sbFetch")), nullptr);

    frm->show();
    boxes.answers = {Answer::Ok};
    EXPECT_TRUE(frm->close());
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(frm->ModuleHandles.handle(7), nullptr);
    frm.reset();
}

}  // namespace
