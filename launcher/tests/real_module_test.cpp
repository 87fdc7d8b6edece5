// The launcher with a real module of the build: its window opens from the menu and the tree, fits
// the 1024x768 desktop, and goes with its library at the close sequence.
#include <QFile>
#include <QLayout>
#include <QPointer>
#include <QWidget>

#include <memory>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "InterUnit.h"
#include "MainUnit.h"
#include "db/testdb.h"
#include "qvtest/duel.h"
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

// Every module window opens maximized, and asks for no more than the launcher's client area on a
// 1024x768 desktop with a window manager, so the manager can maximize it with all its controls on
// the screen. The duels open after player two signs in.
TEST(RealModules, EveryModuleWindowOpensMaximizedWithinA1024x768Desktop) {
    struct Module {
        const char* file;
        int slot;
        bool duel;
    };
    const Module modules[] = {{"Learn", 1, false},     {"Farhollow", 4, false},  {"Tumblestack", 5, false},
                              {"Cobbleton", 6, false}, {"Dominoes", 7, false},   {"Sentence", 8, false},
                              {"Wordduel", 21, true},  {"Tumbleduel", 25, true}, {"Tileduel", 27, false}};
    const QSize desktop(1016, 731);
    test::ensureApp();
    qv::testdb::TempDatabase db;
    db.addWords(40, QStringLiteral("w"), 4, 1);
    const int id = db.addUser({QStringLiteral("u"), QStringLiteral("U"), QStringLiteral("p"), QStringLiteral("Head002"),
                               QStringLiteral("4"), QStringLiteral("1")});
    db.addUser({QStringLiteral("u2"), QStringLiteral("U2"), QStringLiteral("p2"), QStringLiteral("Head004")});
    for (const Module& m : modules) {
        const QString so = QStringLiteral("/%1.so").arg(QLatin1String(m.file));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QV_BIN) + so, db.dir() + so)) << m.file << " is not built";
    }
    qv::ui::ScriptedPrompter boxes;
    TMainFrm frm(db.dir());
    frm.runSignIn = [&frm, id](TInterFrm&) {
        frm.Systems.UserID = id;
        frm.Systems.UserName = QStringLiteral("U");
        return true;
    };
    ASSERT_TRUE(frm.FormCreate());
    frm.show();
    for (const Module& m : modules) {
        SCOPED_TRACE(m.file);
        bool signedIn = false;
        if (m.duel) qvtest::answerSecondPlayer(QStringLiteral("u2"), QStringLiteral("p2"), 0, &signedIn);
        frm.LaunchModule(QLatin1String(m.file) + QStringLiteral(".dll"), m.slot);
        EXPECT_EQ(signedIn, m.duel);
        QWidget* w = moduleWindow(&frm);
        ASSERT_NE(w, nullptr);
        w->layout()->activate();
        EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
        for (const QSize asked : {w->minimumSize(), w->minimumSizeHint()}) {
            EXPECT_LE(asked.width(), desktop.width());
            EXPECT_LE(asked.height(), desktop.height());
        }
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    boxes.answers = {qv::ui::Answer::Ok};
    EXPECT_TRUE(frm.close());
}

}  // namespace
