#pragma once
// The fixture of both dominoes windows' tests: the window fakes, every blank on the first character
// (so a test knows its tiles), and the window opened on the words given, in alphabetical order.
#include "qvtest/app.h"
#include "qvtest/fakes.h"
#include "tsControl.h"
#include "tsPublic.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace qvtest {

// Made after the fakes' seeded source, so it is the one in use.
struct FirstCharacter : qv::ui::Random {
    FirstCharacter() { qv::ui::setRandom(this); }
    ~FirstCharacter() override { qv::ui::setRandom(nullptr); }
    int below(int) override { return 0; }
    double unit() override { return 0; }
};

template <class Frm>
struct TileWindowTest : ::testing::Test, WindowFakes {
    TileWindowTest() : WindowFakes(7) {}
    FirstCharacter firstCharacter;
    int user = 0;
    QString userName = QStringLiteral("小明");
    QPointer<Frm> w;

    virtual const char* appName() const = 0;
    void SetUp() override {
        qvtest::app(appName());
        user = db.addUser({QStringLiteral("u1"), QStringLiteral("小明")});
    }
    void TearDown() override {
        delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void open(std::initializer_list<const char*> words) {
        for (const char* word : words) db.addWord({QString::fromLatin1(word), QStringLiteral("词义"), 1, 4});
        w = new Frm;
        qv::shared::Systems s = qvtest::studySystems(db.connection(), user);
        s.OrderMode = qv::shared::woAlphabet;
        s.Sound = false;
        s.UserName = userName;
        s.HeadName = QStringLiteral("Head003");
        w->ApplySystems(s);
        w->resize(1200, 800);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    qv::shared::TWordStyle* tile(int i) const { return w->tile(i); }
    QWidget* cell(int i, int c = 0) const { return tile(i)->Cells()[size_t(c)]; }
};

}  // namespace qvtest
