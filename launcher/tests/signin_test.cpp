// The sign-in and profile dialogs on a temporary word database.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>

#include "InterUnit.h"
#include "Passwords.h"
#include "RegisterUnit.h"
#include "db/testdb.h"
#include "support.h"
#include "ui/prompter.h"

using namespace lintrel;
using qv::ui::Answer;

// The wrong-password message, compared against the last message box by the tests that expect a
// refusal.
const QString kWrongPassword = QStringLiteral("用户名密码有误，请重新输入！");

namespace {

// Each test gets its own temporary database; systems points at its connection, and boxes records
// every message box the dialogs show and hands them the scripted answers.
class SignIn : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureApp();
        // Systems holds a pointer to the database's connection; db is declared before systems, so
        // it is destroyed after it and the pointer never outlives the connection.
        systems.Connection = &db.connection();
    }

    // A fresh dialog, shown as the launcher shows it.
    std::unique_ptr<TInterFrm> dialog() {
        auto d = std::make_unique<TInterFrm>(systems);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(d->FormShow());
        return d;
    }

    // A null name or head leaves those boxes as the dialog filled them from the login id; an empty
    // but non-null string blanks the name box and sets an empty avatar text, as one test does on
    // purpose. Returns whether the dialog was accepted.
    bool signIn(const QString& number, const QString& password, const QString& name = {}, const QString& head = {}) {
        auto d = dialog();
        d->edNumber->setText(number);
        // setText does not emit textEdited, so the signal is sent by hand to make the dialog look
        // the login id up, as it does when the user types.
        emit d->edNumber->textEdited(number);  // as if typed
        d->edPass->setText(password);
        if (!name.isNull()) d->edName->setText(name);
        if (!head.isNull()) d->cbHead->setCurrentText(head);
        d->btnOKClick();
        return d->result() == QDialog::Accepted;
    }

    // The column name is spliced into the query with arg, because only values can be bound; the id
    // is bound as a parameter.
    QVariant userValue(int id, const char* column) {
        return test::scalar(db.connection(), QStringLiteral("select %1 from TUser where UserID = :id").arg(column),
                            {{"id", id}});
    }

    // Counts the history rows flagged current; after a sign-in the tests expect exactly one.
    int currentRows() {
        return test::scalar(db.connection(), QStringLiteral("select count(*) from THisUser where isCurr <> 0")).toInt();
    }

    qv::testdb::TempDatabase db;
    qv::shared::Systems systems;
    qv::ui::ScriptedPrompter boxes;
};

TEST_F(SignIn, NewUserWithEmptyNicknameEntersWithTheLoginId) {
    // The single scripted answer accepts the new-user question; a second box would find no answer
    // left.
    boxes.answers = {Answer::Ok};  // "未注册的用户，是否添加用户？"
    ASSERT_TRUE(signIn(QStringLiteral("li@example.com"), QStringLiteral("pw"), QString(""), QString("")));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("询问..."));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("未注册的用户，是否添加用户？"));

    EXPECT_EQ(systems.UserNumber, QStringLiteral("li@example.com"));
    // The session shows the login id where the nickname is empty, while the row keeps the nickname
    // empty, as checked just below.
    EXPECT_EQ(systems.UserName, QStringLiteral("li@example.com"));
    EXPECT_EQ(systems.UserPassword, QStringLiteral("pw"));
    EXPECT_EQ(systems.HeadName, QStringLiteral("Head001"));
    EXPECT_EQ(userValue(systems.UserID, "UserName").toString(), QString());
    EXPECT_EQ(userValue(systems.UserID, "headName").toString(), QStringLiteral("Head001"));
    const QString stored = userValue(systems.UserID, "UserPassword").toString();
    // The new user's password is written as a digest from the start, never as plain text.
    EXPECT_TRUE(qv::passwords::isDigestForm(stored.toStdString()));
    EXPECT_EQ(currentRows(), 1);
}

TEST_F(SignIn, DecliningTheNewUserQuestionStoresNothing) {
    // Cancel declines the new-user question, so the sign-in fails and no user row is written.
    boxes.answers = {Answer::Cancel};
    EXPECT_FALSE(signIn(QStringLiteral("nobody"), QStringLiteral("pw")));
    EXPECT_EQ(test::scalar(db.connection(), QStringLiteral("select count(*) from TUser")).toInt(), 0);
}

TEST_F(SignIn, PlainStoredPasswordIsAcceptedOnceThenHeldAsDigest) {
    const int id = db.addUser({QStringLiteral("old"), QStringLiteral("Old"), QStringLiteral("plain")});
    ASSERT_TRUE(signIn(QStringLiteral("old"), QStringLiteral("plain")));
    EXPECT_EQ(systems.UserID, id);
    const QString stored = userValue(id, "UserPassword").toString();
    EXPECT_TRUE(qv::passwords::isDigestForm(stored.toStdString()));
    // The session keeps the password as typed, while the row now holds its digest.
    EXPECT_EQ(systems.UserPassword, QStringLiteral("plain"));  // the record holds what was typed

    EXPECT_TRUE(signIn(QStringLiteral("old"), QStringLiteral("plain")));
    // A second sign-in must not re-hash: with a fresh salt a new digest would differ from the
    // stored one, so equality shows the row was left alone.
    EXPECT_EQ(userValue(id, "UserPassword").toString(), stored);  // already a digest: left alone
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(SignIn, WrongPasswordIsRefusedAndNothingStored) {
    const int id =
        db.addUser({QStringLiteral("u"), QStringLiteral("U"), QStringLiteral("right"), QStringLiteral("Head003")});
    // The wrong password comes with a different avatar; the refusal must store neither the avatar
    // nor a current history row.
    EXPECT_FALSE(signIn(QStringLiteral("u"), QStringLiteral("wrong"), {}, QStringLiteral("Head009")));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("提示..."));
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("用户名密码有误，请重新输入！"));
    EXPECT_EQ(userValue(id, "UserPassword").toString(), QStringLiteral("right"));
    EXPECT_EQ(userValue(id, "headName").toString(), QStringLiteral("Head003"));
    EXPECT_EQ(currentRows(), 0);
}

TEST_F(SignIn, LoginIdIsMatchedExactlyNotByPrefix) {
    const int abc = db.addUser({QStringLiteral("abc"), QStringLiteral("Abc"), QStringLiteral("p1")});
    const int ab = db.addUser({QStringLiteral("ab"), QStringLiteral("Ab"), QStringLiteral("p2")});
    {
        // Typing fills the boxes from the user of that exact login id only.
        auto d = dialog();
        // "a" is the start of both other ids but no user's id, so the name box stays empty and the
        // avatar shows the default Head001.
        QTest::keyClicks(d->edNumber, QStringLiteral("a"));
        EXPECT_EQ(d->edName->text(), QString());
        EXPECT_EQ(d->cbHead->currentText(), QStringLiteral("Head001"));
        // With "ab" typed the id matches user ab exactly, and its nickname fills in.
        QTest::keyClicks(d->edNumber, QStringLiteral("b"));
        EXPECT_EQ(d->edName->text(), QStringLiteral("Ab"));
    }
    ASSERT_TRUE(signIn(QStringLiteral("ab"), QStringLiteral("p2")));
    EXPECT_EQ(systems.UserID, ab);
    // "a" belongs to nobody: it is a new login id, not "abc".
    boxes.answers = {Answer::Cancel};
    // "a" gets the new-user question, declined here, instead of signing in as "abc" with its
    // password.
    EXPECT_FALSE(signIn(QStringLiteral("a"), QStringLiteral("p1")));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("未注册的用户，是否添加用户？"));
    ASSERT_TRUE(signIn(QStringLiteral("abc"), QStringLiteral("p1")));
    EXPECT_EQ(systems.UserID, abc);
}

TEST_F(SignIn, NewLoginIdThatBeginsAnotherStartsBlank) {
    db.addUser({QStringLiteral("alice@example.com"), QStringLiteral("Alice"), QStringLiteral("secret"),
                QStringLiteral("Head005")});
    // Typing the login id a character at a time checks that each step fills or clears the boxes
    // from an exact match only.
    auto d = dialog();
    QTest::keyClicks(d->edNumber, QStringLiteral("alice"));
    EXPECT_EQ(d->edName->text(), QString());
    EXPECT_EQ(d->cbHead->currentText(), QStringLiteral("Head001"));
    QTest::keyClicks(d->edNumber, QStringLiteral("@example.com"));  // the whole login id: her boxes
    EXPECT_EQ(d->edName->text(), QStringLiteral("Alice"));
    EXPECT_EQ(d->cbHead->currentText(), QStringLiteral("Head005"));
    d->edPass->setText(QStringLiteral("secret"));
    // Twelve backspaces remove "@example.com" (1 + 7 + 1 + 3 characters), leaving "alice"; leaving
    // Alice's id clears her name, password and avatar again.
    for (int i = 0; i < 12; ++i) QTest::keyClick(d->edNumber, Qt::Key_Backspace);
    EXPECT_EQ(d->edNumber->text(), QStringLiteral("alice"));
    EXPECT_EQ(d->edName->text(), QString());
    EXPECT_EQ(d->edPass->text(), QString());
    EXPECT_EQ(d->cbHead->currentText(), QStringLiteral("Head001"));
    QTest::keyClicks(d->edPass, QStringLiteral("alicepw"));
    boxes.answers = {Answer::Ok};
    // Ok answers the new-user question: "alice" is a new user with no nickname, the default avatar
    // and the password typed after the boxes were cleared.
    d->btnOKClick();
    ASSERT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(userValue(systems.UserID, "UserNumber").toString(), QStringLiteral("alice"));
    EXPECT_EQ(userValue(systems.UserID, "UserName").toString(), QString());
    EXPECT_EQ(userValue(systems.UserID, "headName").toString(), QStringLiteral("Head001"));
    EXPECT_TRUE(qv::passwords::matches("alicepw", userValue(systems.UserID, "UserPassword").toString().toStdString()));
}

TEST_F(SignIn, SecondPersonTypesANewLoginIdOverTheRememberedOne) {
    // Three sign-ins in a row, each typed into the dialog as it comes up.
    for (const char* number : {"u1", "u2", "u3"}) {
        auto d = dialog();
        // The dialog is shown and activated so real key presses reach it and the login box's focus
        // can be checked.
        d->show();
        d->activateWindow();
        QApplication::processEvents();
        ASSERT_TRUE(d->edNumber->hasFocus());
        // The previous sign-in's id is remembered in the box; the id typed here must replace it
        // rather than be appended to it.
        QTest::keyClicks(d->edNumber, QString::fromLatin1(number));
        EXPECT_EQ(d->edNumber->text(), QString::fromLatin1(number));
        QTest::keyClicks(d->edPass, QStringLiteral("pw"));
        boxes.answers = {Answer::Ok};
        // Return in the password box signs in, as the OK button does.
        QTest::keyClick(d->edPass, Qt::Key_Return);
        ASSERT_EQ(d->result(), QDialog::Accepted) << number;
        EXPECT_EQ(systems.UserNumber, QString::fromLatin1(number));
    }
    // Three distinct rows, in insertion order, show that each typed id became its own user.
    EXPECT_EQ(
        test::scalar(db.connection(), QStringLiteral("select group_concat(UserNumber, ',') from TUser")).toString(),
        QStringLiteral("u1,u2,u3"));
}

TEST_F(SignIn, AvatarIsStoredOnlyAtSignIn) {
    const int id =
        db.addUser({QStringLiteral("h"), QStringLiteral("H"), QStringLiteral("p"), QStringLiteral("Head002")});
    {
        auto d = dialog();
        d->edNumber->setText(QStringLiteral("h"));
        d->cbHead->setCurrentText(QStringLiteral("Head007"));
        // The avatar was picked but the dialog was cancelled, so the stored avatar must still be
        // Head002.
        d->reject();  // picked, then cancelled
    }
    EXPECT_EQ(userValue(id, "headName").toString(), QStringLiteral("Head002"));
    ASSERT_TRUE(signIn(QStringLiteral("h"), QStringLiteral("p"), {}, QStringLiteral("Head007")));
    EXPECT_EQ(userValue(id, "headName").toString(), QStringLiteral("Head007"));
    EXPECT_EQ(systems.HeadName, QStringLiteral("Head007"));
}

TEST_F(SignIn, ExactlyOneCurrentHistoryRowAndTheDialogOffersIt) {
    db.addUser({QStringLiteral("first"), QStringLiteral("First"), QStringLiteral("1"), QStringLiteral("Head004")});
    // The second user has a null nickname and avatar, which the dialog shows as the login id and
    // Head001 (checked at the end).
    db.addUser({QStringLiteral("second"), QString(), QStringLiteral("2"), QString()});
    ASSERT_TRUE(signIn(QStringLiteral("first"), QStringLiteral("1")));
    ASSERT_TRUE(signIn(QStringLiteral("second"), QStringLiteral("2")));
    ASSERT_TRUE(signIn(QStringLiteral("first"), QStringLiteral("1")));
    EXPECT_EQ(currentRows(), 1);
    // Three sign-ins by two users leave one history row per login id, and only the latest user's
    // row is current.
    EXPECT_EQ(test::scalar(db.connection(), QStringLiteral("select count(*) from THisUser")).toInt(), 2);
    EXPECT_EQ(
        test::scalar(db.connection(), QStringLiteral("select UserNumber from THisUser where isCurr <> 0")).toString(),
        QStringLiteral("first"));

    auto d = dialog();
    // A fresh dialog opens on the current history row, filled from that user's record.
    EXPECT_EQ(d->edNumber->text(), QStringLiteral("first"));
    EXPECT_EQ(d->edName->text(), QStringLiteral("First"));
    EXPECT_EQ(d->cbHead->currentText(), QStringLiteral("Head004"));
    // The drop-down offers every login id in the history.
    EXPECT_EQ(d->DBLookupComboBox1->count(), 2);
    // Picking "second" fills its boxes; its empty nickname and avatar show the login id and Head001.
    d->DBLookupComboBox1Pick(d->DBLookupComboBox1->findText(QStringLiteral("second")));
    EXPECT_EQ(d->edNumber->text(), QStringLiteral("second"));
    EXPECT_EQ(d->edName->text(), QStringLiteral("second"));
    EXPECT_EQ(d->cbHead->currentText(), QStringLiteral("Head001"));
}

// Two launchers at their sign-in dialogs, on one database file, both register "dupuser": the one that
// answers the new-user question last finds the user the other made meanwhile and takes the existing
// user's path, with its password check, instead of making a second row.
TEST_F(SignIn, TwoLaunchersRegisteringOneLoginIdMakeOneUser) {
    // Asked first by the second launcher, then by the first, which registers before the second answers.
    struct Racing : qv::ui::ScriptedPrompter {
        // Runs at most once: std::exchange empties it on the first question, so the question the
        // first launcher asks from inside it is only answered by the script.
        std::function<void()> meanwhile;
        Answer ask(QWidget* parent, const QString& title, const QString& text, qv::ui::Buttons buttons,
                   qv::ui::Icon icon) override {
            if (auto other = std::exchange(meanwhile, {})) other();
            return ScriptedPrompter::ask(parent, title, text, buttons, icon);
        }
    };
    // The same password lets the second launcher in as the user the first just made; another
    // password is refused with the wrong-password message.
    const struct {
        const char* password;  // the second launcher's; the first's is "pw"
        bool signsIn;
    } cases[] = {{"pw", true}, {"other", false}};
    for (const auto& c : cases) {
        // Both tables are emptied so each case starts with no user and no history.
        qv::db::exec(db.connection(), QStringLiteral("delete from TUser; delete from THisUser"));
        // A second connection on the same database file stands in for a second launcher.
        qv::db::Connection secondDb(db.path());
        qv::shared::Systems secondSystems;
        secondSystems.Connection = &secondDb;
        auto first = dialog();
        TInterFrm second(secondSystems);
        ASSERT_TRUE(second.FormShow());
        for (TInterFrm* d : {first.get(), &second}) {
            d->edNumber->setText(QStringLiteral("dupuser"));
            // Both dialogs look up "dupuser" while it does not exist yet, so both will take the
            // new-user path.
            emit d->edNumber->textEdited(QStringLiteral("dupuser"));
        }
        first->edPass->setText(QStringLiteral("pw"));
        second.edPass->setText(QString::fromLatin1(c.password));
        Racing boxes;
        // While the second launcher's new-user question is up, the first launcher signs in and
        // creates the user.
        boxes.meanwhile = [&] { first->btnOKClick(); };
        second.btnOKClick();

        ASSERT_EQ(first->result(), QDialog::Accepted) << c.password;
        EXPECT_EQ(test::scalar(db.connection(), QStringLiteral("select count(*) from TUser")).toInt(), 1) << c.password;
        EXPECT_EQ(second.result() == QDialog::Accepted, c.signsIn) << c.password;
        if (c.signsIn) {
            EXPECT_EQ(secondSystems.UserID, systems.UserID);
            // Judging by this count, this prompter records the questions of both launchers.
            EXPECT_EQ(boxes.shown.size(), 2u);  // the two new-user questions, nothing else
        } else {
            EXPECT_EQ(boxes.lastText(), QStringLiteral("用户名密码有误，请重新输入！"));
        }
    }
}

// A plain stored password is upgraded at sign-in. Another launcher's profile dialog saves a new password
// between this launcher's check and its upgrade: the new password stays, and the old one no longer
// signs in.
TEST_F(SignIn, APasswordChangedInAnotherLauncherDuringTheSignInIsKept) {
    const int id = db.addUser({QStringLiteral("old"), QStringLiteral("Old"), QStringLiteral("plain")});
    qv::db::Connection secondDb(db.path());
    qv::shared::Systems second;
    // The second launcher is already signed in as the same user, ready to open its profile dialog.
    second.Connection = &secondDb;
    second.UserID = id;
    second.UserNumber = QStringLiteral("old");
    second.UserName = QStringLiteral("Old");
    second.HeadName = QStringLiteral("Head001");
    auto d = dialog();
    {
        // The callback runs once, just before this connection's statement that starts with that
        // text, that is between the password check and the upgrade write; there the other launcher
        // saves the new password.
        qv::testdb::BeforeStatement meanwhile(db.connection(), QStringLiteral("update TUser set UserPassword"), [&] {
            TRegisterFrm profile(second);
            profile.FormShow();
            profile.edPass->setText(QStringLiteral("new"));
            profile.btnOKClick();
        });
        d->edNumber->setText(QStringLiteral("old"));
        d->edPass->setText(QStringLiteral("plain"));
        d->btnOKClick();
        EXPECT_EQ(meanwhile.count(), 1);
    }
    // The sign-in that raced the change is refused with the wrong-password message, and the stored
    // digest is the one for "new".
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_EQ(boxes.lastText(), kWrongPassword);
    EXPECT_TRUE(qv::passwords::matches("new", userValue(id, "UserPassword").toString().toStdString()));
    EXPECT_TRUE(signIn(QStringLiteral("old"), QStringLiteral("new")));
}

// Two launchers sign in at once: the second marks its user current while the first is between
// statements of its own marking. Either way the history ends with one current row and each login id
// once.
TEST_F(SignIn, TwoLaunchersSigningInAtOnceLeaveOneCurrentRow) {
    const struct {
        const char* name;
        const char* first;
        const char* second;
    } cases[] = {{"one login id new to the history", "dup", "dup"}, {"two users", "u1", "u2"}};
    for (const auto& c : cases) {
        qv::db::exec(db.connection(), QStringLiteral("delete from TUser; delete from THisUser"));
        // A user signed in first leaves a current row, which each racing sign-in has to clear.
        db.addUser({QStringLiteral("before"), QString(), QStringLiteral("pw")});
        ASSERT_TRUE(signIn(QStringLiteral("before"), QStringLiteral("pw")));
        const QString first = QString::fromLatin1(c.first), second = QString::fromLatin1(c.second);
        const int firstId = db.addUser({first, QString(), QStringLiteral("pw")});
        // The first case uses one login id for both launchers, so both mark the same user.
        const int secondId = first == second ? firstId : db.addUser({second, QString(), QStringLiteral("pw")});
        std::future<void> other;
        std::atomic<bool> otherWaits{false};
        {
            // The other launcher runs on a thread of its own with its own connection, as a second
            // process would; this one goes on once the other has finished or waits for a lock.
            qv::testdb::BeforeStatement meanwhile(db.connection(), QStringLiteral("insert into THisUser"), [&] {
                other = std::async(std::launch::async, [&] {
                    qv::db::Connection c(db.path());
                    // The other connection sets otherWaits when it hits a database lock, which
                    // lets this thread go on while the other waits.
                    qv::testdb::WhenLocked locked(c, [&] { otherWaits = true; });
                    UserDirectory(&c).markCurrent(secondId, second);
                });
                // Polls every millisecond, for at most 10 seconds, until the other launcher waits
                // for a lock or has finished.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!otherWaits && std::chrono::steady_clock::now() < until &&
                       other.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
                }
            });
            UserDirectory(&db.connection()).markCurrent(firstId, first);
            EXPECT_EQ(meanwhile.count(), 1) << c.name;
        }
        // A valid future shows the callback ran and the other launcher was started.
        ASSERT_TRUE(other.valid()) << c.name;
        // get rethrows anything the other thread threw.
        EXPECT_NO_THROW(other.get()) << c.name;
        EXPECT_EQ(currentRows(), 1) << c.name;
        // Counts per login id, largest first; a first row of 1 means no login id appears twice in
        // the history.
        EXPECT_EQ(test::scalar(db.connection(),
                               QStringLiteral("select count(*) from THisUser group by UserNumber order by 1 desc"))
                      .toInt(),
                  1)
            << c.name;
        auto d = dialog();
        // With one shared id the history holds "before" and "dup", otherwise "before", "u1" and
        // "u2".
        EXPECT_EQ(d->DBLookupComboBox1->count(), first == second ? 2 : 3) << c.name;
    }
}

// A launcher that dies while it marks its user current leaves the history as it was: the user signed
// in before stays current, and the next sign-in box shows that user.
TEST_F(SignIn, ACrashWhileMarkingTheCurrentUserLeavesTheHistoryAsItWas) {
    db.addUser({QStringLiteral("first"), QString(), QStringLiteral("1")});
    const int second = db.addUser({QStringLiteral("second"), QString(), QStringLiteral("2")});
    ASSERT_TRUE(signIn(QStringLiteral("first"), QStringLiteral("1")));
    // The child is killed once before each of the two statements it runs while marking the user
    // current.
    for (const char* statement : {"set isCurr = 1", "insert into THisUser"}) {
        // Each crash happens in a forked child with a connection of its own, so the dying process
        // holds the database as another launcher would.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            qv::db::Connection c(db.path());
            // _exit(42) ends the child just before that statement runs; exit code 42 shows it died
            // there rather than finishing with 0.
            qv::testdb::BeforeStatement crash(c, QString::fromLatin1(statement), [] { _exit(42); });
            UserDirectory(&c).markCurrent(second, QStringLiteral("second"));
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << statement;
        // The history is unchanged: still one current row, and it is "first".
        EXPECT_EQ(currentRows(), 1) << statement;
        EXPECT_EQ(dialog()->edNumber->text(), QStringLiteral("first")) << statement;
    }
    // After the crashes a normal sign-in still works and moves the current row to "second".
    ASSERT_TRUE(signIn(QStringLiteral("second"), QStringLiteral("2")));
    EXPECT_EQ(dialog()->edNumber->text(), QStringLiteral("second"));
    EXPECT_EQ(currentRows(), 1);
}

// A history of any length opens the dialog at once: its drop-down list reads the login ids as it is
// scrolled, and offers every one of them in the database's order.
TEST_F(SignIn, ALongHistoryIsReadAsTheListScrolls) {
    // The 200 inserts run in one transaction.
    db.begin();
    for (int i = 0; i < 200; ++i)
        qv::db::exec(db.connection(),
                     QStringLiteral("insert into THisUser (UserID, UserNumber, isCurr) values (:i, :n, :c)"),
                     {{"i", i + 1}, {"n", QStringLiteral("user%1").arg(i, 3, 10, QLatin1Char('0'))}, {"c", i == 150}});
    db.commit();
    db.addUser({QStringLiteral("user150"), QStringLiteral("一五零"), QStringLiteral("pw")});
    auto d = dialog();
    QComboBox* list = d->DBLookupComboBox1;
    EXPECT_EQ(d->edNumber->text(), QStringLiteral("user150"));
    EXPECT_EQ(d->edName->text(), QStringLiteral("一五零"));
    // Opening the dialog reads at most one batch of the history, not all 200 rows.
    EXPECT_LE(list->count(), HistoryList::kBatch);

    d->show();
    list->showPopup();
    // Each scroll to the bottom lets the list read another batch; at most 50 passes, stopping once
    // all 200 are in.
    for (int i = 0; i < 50 && list->count() < 200; ++i) {
        list->view()->scrollToBottom();
        QApplication::processEvents();
    }
    list->hidePopup();
    ASSERT_EQ(list->count(), 200);
    // Both ends and two neighbouring rows in the middle, checked against the insertion order.
    for (int i : {0, 63, 64, 199})
        EXPECT_EQ(list->itemText(i), QStringLiteral("user%1").arg(i, 3, 10, QLatin1Char('0')));
    // Reading more of the list must not change the login id already in the box.
    EXPECT_EQ(d->edNumber->text(), QStringLiteral("user150"));
    d->DBLookupComboBox1Pick(list->findText(QStringLiteral("user199")));
    EXPECT_EQ(d->edNumber->text(), QStringLiteral("user199"));
}

// The history row marked current is found through an index, which a database made before it gets at
// its next sign-in.
TEST_F(SignIn, AnOlderDatabaseGetsTheIndexOfTheCurrentHistoryRow) {
    // Dropping the index makes the database look like one made before the index existed.
    qv::db::exec(db.connection(), QStringLiteral("drop index THisUser_isCurr"));
    const QString indexes = QStringLiteral("select count(*) from sqlite_master where name = 'THisUser_isCurr'");
    db.addUser({QStringLiteral("old"), QStringLiteral("Old"), QStringLiteral("pw")});
    ASSERT_TRUE(signIn(QStringLiteral("old"), QStringLiteral("pw")));
    EXPECT_EQ(test::scalar(db.connection(), indexes).toInt(), 1);
    qv::db::DataSet plan(&db.connection());
    plan.open(QStringLiteral("explain query plan select UserNumber from THisUser where isCurr <> 0 limit 1"));
    // The plan shows the query for the current row using the index that the sign-in just created.
    EXPECT_EQ(plan.text(QStringLiteral("detail")), QStringLiteral("SCAN THisUser USING INDEX THisUser_isCurr"));
    EXPECT_EQ(dialog()->edNumber->text(), QStringLiteral("old"));
}

TEST_F(SignIn, EmptyLoginIdAsksForOne) {
    // An empty login id shows a message with an empty title and nothing is signed in.
    EXPECT_FALSE(signIn(QString(), QStringLiteral("x")));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, QString());
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("输入用户！"));
}

TEST(SignInDatabase, UnusableDatabaseIsReportedOverADialogCentredOnTheScreen) {
    test::ensureApp();
    qv::ui::ScriptedPrompter boxes;
    // A path that does not exist makes the connection unusable.
    qv::db::Connection missing(QStringLiteral("/nonexistent/Words/ck.db"));
    qv::shared::Systems systems;
    systems.Connection = &missing;
    // The launcher stays at the top left and is never shown, so a dialog centred on it would sit
    // far from the screen's centre.
    QMainWindow launcher;  // never shown, at the top left
    launcher.setGeometry(0, 0, 900, 650);
    TInterFrm d(systems, &launcher);
    EXPECT_FALSE(d.FormShow());
    EXPECT_EQ(boxes.lastText(), QStringLiteral("词库数据有误，连接\n找不到词库文件“/nonexistent/Words/ck.db”。"));
    const QPoint centre = launcher.screen()->availableGeometry().center();
    // The dialog's centre may be off the screen's available centre by at most 4 pixels, counted as
    // Manhattan distance.
    EXPECT_LE((d.geometry().center() - centre).manhattanLength(), 4);
    d.show();  // showing keeps the place
    EXPECT_LE((d.geometry().center() - centre).manhattanLength(), 4);
}

TEST_F(SignIn, EditChecksTheUserThenOpensTheProfile) {
    db.addUser({QStringLiteral("abc"), QStringLiteral("Abc"), QStringLiteral("p")});
    auto d = dialog();
    int shown = 0;
    // The profile step is replaced by a counter that also changes the name and avatar, so the test
    // can see the dialog take back what the profile saved.
    d->showProfile = [&](qv::shared::Systems& r) {
        ++shown;
        r.UserName = QStringLiteral("New name");
        r.HeadName = QStringLiteral("Head010");
    };
    d->edNumber->setText(QStringLiteral("ab"));
    d->btnEditClick();
    // "ab" is not a user even though "abc" is, so the dialog reports that the user does not exist.
    EXPECT_EQ(boxes.lastText(), QStringLiteral("用户不存在，请注册或重新输入！"));
    d->edNumber->setText(QStringLiteral("abc"));
    d->edPass->setText(QStringLiteral("bad"));
    d->btnEditClick();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("用户名密码有误，请重新输入！"));
    // Neither refusal opened the profile.
    EXPECT_EQ(shown, 0);
    d->edPass->setText(QStringLiteral("p"));
    d->btnEditClick();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(d->edName->text(), QStringLiteral("New name"));
    EXPECT_EQ(d->cbHead->currentText(), QStringLiteral("Head010"));
    // Editing only updates the boxes; the dialog stays open until the user signs in.
    EXPECT_NE(d->result(), QDialog::Accepted);  // still signs in with "登陆"
}

TEST_F(SignIn, AfterTheProfileDialogEnterSignsIn) {
    const int id = db.addUser({QStringLiteral("abc"), QStringLiteral("Abc"), QStringLiteral("p")});
    auto d = dialog();
    d->show();
    d->activateWindow();
    QApplication::processEvents();
    d->edNumber->setText(QStringLiteral("abc"));
    d->edPass->setText(QStringLiteral("p"));
    // The real profile dialog, saved with "确定" once it is up.
    QTimer::singleShot(0, [] {
        auto* profile = qobject_cast<TRegisterFrm*>(QApplication::activeModalWidget());
        ASSERT_NE(profile, nullptr);
        profile->edName->setText(QStringLiteral("Abby"));
        QTest::mouseClick(profile->btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(d->btnEdit, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("用户注册信息修改成功！"));
    // After the profile closes, focus is on the OK button, so pressing Enter signs in.
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(d->btnOK));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(systems.UserID, id);
    EXPECT_EQ(systems.UserName, QStringLiteral("Abby"));
}

// Profile reuses the SignIn fixture, its database, session and scripted boxes.
class Profile : public SignIn {};

TEST_F(Profile, SavesNameAvatarAndKeepsPasswordWhenLeftEmpty) {
    const int id =
        db.addUser({QStringLiteral("p"), QStringLiteral("P"), QStringLiteral("keep"), QStringLiteral("Head001")});
    systems.UserID = id;
    systems.UserNumber = QStringLiteral("p");
    systems.UserName = QStringLiteral("P");
    systems.UserPassword = QStringLiteral("keep");
    systems.HeadName = QStringLiteral("Head001");
    TRegisterFrm dlg(systems);
    dlg.FormShow();
    // The password box opens empty; left empty, the stored password is kept.
    EXPECT_TRUE(dlg.edPass->text().isEmpty());
    dlg.edName->setText(QStringLiteral("Pat"));
    dlg.cbHead->setCurrentText(QStringLiteral("Head012"));
    dlg.btnOKClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("用户注册信息修改成功！"));
    EXPECT_EQ(boxes.shown.back().title, QStringLiteral("恭喜..."));
    EXPECT_EQ(userValue(id, "UserName").toString(), QStringLiteral("Pat"));
    EXPECT_EQ(userValue(id, "headName").toString(), QStringLiteral("Head012"));
    // Kept as it was, still plain text, because no new password was typed.
    EXPECT_EQ(userValue(id, "UserPassword").toString(), QStringLiteral("keep"));
    EXPECT_EQ(systems.UserName, QStringLiteral("Pat"));
    EXPECT_EQ(systems.HeadName, QStringLiteral("Head012"));
    EXPECT_EQ(systems.UserPassword, QStringLiteral("keep"));
}

TEST_F(Profile, NewPasswordIsStoredAsDigestAndEmptyNameRefused) {
    const int id = db.addUser({QStringLiteral("p"), QStringLiteral("P"), QStringLiteral("old")});
    systems.UserID = id;
    systems.UserNumber = QStringLiteral("p");
    systems.UserName = QStringLiteral("P");
    TRegisterFrm dlg(systems);
    dlg.FormShow();
    dlg.edName->clear();
    dlg.btnOKClick();
    // An empty name is refused and nothing is saved.
    EXPECT_EQ(boxes.lastText(), QStringLiteral("用户名称不能为空，请重新输入！"));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    dlg.edName->setText(QStringLiteral("P"));
    dlg.edPass->setText(QStringLiteral("new"));
    dlg.btnOKClick();
    const QString stored = userValue(id, "UserPassword").toString();
    EXPECT_TRUE(qv::passwords::matches("new", stored.toStdString()));
    // A typed password is stored as its digest, while the session keeps the password as typed.
    EXPECT_EQ(systems.UserPassword, QStringLiteral("new"));
}

TEST_F(Profile, FailedSaveShowsAnErrorAndKeepsTheRecord) {
    // No row has this id, so the save updates nothing and is reported as failed.
    systems.UserID = 4242;  // no such row
    systems.UserNumber = QStringLiteral("ghost");
    systems.UserName = QStringLiteral("Ghost");
    TRegisterFrm dlg(systems);
    dlg.FormShow();
    dlg.edName->setText(QStringLiteral("Changed"));
    dlg.btnOKClick();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].icon, qv::ui::Icon::Critical);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("用户注册信息修改失败！\n该用户已不存在。"));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    // The session keeps the old name when the save fails.
    EXPECT_EQ(systems.UserName, QStringLiteral("Ghost"));

    // A database that fails outright is reported the same way.
    qv::db::Connection broken(QStringLiteral("/nonexistent/ck.db"));
    systems.Connection = &broken;
    // The same dialog saves again on a connection to a missing file, and the failure is shown as a
    // critical message as well.
    dlg.btnOKClick();
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].icon, qv::ui::Icon::Critical);
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("用户注册信息修改失败！\n找不到词库文件“/nonexistent/ck.db”。"));
}

}  // namespace
