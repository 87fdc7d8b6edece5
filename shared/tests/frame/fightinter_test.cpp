// The second-player sign-in dialog of the duels.
#include "FightInter.h"
#include "Passwords.h"
#include "UserTable.h"
#include "db/testdb.h"
#include "../support/qvtest/app.h"
#include "../support/qvtest/names.h"
#include "ui/prompter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace qv::shared;
using qv::testdb::TempDatabase;

namespace {

struct Dialog : ::testing::Test {
    TempDatabase db;
    qv::ui::ScriptedPrompter boxes;
    int one = 0, abc = 0, ab = 0;
    std::unique_ptr<TFightInterFrm> d;

    void SetUp() override {
        qvtest::app("frame_tests");
        one = db.addUser({QStringLiteral("p1"), QStringLiteral("甲"), StoredPassword(QStringLiteral("x")),
                          QStringLiteral("Head003")});
        // "abc" is listed before "ab": a prefix look-up of "ab" finds "abc".
        abc = db.addUser({QStringLiteral("abc"), QStringLiteral("长"), StoredPassword(QStringLiteral("c")),
                          QStringLiteral("Head007")});
        ab = db.addUser({QStringLiteral("ab"), QStringLiteral("短"), QStringLiteral("plain"), QStringLiteral("")});
        Systems s;
        s.UserID = one;
        s.UserNumber = QStringLiteral("p1");
        s.UserName = QStringLiteral("甲");
        s.HeadName = QStringLiteral("Head003");
        s.Connection = &db.connection();
        d = std::make_unique<TFightInterFrm>(s);
        d->show();
    }
    void TearDown() override { d.reset(); }

    QString head(int id) {
        return qv::db::scalar(db.connection(), QStringLiteral("SELECT headName FROM TUser WHERE UserID = :u"),
                              {{"u", id}})
            .toString();
    }
    bool ok(const QString& number, const QString& password) {
        d->edNumber->setText(number);
        d->edPass->setText(password);
        d->btnOKClick();
        return d->QDialog::result() == QDialog::Accepted;
    }
};

TEST_F(Dialog, ShowsPlayerOneAndLooksPlayerTwoUpByTheBeginningOfTheId) {
    EXPECT_EQ(d->Edit3->text(), "p1");
    EXPECT_EQ(d->Edit1->text(), "甲");
    EXPECT_EQ(d->ComboBox1->currentText(), "Head003");
    EXPECT_FALSE(d->Image2->pixmap().isNull());
    // Player two's picture shows the avatar its box names, before anyone is looked up.
    EXPECT_EQ(d->cbHead->currentText(), "Head001");
    EXPECT_FALSE(d->ImageHead->pixmap().isNull());
    EXPECT_EQ(d->DBLookupComboBox1->count(), 3);

    d->edNumber->setText(QStringLiteral("a"));
    d->edNumberExit();
    EXPECT_EQ(d->edName->text(), "长");
    EXPECT_EQ(d->cbHead->currentText(), "Head007");
    EXPECT_FALSE(d->ImageHead->pixmap().isNull());
    // The whole id finds its own user, not the longer one listed first; empty fields get defaults.
    d->edNumber->setText(QStringLiteral("ab"));
    d->edNumberExit();
    EXPECT_EQ(d->edName->text(), "短");
    EXPECT_EQ(d->cbHead->currentText(), "Head001");
    d->DBLookupComboBox1CloseUp(1);
    EXPECT_EQ(d->edNumber->text(), "abc");
    EXPECT_EQ(d->edName->text(), "长");
}

// Player two is the one who signs in here: the dialog opens with the typing in player two's login box.
TEST_F(Dialog, OpensWithTheFocusInPlayerTwosLoginBox) {
    d->activateWindow();
    for (int i = 0; i < 100 && !d->isActiveWindow(); ++i) QApplication::processEvents();
    ASSERT_TRUE(d->isActiveWindow());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName().toStdString(), "edNumber");
}

// Nicknames of 50 characters (login ids left as nicknames) stay within their boxes, the whole name
// in the tooltip; the dialog keeps its size.
TEST(FightInterNames, ALongNameIsElidedInItsBox) {
    qvtest::app("frame_tests");
    TempDatabase db;
    Systems s;
    s.UserNumber = QStringLiteral("p1");
    s.UserName = qvtest::longName();
    s.Connection = &db.connection();
    db.addUser({QStringLiteral("p2"), qvtest::longName(), QStringLiteral("pw")});
    TFightInterFrm d(s);
    d.show();
    qvtest::expectElided(d.Edit1, qvtest::longName(), d.Edit1->width());
    // Player two's box stays editable: it shows the name from its beginning, the whole name in its tooltip.
    d.edNumber->setText(QStringLiteral("p2"));
    d.edNumberExit();
    EXPECT_EQ(d.edName->text(), qvtest::longName());
    EXPECT_EQ(d.edName->cursorPosition(), 0);
    EXPECT_EQ(d.edName->toolTip().toStdString(), qvtest::longName().toStdString());
    EXPECT_EQ(d.size(), QSize(531, 359));
}

TEST_F(Dialog, TheIdListOpensUnderTheIdBoxInsideTheDialog) {
    QComboBox* ids = d->DBLookupComboBox1;
    ids->showPopup();
    QWidget* list = ids->view()->window();
    ASSERT_NE(list, d.get());
    ASSERT_TRUE(list->isVisible());
    const QRect shown = list->geometry();
    const QRect box(d->edNumber->mapToGlobal(QPoint(0, 0)), d->edNumber->size());
    const QRect dialog(d->mapToGlobal(QPoint(0, 0)), d->size());
    EXPECT_EQ(shown.left(), box.left());
    EXPECT_EQ(shown.right(), ids->mapToGlobal(QPoint(ids->width() - 1, 0)).x());
    EXPECT_TRUE(shown.top() > box.bottom() || shown.bottom() < box.top());  // under the box, or above it
    EXPECT_LE(shown.right(), dialog.right());
    ids->hidePopup();
}

TEST_F(Dialog, OkNeedsTheExactIdAndItsPasswordAndUpgradesAPlainOne) {
    EXPECT_FALSE(ok(QStringLiteral("zz"), QStringLiteral("c")));
    EXPECT_EQ(boxes.lastText(), "用户不存在，请注册或重新输入！");
    EXPECT_FALSE(ok(QStringLiteral("a"), QStringLiteral("c")));
    EXPECT_EQ(boxes.lastText(), "用户名密码有误，请重新输入！");
    EXPECT_FALSE(ok(QStringLiteral("ab"), QStringLiteral("c")));
    EXPECT_EQ(boxes.lastText(), "用户名密码有误，请重新输入！");
    EXPECT_TRUE(ok(QStringLiteral("ab"), QStringLiteral("plain")));
    const SecondPlayer p = d->secondPlayer();
    EXPECT_EQ(p.UserID, ab);
    EXPECT_EQ(p.UserNumber, "ab");
    EXPECT_EQ(p.InputMode, 0);
    const QString stored =
        qv::db::scalar(db.connection(), QStringLiteral("SELECT UserPassword FROM TUser WHERE UserID = :u"), {{"u", ab}})
            .toString();
    EXPECT_NE(stored, "plain");
    EXPECT_TRUE(PasswordMatches(QStringLiteral("plain"), stored));
    // Nothing but a changed avatar is written: ab's empty avatar stays empty.
    EXPECT_EQ(head(ab), "");
}

// Another launcher on the same database, while this dialog is open: player two is checked against the
// users as they are when "确 定" is pressed, not as the list read them when the dialog opened.
TEST_F(Dialog, PlayerTwoIsCheckedAgainstTheDatabaseAtOk) {
    qv::db::Connection other(db.path());
    const QString digestOfNew = StoredPassword(QStringLiteral("new"));
    // abc's password changed there: the old one is refused, the new one signs in.
    qv::db::exec(other, QStringLiteral("update TUser set UserPassword = :p where UserID = :u"),
                 {{"p", StoredPassword(QStringLiteral("c2"))}, {"u", abc}});
    EXPECT_FALSE(ok(QStringLiteral("abc"), QStringLiteral("c")));
    EXPECT_EQ(boxes.lastText(), "用户名密码有误，请重新输入！");
    EXPECT_TRUE(ok(QStringLiteral("abc"), QStringLiteral("c2")));
    EXPECT_EQ(d->secondPlayer().UserID, abc);

    // ab's plain password changed there: the old one is refused and the change is kept.
    d->setResult(0);
    qv::db::exec(other, QStringLiteral("update TUser set UserPassword = :p where UserID = :u"),
                 {{"p", digestOfNew}, {"u", ab}});
    EXPECT_FALSE(ok(QStringLiteral("ab"), QStringLiteral("plain")));
    EXPECT_EQ(boxes.lastText(), "用户名密码有误，请重新输入！");
    EXPECT_EQ(
        qv::db::scalar(db.connection(), QStringLiteral("SELECT UserPassword FROM TUser WHERE UserID = :u"), {{"u", ab}})
            .toString(),
        digestOfNew);
    EXPECT_TRUE(ok(QStringLiteral("ab"), QStringLiteral("new")));

    // A user registered there is found by the boxes and signs in; the beginning of that id is a wrong
    // id, not an unknown user.
    d->setResult(0);
    const int newbie = UserTable(&other)
                           .addUser(QStringLiteral("newbie"), QStringLiteral("新"), StoredPassword(QStringLiteral("n")),
                                    QStringLiteral("Head011"))
                           .user.UserID;
    EXPECT_FALSE(ok(QStringLiteral("newb"), QStringLiteral("n")));
    EXPECT_EQ(boxes.lastText(), "用户名密码有误，请重新输入！");
    d->edNumber->setText(QStringLiteral("newbie"));
    d->edNumberExit();
    EXPECT_EQ(d->edName->text(), "新");
    EXPECT_EQ(d->cbHead->currentText(), "Head011");
    EXPECT_TRUE(ok(QStringLiteral("newbie"), QStringLiteral("n")));
    EXPECT_EQ(d->secondPlayer().UserID, newbie);
    EXPECT_EQ(d->secondPlayer().UserName, "新");
}

TEST_F(Dialog, PlayerOneMayBePlayerTwoAndAChosenAvatarIsStoredOnlyOnOk) {
    d->cbHead->setCurrentText(QStringLiteral("Head012"));
    d->suiButton1->click();
    EXPECT_EQ(d->QDialog::result(), QDialog::Rejected);
    EXPECT_EQ(head(abc), "Head007");

    d->edNumber->setText(QStringLiteral("abc"));
    d->edNumberExit();
    d->cbHead->setCurrentText(QStringLiteral("Head012"));
    EXPECT_FALSE(ok(QStringLiteral("abc"), QStringLiteral("wrong")));
    EXPECT_EQ(head(abc), "Head007");
    EXPECT_TRUE(ok(QStringLiteral("abc"), QStringLiteral("c")));
    EXPECT_EQ(head(abc), "Head012");

    d->setResult(0);
    EXPECT_TRUE(ok(QStringLiteral("p1"), QStringLiteral("x")));
    EXPECT_EQ(d->secondPlayer().UserID, one);
}

TEST_F(Dialog, TheModeOfPlayerTwoIsAlwaysTheOtherDevice) {
    EXPECT_FALSE(d->cbModeR->isEnabled());
    EXPECT_EQ(d->cbModeR->currentIndex(), 1);
    d->cbMode->setCurrentIndex(1);
    EXPECT_EQ(d->cbModeR->currentText(), "鼠标");
    EXPECT_TRUE(ok(QStringLiteral("abc"), QStringLiteral("c")));
    EXPECT_EQ(d->secondPlayer().InputMode, 1);
    d->cbMode->setCurrentIndex(0);
    EXPECT_EQ(d->cbModeR->currentText(), "键盘");
}

// Every user can be player two, also the one whose id is 34.
TEST(FightInterUsers, NoUserIsLeftOut) {
    qvtest::app("frame_tests");
    TempDatabase db;
    int last = 0;
    db.begin();
    while (last < 34) last = db.addUser({QStringLiteral("u%1").arg(last + 1), QString(), QStringLiteral("pw")});
    db.commit();
    ASSERT_EQ(last, 34);
    Systems s;
    s.Connection = &db.connection();
    TFightInterFrm d(s);
    d.FormShow();
    EXPECT_EQ(d.DBLookupComboBox1->count(), 34);
    d.edNumber->setText(QStringLiteral("u34"));
    d.edPass->setText(QStringLiteral("pw"));
    d.btnOKClick();
    EXPECT_EQ(d.secondPlayer().UserID, 34);
}

// The modal form the duels use: "返回" gives no second player.
TEST(FightInterModal, ReturnGivesNoPlayer) {
    qvtest::app("frame_tests");
    TempDatabase db;
    Systems s;
    s.Connection = &db.connection();
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<TFightInterFrm*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->suiButton1->click();
    });
    EXPECT_FALSE(signInSecondPlayer(s));
}

}  // namespace
