#pragma once
// TUser as the sign-in dialogs see it: users looked up by login id, passwords checked by the one
// stored-password rule (Passwords.h). The launcher's sign-in and the duels' second-player dialog
// both use it.
//
// Two kinds of lookup on purpose: a prefix match fills the boxes while a login id is typed or
// picked, but signing in always matches the login id exactly, so a user "ab" is never taken for a
// user "abc". The list (open()) serves a dialog that offers its users; lookUp(), addUser() and the
// password checks ask the database itself and need no list.
#include "db/db.h"

#include <QString>

#include <optional>

namespace qv::shared {

struct UserRow {
    int UserID = 0;
    QString UserNumber;
    QString UserName;
    QString UserPassword;  // stored form
    QString headName;
};

class UserTable {
public:
    // `sql` selects the listed users (at least UserID, UserNumber, UserName, UserPassword, headName).
    explicit UserTable(qv::db::Connection* connection, const QString& sql = QStringLiteral("select * from TUser"));

    // Throws qv::db::DbError when the database cannot be used.
    void open();
    void requery();
    bool isOpen() const { return ds_.isOpen(); }
    // The listed login ids, in the database's order.
    QStringList numbers() const;

    // First listed user, in the database's order, whose login id begins with `prefix`.
    std::optional<UserRow> findByPrefix(const QString& prefix) const;

    // The user whose login id is exactly `number`, as the database holds it now; the first in UserID
    // order when an older database holds the login id twice.
    std::optional<UserRow> lookUp(const QString& number) const;

    struct NewUser {
        UserRow user;
        bool created = false;  // false: the login id was someone's by then, and `user` is that user
    };
    // Makes a user of the login id unless it is someone's by then. The check and the insert are one
    // transaction holding the database's write lock, so two programs registering one login id at once
    // make one user. The list is not requeried.
    NewUser addUser(const QString& number, const QString& name, const QString& storedPassword, const QString& head);

    void storeHead(int userId, const QString& head);

    // A user's login id and typed password, checked against the database as it holds the user now,
    // so a password changed or a user registered in another program since a list was read counts.
    struct SignIn {
        enum Result { Unknown, WrongPassword, Accepted };
        Result result = Unknown;
        UserRow user;  // the user of the login id (not for Unknown)
    };
    // The check alone: nothing is written.
    SignIn check(const QString& number, const QString& password) const;
    // The check of signing in: on success a plain stored password is replaced by its digest form, but
    // only if the row still holds the value that was checked. One changed meanwhile (in another
    // launcher, say) is kept, and the password is checked again against it.
    SignIn signIn(const QString& number, const QString& password);

private:
    static UserRow rowAt(const qv::db::DataSet& ds);
    qv::db::Connection* conn_;
    mutable qv::db::DataSet ds_;
};

// True when the typed password matches the stored value (digest or plain).
bool PasswordMatches(const QString& entered, const QString& stored);
// The stored form of a typed password.
QString StoredPassword(const QString& entered);

}  // namespace qv::shared
