#include "Passwords.h"
#include "UserTable.h"
#include "db/testdb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace qv::shared;
using qv::testdb::TempDatabase;

namespace {

QString storedPassword(TempDatabase& t, int id) {
    return qv::db::scalar(t.connection(), QStringLiteral("SELECT UserPassword FROM TUser WHERE UserID = :u"),
                          {{"u", id}})
        .toString();
}

}  // namespace

TEST(Users, LookUpsAndTheSignInCheck) {
    TempDatabase t;
    // "abc" comes first, so the prefix "ab" finds it; only the exact id signs in.
    const int abc = t.addUser({QStringLiteral("abc"), QStringLiteral("长"), StoredPassword(QStringLiteral("p1"))});
    const int ab = t.addUser({QStringLiteral("ab"), QStringLiteral("短"), QStringLiteral("plain")});
    UserTable users(&t.connection());
    users.open();
    EXPECT_EQ(users.numbers(), (QStringList{"abc", "ab"}));
    EXPECT_EQ(users.findByPrefix(QStringLiteral("ab"))->UserID, abc);
    EXPECT_EQ(users.lookUp(QStringLiteral("ab"))->UserID, ab);
    EXPECT_FALSE(users.lookUp(QStringLiteral("a")));
    EXPECT_FALSE(users.findByPrefix(QStringLiteral("x")));

    using R = UserTable::SignIn;
    struct Case {
        const char* number;
        const char* password;
        R::Result result;
        int user;  // 0: none
    };
    const Case cases[] = {
        {"abc", "p1", R::Accepted, abc},
        {"abc", "p2", R::WrongPassword, abc},
        {"ab", "p1", R::WrongPassword, ab},
        {"a", "p1", R::Unknown, 0},
        {"", "", R::Unknown, 0},
        {"abc", "", R::WrongPassword, abc},
    };
    for (const Case& c : cases) {
        const R row = users.signIn(QString::fromUtf8(c.number), QString::fromUtf8(c.password));
        EXPECT_EQ(row.result, c.result) << c.number << " " << c.password;
        EXPECT_EQ(row.user.UserID, c.user) << c.number << " " << c.password;
    }

    // A plain stored password signs in once as it is and is then kept in digest form; the check alone
    // writes nothing.
    EXPECT_EQ(users.signIn(QStringLiteral("ab"), QStringLiteral("Plain")).result, R::WrongPassword);
    EXPECT_EQ(users.check(QStringLiteral("ab"), QStringLiteral("plain")).result, R::Accepted);
    EXPECT_EQ(storedPassword(t, ab), "plain");
    ASSERT_EQ(users.signIn(QStringLiteral("ab"), QStringLiteral("plain")).result, R::Accepted);
    EXPECT_TRUE(qv::passwords::isDigestForm(storedPassword(t, ab).toStdString()));
    users.requery();
    EXPECT_EQ(users.signIn(QStringLiteral("ab"), QStringLiteral("plain")).result, R::Accepted);
}

// Another launcher on the same database changes users while this one holds a list read before: the
// password check goes by the database as it is, and a user registered since is found.
TEST(Users, TheCheckGoesByTheDatabaseNotTheList) {
    TempDatabase t;
    const int u = t.addUser({QStringLiteral("u"), QString(), StoredPassword(QStringLiteral("old"))});
    UserTable users(&t.connection());
    users.open();
    qv::db::Connection other(t.path());
    qv::db::exec(other, QStringLiteral("update TUser set UserPassword = :p where UserID = :u"),
                 {{"p", StoredPassword(QStringLiteral("new"))}, {"u", u}});
    const int later = UserTable(&other)
                          .addUser(QStringLiteral("later"), QString(), StoredPassword(QStringLiteral("pw")), QString())
                          .user.UserID;
    using R = UserTable::SignIn;
    EXPECT_EQ(users.signIn(QStringLiteral("u"), QStringLiteral("old")).result, R::WrongPassword);
    EXPECT_EQ(users.signIn(QStringLiteral("u"), QStringLiteral("new")).result, R::Accepted);
    const R found = users.signIn(QStringLiteral("later"), QStringLiteral("pw"));
    EXPECT_EQ(found.result, R::Accepted);
    EXPECT_EQ(found.user.UserID, later);
}

// The upgrade of a plain stored password never writes over a row whose password another program has
// changed between this one's check and its write; a row changed otherwise still gets its upgrade.
TEST(Users, TheUpgradeOfAPlainPasswordKeepsAChangeMadeMeanwhile) {
    using R = UserTable::SignIn;
    const QString digestOfNew = StoredPassword(QStringLiteral("new"));
    const struct {
        const char* name;
        QString otherSql;  // what the other program writes between the check and the upgrade
        R::Result result;  // of signing in with the old password
        const char* stillSignsIn;
    } cases[] = {
        {"a new password in digest form", QStringLiteral("update TUser set UserPassword = :d"), R::WrongPassword,
         "new"},
        {"a new plain password (an older program)", QStringLiteral("update TUser set UserPassword = 'newer'"),
         R::WrongPassword, "newer"},
        {"the avatar only", QStringLiteral("update TUser set headName = 'Head009'"), R::Accepted, "old"},
    };
    for (const auto& c : cases) {
        TempDatabase t;
        const int u = t.addUser({QStringLiteral("u"), QString(), QStringLiteral("old")});
        qv::db::Connection other(t.path());
        UserTable users(&t.connection());
        R signedIn;
        {
            qv::testdb::BeforeStatement meanwhile(t.connection(), QStringLiteral("update TUser set UserPassword"), [&] {
                if (c.otherSql.contains(QStringLiteral(":d")))
                    qv::db::exec(other, c.otherSql, {{"d", digestOfNew}});
                else
                    qv::db::exec(other, c.otherSql);
            });
            signedIn = users.signIn(QStringLiteral("u"), QStringLiteral("old"));
            EXPECT_EQ(meanwhile.count(), 1) << c.name;
        }
        EXPECT_EQ(signedIn.result, c.result) << c.name;
        const QString stored = storedPassword(t, u);
        EXPECT_TRUE(PasswordMatches(QString::fromUtf8(c.stillSignsIn), stored))
            << c.name << " " << stored.toStdString();
        if (c.result == R::Accepted) {
            EXPECT_TRUE(qv::passwords::isDigestForm(stored.toStdString())) << c.name;
        }
    }
}

TEST(Users, AListOfItsOwnAndAnUnopenedList) {
    TempDatabase t;
    t.addUser({QStringLiteral("u1")});
    const int second = t.addUser({QStringLiteral("u2")});
    UserTable unopened(&t.connection());
    EXPECT_FALSE(unopened.findByPrefix(QStringLiteral("u")));
    EXPECT_TRUE(unopened.numbers().isEmpty());
    UserTable others(&t.connection(), QStringLiteral("select UserID,UserNumber,UserName,headName,UserPassword from "
                                                     "[TUser] where UserID <> :me")
                                          .replace(":me", QString::number(second)));
    others.open();
    EXPECT_EQ(others.numbers(), QStringList{"u1"});
    EXPECT_FALSE(others.findByPrefix(QStringLiteral("u2")));
    others.storeHead(second, QStringLiteral("Head003"));
    EXPECT_EQ(
        qv::db::scalar(t.connection(), QStringLiteral("SELECT headName FROM TUser WHERE UserID = :u"), {{"u", second}})
            .toString(),
        "Head003");
}

// The same login id registered by two programs at once makes one user: the check and the insert hold
// the database's write lock together, so the later program finds the earlier one's user.
TEST(Users, ALoginIdRegisteredByTwoProgramsAtOnceMakesOneUser) {
    TempDatabase t;
    std::promise<void> holding;
    std::thread first([&] {
        // The other program, between its own check and its commit.
        qv::db::Connection c(t.path());
        try {
            qv::db::Transaction tr(c, qv::db::Transaction::Immediate);
            qv::db::exec(c, QStringLiteral("insert into TUser (UserNumber, UserName) values ('dupuser', 'first')"));
            holding.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            tr.commit();
        } catch (const qv::db::DbError&) {
        }
    });
    holding.get_future().wait();
    qv::db::Connection second(t.path());
    UserTable users(&second);
    std::optional<UserTable::NewUser> made;
    EXPECT_NO_THROW(made = users.addUser(QStringLiteral("dupuser"), QStringLiteral("second"),
                                         StoredPassword(QStringLiteral("pw")), QStringLiteral("Head002")));
    first.join();
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->created);
    EXPECT_EQ(made->user.UserName, QStringLiteral("first"));
    EXPECT_EQ(qv::db::scalar(t.connection(), QStringLiteral("SELECT count(*) FROM TUser")).toInt(), 1);

    // A login id nobody has is created, and found exactly as typed.
    const auto fresh = users.addUser(QStringLiteral("Dupuser"), QString(), QString(), QString());
    EXPECT_TRUE(fresh.created);
    EXPECT_EQ(users.lookUp(QStringLiteral("Dupuser"))->UserID, fresh.user.UserID);
    EXPECT_EQ(users.lookUp(QStringLiteral("dupuser"))->UserName, QStringLiteral("first"));
    EXPECT_FALSE(users.lookUp(QStringLiteral("dup")));
}

// An older database may already hold one login id twice: it opens, and the first of them is the user.
TEST(Users, ALoginIdHeldTwiceFindsTheFirst) {
    TempDatabase t;
    const int first = t.addUser({QStringLiteral("twice"), QStringLiteral("一")});
    t.addUser({QStringLiteral("twice"), QStringLiteral("二")});
    UserTable users(&t.connection());
    EXPECT_EQ(users.lookUp(QStringLiteral("twice"))->UserID, first);
    const auto made = users.addUser(QStringLiteral("twice"), QString(), QString(), QString());
    EXPECT_FALSE(made.created);
    EXPECT_EQ(made.user.UserID, first);
}
