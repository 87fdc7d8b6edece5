#pragma once
// A real launcher window, signed in on a test database, with a copy of one built module beside it,
// for the tests that start a module from the launcher's tree and menu. Needs lintrel_core.
#include "MainUnit.h"
#include "db/testdb.h"
#include "qvtest/app.h"
#include "ui/prompter.h"

#include <QFile>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace qvtest {

class LauncherWithModule : public ::testing::Test {
protected:
    // `module` is the file name in build/bin ("Learn.so"); `app` names the test process.
    LauncherWithModule(const char* app, QString module) : app_(app), module_(std::move(module)) {}

    void SetUp() override {
        qvtest::app(app_);
        userId = db.addUser({QStringLiteral("张三"), QStringLiteral("小张"), QStringLiteral("pw"),
                             QStringLiteral("Head005"), QStringLiteral("4"), QStringLiteral("1")});
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("QV_BIN_DIR") + u'/' + module_, db.dir() + u'/' + module_));
        frm = std::make_unique<lintrel::TMainFrm>(db.dir());
        frm->runSignIn = [this](lintrel::TInterFrm&) {
            qvtest::signIn(frm->Systems, userId);
            return true;
        };
        ASSERT_TRUE(frm->FormCreate());
    }
    // The launcher's close sequence unloads the modules before the database goes.
    void TearDown() override {
        closeLauncher();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Closes the launcher as the user would (its question answered OK); true when it closed.
    bool closeLauncher() {
        if (!frm) return true;
        frm->show();
        boxes.answers = {qv::ui::Answer::Ok};
        const bool closed = frm->close();
        frm.reset();
        return closed;
    }
    // Double-clicks the node `caption` under the group `group` of the module tree.
    void startFromTree(const QString& group, const QString& caption) {
        QTreeWidgetItem* found = nullptr;
        for (int g = 0; g < frm->tvDll->topLevelItemCount(); ++g) {
            QTreeWidgetItem* top = frm->tvDll->topLevelItem(g);
            if (top->text(0) != group) continue;
            for (int i = 0; i < top->childCount(); ++i)
                if (top->child(i)->text(0) == caption) found = top->child(i);
        }
        ASSERT_NE(found, nullptr) << caption.toStdString();
        frm->tvDll->setCurrentItem(found);
        frm->tvDllDblClick();
    }
    void startFromMenu(const QString& name) {
        QAction* item = frm->findMenuItem(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        item->trigger();
    }

    qv::testdb::TempDatabase db;
    qv::ui::ScriptedPrompter boxes;
    std::unique_ptr<lintrel::TMainFrm> frm;
    int userId = 0;

private:
    const char* app_;
    QString module_;
};

}  // namespace qvtest
