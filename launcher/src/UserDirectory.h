#pragma once
// The sign-in dialogs' view of TUser and THisUser, without widgets. The user look-up is the shared one
// (UserTable), so the second-player dialog finds users the same way.
//
// Login ids are always matched exactly, so a user "ab" is never taken for a user "abc" and a new login id
// never picks up another user's nickname or avatar.
#include <QString>
#include <QStringList>

#include <optional>

#include "UserTable.h"
#include "db/db.h"

namespace lintrel {

using UserRow = qv::shared::UserRow;

class UserDirectory {
public:
    explicit UserDirectory(qv::db::Connection* connection);

    // Opens both data sets; throws qv::db::DbError when the database cannot be used.
    void open();
    void requery();

    // First user whose login id is exactly `number`.
    std::optional<UserRow> findExact(const QString& number) const;

    // Login ids of the history, in the database's order, and the one marked current.
    QStringList historyNumbers() const;
    std::optional<QString> currentHistoryNumber() const;

    // Appends a user; returns the new UserID.
    int addUser(const QString& number, const QString& name, const QString& storedPassword, const QString& head);
    void storeHead(int userId, const QString& head);
    void storePassword(int userId, const QString& storedPassword);
    // Profile edit of one row; an empty storedPassword leaves the password unchanged.
    // Returns the number of rows changed (0 when the user is gone).
    int updateProfile(int userId, const QString& number, const QString& name, const QString& storedPassword,
                      const QString& head);

    // Leaves exactly one current history row: the one of `number`, appended when missing.
    void markCurrent(int userId, const QString& number);

private:
    qv::db::Connection* conn_;
    qv::shared::UserTable users_;
    mutable qv::db::DataSet dsHisUser_;
};

}  // namespace lintrel
