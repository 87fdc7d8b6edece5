// The launcher with a real module of the build: its window opens from the menu and the tree, and
// goes with its library at the close sequence.
#include <QFile>
#include <QPointer>
#include <QWidget>

#include <memory>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "InterUnit.h"
#include "MainUnit.h"
#include "db/testdb.h"
#include "support.h"
#include "ui/prompter.h"

using namespace lintrel;

namespace {

QWidget* moduleWindow(const QWidget* launcher) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != launcher && QString::fromLatin1(w->metaObject()->className()).endsWith("TChildFrm"))
            return w;
    return nullptr;
}

// A launcher signed in on a database of its own, with a copy of the built Learn.so beside it.
class RealModule : public ::testing::Test {
protected:
    void SetUp() override {
        const QString learn = QStringLiteral(QV_BIN "/Learn.so");
        if (!QFile::exists(learn)) GTEST_SKIP() << "Learn.so is not built";
        test::ensureApp();
        db.addWords(40, QStringLiteral("w"), 4, 0);
        const int id = db.addUser({QStringLiteral("u"), QStringLiteral("U"), QStringLiteral("p")});
        copy = db.dir() + QStringLiteral("/Learn.so");
        ASSERT_TRUE(QFile::copy(learn, copy));
        frm = std::make_unique<TMainFrm>(db.dir());
        frm->runSignIn = [this, id](TInterFrm&) {
            frm->Systems.UserID = id;
            return true;
        };
        ASSERT_TRUE(frm->FormCreate());
        frm->show();
    }

    qv::testdb::TempDatabase db;
    QString copy;
    qv::ui::ScriptedPrompter boxes;
    std::unique_ptr<TMainFrm> frm;
};

TEST_F(RealModule, LearnOpensOnceAndClosesWithTheLauncher) {
    frm->findMenuItem(QStringLiteral("miLearn"))->trigger();
    QPointer<QWidget> window = moduleWindow(frm.get());
    ASSERT_NE(window, nullptr);
    frm->LaunchModule(QStringLiteral("Learn.dll"), 1);  // as the tree does: the same window is raised
    EXPECT_EQ(moduleWindow(frm.get()), window.data());
    EXPECT_TRUE(boxes.shown.empty());

    boxes.answers = {qv::ui::Answer::Ok};
    EXPECT_TRUE(frm->close());
    EXPECT_TRUE(window.isNull());
}

TEST_F(RealModule, StartedAgainAfterItsWindowClosedItStillUnloadsAtExit) {
    frm->LaunchModule(QStringLiteral("Learn.dll"), 1);
    QPointer<QWidget> first = moduleWindow(frm.get());
    ASSERT_NE(first, nullptr);
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frm->LaunchModule(QStringLiteral("Learn.dll"), 1);
    QPointer<QWidget> second = moduleWindow(frm.get());
    ASSERT_NE(second, nullptr);

    boxes.answers = {qv::ui::Answer::Ok};
    EXPECT_TRUE(frm->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(moduleWindow(frm.get()), nullptr);
    void* still = dlopen(copy.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(still, nullptr);
    if (still) dlclose(still);
}

}  // namespace
