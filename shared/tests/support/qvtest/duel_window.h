#pragma once
// A duel window of type F offscreen on a test database, with the fakes of platform/ui: player one
// "u1" (book 4 unless a test chooses others, class 1) signed in, player two "u2" signed in through
// the second-player dialog.
#include "UserTable.h"
#include "db/testdb.h"
#include "qvtest/app.h"
#include "qvtest/duel.h"
#include "qvtest/names.h"
#include "speech/engine.h"
#include "tsPublic.h"
#include "ui/clock.h"
#include "ui/pacer.h"
#include "ui/prompter.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace qvtest {

template <class F>
class DuelWindowTest : public ::testing::Test {
protected:
    void addPlayers(const char* appName) {
        app(appName);
        qv::shared::SetLauncherDir(db.dir());
        one = db.addUser({QStringLiteral("u1"), QStringLiteral("小明"), QStringLiteral("a"), QStringLiteral("Head002"),
                          QStringLiteral("4"), QStringLiteral("1")});
        two = db.addUser({QStringLiteral("u2"), QStringLiteral("小红"), qv::shared::StoredPassword(QStringLiteral("b")),
                          QStringLiteral("Head004")});
    }
    void TearDown() override {
        w.reset();
        qv::shared::SetLauncherDir({});
    }
    // Player two signs in; player one plays the mouse with mode 0, the keyboard with mode 1.
    bool open(int mode = 0, const QString& books = QStringLiteral("4")) {
        w = std::make_unique<F>();
        qv::shared::Systems s;
        s.UserID = one;
        s.UserNumber = QStringLiteral("u1");
        s.UserName = nameOne;
        s.HeadName = QStringLiteral("Head002");
        s.DefBook = books;
        s.DefClass = QStringLiteral("1");
        s.Connection = &db.connection();
        answerSecondPlayer(QStringLiteral("u2"), QStringLiteral("b"), mode);
        if (!w->ApplySystems(s)) return false;
        w->resize(1280, 800);
        w->show();
        return true;
    }
    // "返回" in the dialog: the window refuses to open.
    bool cancelOpen() {
        w = std::make_unique<F>();
        qv::shared::Systems s;
        s.Connection = &db.connection();
        answerSecondPlayer(QString(), QString());
        return w->ApplySystems(s);
    }
    // Both players' nicknames: player one's in the settings record, player two's in the user table.
    void nameBoth(const QString& name) {
        nameOne = name;
        qv::db::exec(db.connection(), QStringLiteral("UPDATE TUser SET UserName = :n WHERE UserID = :u"),
                     {{"n", name}, {"u", two}});
    }
    // Both players named as long as a login id: the window opens within the smallest desktop with
    // each name elided in its place.
    void expectLongNamesFit() {
        nameBoth(longName());
        ASSERT_TRUE(open());
        QCoreApplication::processEvents();
        expectFitsSmallDesktop(*w);
        expectElided(w->UserL(), longName());
        expectElided(w->UserR(), longName());
    }
    int grade(int user, int word) {
        return qv::db::scalar(db.connection(),
                              QStringLiteral("SELECT Grade FROM TUserStatus WHERE UserID = :u AND WordID = :w"),
                              {{"u", user}, {"w", word}})
            .toInt();
    }

    qv::testdb::TempDatabase db;
    qv::ui::ScriptedPrompter prompter;
    qv::ui::FakePacer pacer;
    qv::ui::SeededRandom random{3};
    qv::speech::FakeEngines engines;
    int one = 0, two = 0;
    QString nameOne = QStringLiteral("小明");
    std::unique_ptr<F> w;
};

}  // namespace qvtest
