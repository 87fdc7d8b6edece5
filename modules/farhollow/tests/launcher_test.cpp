// The real launcher window starting the real Farhollow.so from node "Cardmere" and from miFarhollow.
#include "MainUnit.h"
#include "db/testdb.h"
#include "qvtest/app.h"
#include "ui/prompter.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using lintrel::TInterFrm;
using lintrel::TMainFrm;
using qv::ui::Answer;

namespace {

QList<QWidget*> cardWindows() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QLatin1String("Cardmere")) out << w;
    return out;
}

struct Launcher : ::testing::Test {
    qv::testdb::TempDatabase db;
    qv::ui::ScriptedPrompter boxes;
    std::unique_ptr<TMainFrm> frm;

    void SetUp() override {
        qvtest::app("farhollow_launcher_tests");
        const int userId = db.addUser({QStringLiteral("张三"), QStringLiteral("小张"), QStringLiteral("pw"),
                                       QStringLiteral("Head005"), QStringLiteral("4"), QStringLiteral("1")});
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("QV_BIN_DIR") + QStringLiteral("/Farhollow.so"),
                                db.dir() + QStringLiteral("/Farhollow.so")));
        frm = std::make_unique<TMainFrm>(db.dir());
        frm->runSignIn = [userId, this](TInterFrm&) {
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
};

TEST_F(Launcher, TheNodeAndTheMenuItemStartOneCardWindowInSlotFour) {
    QTreeWidgetItem* node = nullptr;
    for (QTreeWidgetItemIterator it(frm->tvDll); *it; ++it)
        if ((*it)->text(0) == QLatin1String("Cardmere")) node = *it;
    ASSERT_NE(node, nullptr);
    frm->tvDll->setCurrentItem(node);
    frm->tvDllDblClick();
    ASSERT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    ASSERT_EQ(cardWindows().size(), 1);
    QPointer<QWidget> first = cardWindows().front();
    EXPECT_NE(frm->ModuleHandles.handle(4), nullptr);
    EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("UserName"))->text(), "小张");

    QAction* item = frm->findMenuItem(QStringLiteral("miFarhollow"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_EQ(cardWindows().size(), 1);
    EXPECT_EQ(cardWindows().front(), first.data());

    // Leaving the launcher unloads the module and its open window.
    frm->show();
    boxes.answers = {Answer::Ok};
    EXPECT_TRUE(frm->close());
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(frm->ModuleHandles.handle(4), nullptr);
    frm.reset();
}

}  // namespace
