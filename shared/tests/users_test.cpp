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
    EXPECT_EQ(users.findExact(QStringLiteral("ab"))->UserID, ab);
    EXPECT_FALSE(users.findExact(QStringLiteral("a")));
    EXPECT_FALSE(users.findByPrefix(QStringLiteral("x")));

    struct Case {
        const char* number;
        const char* password;
        int user;  // 0: refused
    };
    const Case cases[] = {
        {"abc", "p1", abc}, {"abc", "p2", 0}, {"ab", "p1", 0}, {"a", "p1", 0}, {"", "", 0}, {"abc", "", 0},
    };
    for (const Case& c : cases) {
        const auto row = users.checkSignIn(QString::fromUtf8(c.number), QString::fromUtf8(c.password));
        EXPECT_EQ(row ? row->UserID : 0, c.user) << c.number << " " << c.password;
    }

    // A plain stored password signs in once as it is and is then kept in digest form.
    EXPECT_FALSE(users.checkSignIn(QStringLiteral("ab"), QStringLiteral("Plain")));
    EXPECT_EQ(storedPassword(t, ab), "plain");
    ASSERT_TRUE(users.checkSignIn(QStringLiteral("ab"), QStringLiteral("plain")));
    EXPECT_TRUE(qv::passwords::isDigestForm(storedPassword(t, ab).toStdString()));
    users.requery();
    EXPECT_TRUE(users.checkSignIn(QStringLiteral("ab"), QStringLiteral("plain")));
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
    EXPECT_FALSE(others.findExact(QStringLiteral("u2")));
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
