/*
 * Wraps the TUser table in two ways. A listed `DataSet` (`ds_`) serves the id list and the prefix
 * search by moving its own cursor. Exact lookups, registration and sign-in each open a fresh query
 * on `conn_`, so they see the rows as they are now. `signIn` layers a compare-and-set password
 * upgrade on `check`. Password checks and digests are delegated to `qv::passwords` on UTF-8 bytes.
 */
#include "UserTable.h"

#include "Passwords.h"

#include <QStringList>

namespace qv::shared {

using qv::db::Params;

namespace {
std::string utf8(const QString& s) { return s.toStdString(); }
}  // namespace

bool PasswordMatches(const QString& entered, const QString& stored) {
    return qv::passwords::matches(utf8(entered), utf8(stored));
}

QString StoredPassword(const QString& entered) {
    return QString::fromStdString(qv::passwords::makeStored(utf8(entered)));
}

// `numbers` and `findByPrefix` give nothing until `open` has run.
UserTable::UserTable(qv::db::Connection* connection, const QString& sql) : conn_(connection), ds_(connection) {
    ds_.setSql(sql);
}

void UserTable::open() { ds_.open(); }

void UserTable::requery() { ds_.requery(); }

// Reads whatever record the given dataset is on. It serves both the list cursor and the one-row
// lookups.
UserRow UserTable::rowAt(const qv::db::DataSet& ds) {
    UserRow r;
    r.UserID = ds.integer(QStringLiteral("UserID"));
    r.UserNumber = ds.text(QStringLiteral("UserNumber"));
    r.UserName = ds.text(QStringLiteral("UserName"));
    r.UserPassword = ds.text(QStringLiteral("UserPassword"));
    r.headName = ds.text(QStringLiteral("headName"));
    return r;
}

QStringList UserTable::numbers() const {
    QStringList out;
    if (!ds_.isOpen()) return out;
    // Walks the shared cursor and leaves it at the end, which is why `ds_` is mutable.
    for (ds_.first(); !ds_.eof(); ds_.next()) out << ds_.text(QStringLiteral("UserNumber"));
    return out;
}

std::optional<UserRow> UserTable::findByPrefix(const QString& prefix) const {
    if (!ds_.isOpen()) return std::nullopt;
    for (ds_.first(); !ds_.eof(); ds_.next())
        if (ds_.text(QStringLiteral("UserNumber")).startsWith(prefix)) return rowAt(ds_);
    return std::nullopt;
}

std::optional<UserRow> UserTable::lookUp(const QString& number) const {
    // The column compares without regard to case, which the index serves; the login id must match as
    // typed.
    qv::db::DataSet ds(conn_);
    ds.open(QStringLiteral("select UserID, UserNumber, UserName, UserPassword, headName from TUser "
                           "where UserNumber = :n and UserNumber = :n collate binary order by UserID limit 1"),
            Params{{"n", number}});
    // The query returns at most one row, so `rowAt` reads that row.
    if (ds.isEmpty()) return std::nullopt;
    return rowAt(ds);
}

UserTable::NewUser UserTable::addUser(const QString& number, const QString& name, const QString& storedPassword,
                                      const QString& head) {
    // The immediate transaction takes the write lock before the lookup, so no other writer can
    // insert the same id between the check and the insert.
    qv::db::Transaction t(*conn_, qv::db::Transaction::Immediate);
    if (std::optional<UserRow> existing = lookUp(number)) {
        // Committed on this path too, to end the transaction that holds the lock.
        t.commit();
        return {*existing, false};
    }
    qv::db::Command cmd(conn_);
    cmd.execute(QStringLiteral("insert into TUser (UserNumber, UserName, UserPassword, headName) "
                               "values (:n, :name, :p, :h)"),
                Params{{"n", number}, {"name", name}, {"p", storedPassword}, {"h", head}});
    // Built from the arguments and the new row id rather than read back, and taken before the
    // commit.
    const NewUser made{{int(cmd.lastInsertId()), number, name, storedPassword, head}, true};
    t.commit();
    return made;
}

void UserTable::storeHead(int userId, const QString& head) {
    // The count of changed rows is ignored, so an unknown `userId` changes nothing and gives no
    // error.
    qv::db::exec(*conn_, QStringLiteral("update TUser set headName = :h where UserID = :id"),
                 Params{{"h", head}, {"id", userId}});
}

UserTable::SignIn UserTable::check(const QString& number, const QString& password) const {
    std::optional<UserRow> user = lookUp(number);
    // A default `SignIn` is `Unknown` with an empty user.
    if (!user) return {};
    return {PasswordMatches(password, user->UserPassword) ? SignIn::Accepted : SignIn::WrongPassword, *user};
}

UserTable::SignIn UserTable::signIn(const QString& number, const QString& password) {
    SignIn s = check(number, password);
    // Only an accepted password whose stored form `needsUpgrade` goes on; every other result is
    // returned as checked.
    if (s.result != SignIn::Accepted || !qv::passwords::needsUpgrade(utf8(s.user.UserPassword))) return s;
    const QString stored = StoredPassword(password);
    // Compare and set in one statement: the digest replaces exactly the plain value that matched.
    const int changed = qv::db::exec(*conn_,
                                     QStringLiteral("update TUser set UserPassword = :p where UserID = :id and "
                                                    "coalesce(UserPassword, '') = :read"),
                                     Params{{"p", stored}, {"id", s.user.UserID}, {"read", s.user.UserPassword}});
    // No row changed means the stored password changed since the check, so the answer comes from
    // checking against the new value, which may be `WrongPassword`.
    if (changed == 0) return check(number, password);  // the upgrade waits for a later sign-in
    // Keeps the returned row in step with what the database now holds.
    s.user.UserPassword = stored;
    return s;
}

}  // namespace qv::shared
