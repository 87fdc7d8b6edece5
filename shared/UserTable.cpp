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

UserTable::UserTable(qv::db::Connection* connection, const QString& sql) : conn_(connection), ds_(connection) {
    ds_.setSql(sql);
}

void UserTable::open() { ds_.open(); }

void UserTable::requery() { ds_.requery(); }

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
    for (ds_.first(); !ds_.eof(); ds_.next()) out << ds_.text(QStringLiteral("UserNumber"));
    return out;
}

std::optional<UserRow> UserTable::findByPrefix(const QString& prefix) const {
    if (!ds_.isOpen()) return std::nullopt;
    for (ds_.first(); !ds_.eof(); ds_.next())
        if (ds_.text(QStringLiteral("UserNumber")).startsWith(prefix)) return rowAt(ds_);
    return std::nullopt;
}

std::optional<UserRow> UserTable::findExact(const QString& number) const {
    if (!ds_.isOpen()) return std::nullopt;
    for (ds_.first(); !ds_.eof(); ds_.next())
        if (ds_.text(QStringLiteral("UserNumber")) == number) return rowAt(ds_);
    return std::nullopt;
}

std::optional<UserRow> UserTable::lookUp(const QString& number) const {
    // The column compares without regard to case, which the index serves; the login id must match as
    // typed.
    qv::db::DataSet ds(conn_);
    ds.open(QStringLiteral("select UserID, UserNumber, UserName, UserPassword, headName from TUser "
                           "where UserNumber = :n and UserNumber = :n collate binary order by UserID limit 1"),
            Params{{"n", number}});
    if (ds.isEmpty()) return std::nullopt;
    return rowAt(ds);
}

UserTable::NewUser UserTable::addUser(const QString& number, const QString& name, const QString& storedPassword,
                                      const QString& head) {
    qv::db::Transaction t(*conn_, qv::db::Transaction::Immediate);
    if (std::optional<UserRow> existing = lookUp(number)) {
        t.commit();
        return {*existing, false};
    }
    qv::db::Command cmd(conn_);
    cmd.execute(QStringLiteral("insert into TUser (UserNumber, UserName, UserPassword, headName) "
                               "values (:n, :name, :p, :h)"),
                Params{{"n", number}, {"name", name}, {"p", storedPassword}, {"h", head}});
    const NewUser made{{int(cmd.lastInsertId()), number, name, storedPassword, head}, true};
    t.commit();
    return made;
}

void UserTable::storeHead(int userId, const QString& head) {
    qv::db::exec(*conn_, QStringLiteral("update TUser set headName = :h where UserID = :id"),
                 Params{{"h", head}, {"id", userId}});
}

void UserTable::storePassword(int userId, const QString& storedPassword) {
    qv::db::exec(*conn_, QStringLiteral("update TUser set UserPassword = :p where UserID = :id"),
                 Params{{"p", storedPassword}, {"id", userId}});
}

std::optional<UserRow> UserTable::checkSignIn(const QString& number, const QString& password) {
    std::optional<UserRow> user = findExact(number);
    if (!user || !PasswordMatches(password, user->UserPassword)) return std::nullopt;
    if (qv::passwords::needsUpgrade(utf8(user->UserPassword))) {
        user->UserPassword = StoredPassword(password);
        storePassword(user->UserID, user->UserPassword);
    }
    return user;
}

}  // namespace qv::shared
