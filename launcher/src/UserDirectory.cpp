#include "UserDirectory.h"

namespace lintrel {

using qv::db::Params;

UserDirectory::UserDirectory(qv::db::Connection* connection)
    : conn_(connection), users_(connection), dsHisUser_(connection) {
    dsHisUser_.setSql(QStringLiteral("select UserID,UserNumber,isCurr from [THisUser]"));
}

void UserDirectory::open() {
    users_.open();
    dsHisUser_.open();
}

void UserDirectory::requery() {
    users_.requery();
    dsHisUser_.requery();
}

std::optional<UserRow> UserDirectory::findExact(const QString& number) const { return users_.findExact(number); }

QStringList UserDirectory::historyNumbers() const {
    QStringList out;
    for (dsHisUser_.first(); !dsHisUser_.eof(); dsHisUser_.next()) out << dsHisUser_.text(QStringLiteral("UserNumber"));
    return out;
}

std::optional<QString> UserDirectory::currentHistoryNumber() const {
    for (dsHisUser_.first(); !dsHisUser_.eof(); dsHisUser_.next())
        if (dsHisUser_.integer(QStringLiteral("isCurr")) != 0) return dsHisUser_.text(QStringLiteral("UserNumber"));
    return std::nullopt;
}

int UserDirectory::addUser(const QString& number, const QString& name, const QString& storedPassword,
                           const QString& head) {
    qv::db::Command cmd(conn_);
    cmd.execute(QStringLiteral("insert into TUser (UserNumber, UserName, UserPassword, headName) "
                               "values (:n, :name, :p, :h)"),
                Params{{"n", number}, {"name", name}, {"p", storedPassword}, {"h", head}});
    const int id = int(cmd.lastInsertId());
    users_.requery();
    return id;
}

void UserDirectory::storeHead(int userId, const QString& head) { users_.storeHead(userId, head); }

void UserDirectory::storePassword(int userId, const QString& storedPassword) {
    users_.storePassword(userId, storedPassword);
}

int UserDirectory::updateProfile(int userId, const QString& number, const QString& name, const QString& storedPassword,
                                 const QString& head) {
    if (storedPassword.isEmpty()) {
        return qv::db::exec(*conn_,
                            QStringLiteral("update TUser set UserNumber = :n, UserName = :name, headName = :h "
                                           "where UserID = :id"),
                            Params{{"n", number}, {"name", name}, {"h", head}, {"id", userId}});
    } else {
        return qv::db::exec(*conn_,
                            QStringLiteral("update TUser set UserNumber = :n, UserName = :name, UserPassword = :p, "
                                           "headName = :h where UserID = :id"),
                            Params{{"n", number}, {"name", name}, {"p", storedPassword}, {"h", head}, {"id", userId}});
    }
}

void UserDirectory::markCurrent(int userId, const QString& number) {
    qv::db::exec(*conn_, QStringLiteral("update THisUser set isCurr = 0 where isCurr <> 0"));
    const int changed =
        qv::db::exec(*conn_,
                     QStringLiteral("update THisUser set isCurr = 1 where rowid = "
                                    "(select rowid from THisUser where UserNumber = :n COLLATE BINARY limit 1)"),
                     Params{{"n", number}});
    if (changed == 0)
        qv::db::exec(*conn_, QStringLiteral("insert into THisUser (UserID, UserNumber, isCurr) values (:id, :n, 1)"),
                     Params{{"id", userId}, {"n", number}});
    dsHisUser_.requery();
}

}  // namespace lintrel
