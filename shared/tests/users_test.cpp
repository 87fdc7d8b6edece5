#include "Passwords.h"
#include "UserTable.h"
#include "db/testdb.h"

#include <gtest/gtest.h>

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
