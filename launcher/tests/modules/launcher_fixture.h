#pragma once
// The real launcher window, signed in on a test database with a built module copied beside it, for
// the tests that start a module from the launcher's tree and menu.
#include "MainUnit.h"
#include "db/testdb.h"
#include "qvtest/app.h"
#include "ui/prompter.h"

#include <QAction>
#include <QFile>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace lintrel::test {

class LauncherTest : public ::testing::Test {
protected:
    // `module` ("Learn") is copied from the build beside the launcher; the user chose book 4, class 1.
    void startLauncher(const char* appName, const QString& module) {
        qvtest::app(appName);
        userId = db.addUser({QStringLiteral("张三"), QStringLiteral("小张"), QStringLiteral("pw"),
                             QStringLiteral("Head005"), QStringLiteral("4"), QStringLiteral("1")});
        const QString file = QStringLiteral("/%1.so").arg(module);
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("QV_BIN_DIR") + file, db.dir() + file));
        frm = std::make_unique<lintrel::TMainFrm>(db.dir());
        frm->runSignIn = [this](lintrel::TInterFrm&) {
            qvtest::signIn(frm->Systems, userId);
            return true;
        };
        ASSERT_TRUE(frm->FormCreate());
    }
    // The launcher's close sequence (its question answered), which unloads the modules.
    bool closeLauncher() {
        closed_ = true;
        frm->show();
        boxes.answers = {qv::ui::Answer::Ok};
        return frm->close();
    }
    void TearDown() override {
        // The modules go before the database does.
        if (frm && !closed_) closeLauncher();
        frm.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void startFromTree(const QString& group, const QString& caption) {
        QTreeWidgetItem* found = nullptr;
        for (int g = 0; g < frm->tvDll->topLevelItemCount(); ++g) {
            QTreeWidgetItem* node = frm->tvDll->topLevelItem(g);
            if (node->text(0) != group) continue;
            for (int i = 0; i < node->childCount(); ++i)
                if (node->child(i)->text(0) == caption) found = node->child(i);
        }
        ASSERT_NE(found, nullptr);
        frm->tvDll->setCurrentItem(found);
        frm->tvDllDblClick();
    }
    void startFromMenu(const QString& item) {
        QAction* action = frm->findMenuItem(item);
        ASSERT_NE(action, nullptr);
        action->trigger();
    }

    qv::testdb::TempDatabase db;
    qv::ui::ScriptedPrompter boxes;
    std::unique_ptr<lintrel::TMainFrm> frm;
    int userId = 0;

private:
    bool closed_ = false;
};

}  // namespace lintrel::test
