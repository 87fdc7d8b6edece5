#pragma once
// The real launcher window with a real module of the build beside it, for a module's launcher test:
// signed in as 张三 / 小张 (books "4", classes "1") on a database of its own; the launcher's close
// sequence runs at the end, so the module is unloaded before the database goes.
#include "MainUnit.h"
#include "db/testdb.h"
#include "qvtest/app.h"
#include "ui/prompter.h"

#include <QAction>
#include <QFile>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace qvtest {

class LauncherTest : public ::testing::Test {
protected:
    // `module` is the file name in the build's output folder, e.g. "Learn.so".
    explicit LauncherTest(QString module) : module_(std::move(module)) {}

    void SetUp() override {
        app("launcher_module_tests");
        userId = db.addUser({QStringLiteral("张三"), QStringLiteral("小张"), QStringLiteral("pw"),
                             QStringLiteral("Head005"), QStringLiteral("4"), QStringLiteral("1")});
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("QV_BIN_DIR") + u'/' + module_, db.dir() + u'/' + module_));
        frm = std::make_unique<lintrel::TMainFrm>(db.dir());
        frm->runSignIn = [this](lintrel::TInterFrm&) {
            signIn(frm->Systems, userId);
            return true;
        };
        ASSERT_TRUE(frm->FormCreate());
    }
    void TearDown() override {
        if (frm) {
            frm->show();
            boxes.answers = {qv::ui::Answer::Ok};
            frm->close();
        }
        frm.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A double-click on the first tree node with this caption.
    void startFromTree(const QString& caption) {
        QTreeWidgetItem* found = nullptr;
        for (QTreeWidgetItemIterator it(frm->tvDll); *it && !found; ++it)
            if ((*it)->text(0) == caption) found = *it;
        ASSERT_NE(found, nullptr) << caption.toStdString();
        frm->tvDll->setCurrentItem(found);
        frm->tvDllDblClick();
    }
    // A click on the "文件" menu item with this name.
    void startFromMenu(const QString& item) {
        QAction* a = frm->findMenuItem(item);
        ASSERT_NE(a, nullptr) << item.toStdString();
        a->trigger();
    }

    qv::testdb::TempDatabase db;
    qv::ui::ScriptedPrompter boxes;
    std::unique_ptr<lintrel::TMainFrm> frm;
    int userId = 0;

private:
    QString module_;
};

}  // namespace qvtest
