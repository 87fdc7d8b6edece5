#pragma once
// The fixture of both dominoes windows' tests: a database of their own, scripted boxes, a fixed
// clock, every blank on the first character (so a test knows its tiles), recorded speech, and the
// window opened on the words given, in alphabetical order.
#include "db/testdb.h"
#include "qvtest/app.h"
#include "speech/engine.h"
#include "tsControl.h"
#include "tsPublic.h"
#include "ui/clock.h"
#include "ui/prompter.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace qvtest {

struct FirstCharacter : qv::ui::Random {
    FirstCharacter() { qv::ui::setRandom(this); }
    ~FirstCharacter() override { qv::ui::setRandom(nullptr); }
    int below(int) override { return 0; }
    double unit() override { return 0; }
};

template <class Frm>
struct TileWindowTest : ::testing::Test {
    qv::testdb::TempDatabase db;
    qv::ui::ScriptedPrompter prompter;
    qv::ui::FakeClock clock;
    FirstCharacter random;
    qv::speech::FakeEngines engines;
    int user = 0;
    QPointer<Frm> w;

    virtual const char* appName() const = 0;
    void SetUp() override {
        qvtest::app(appName());
        qv::shared::SetLauncherDir(db.dir());
        user = db.addUser({QStringLiteral("u1"), QStringLiteral("小明")});
    }
    void TearDown() override {
        delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qv::shared::SetLauncherDir({});
    }
    void open(std::initializer_list<const char*> words) {
        for (const char* word : words) db.addWord({QString::fromLatin1(word), QStringLiteral("词义"), 1, 4});
        w = new Frm;
        qv::shared::Systems s;
        s.UserID = user;
        s.UserName = QStringLiteral("小明");
        s.HeadName = QStringLiteral("Head003");
        s.DefBook = QStringLiteral("4");
        s.DefClass = QStringLiteral("1");
        s.GroupSize = 10;
        s.OrderMode = qv::shared::woAlphabet;
        s.Connection = &db.connection();
        s.Speak = true;
        w->ApplySystems(s);
        w->resize(1200, 800);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    qv::shared::TWordStyle* tile(int i) const { return w->tile(i); }
    QWidget* cell(int i, int c = 0) const { return tile(i)->Cells()[size_t(c)]; }
};

}  // namespace qvtest
