#pragma once
// The sign-in dialogs' view of TUser and THisUser, without widgets. The user look-up and the creation of
// users are the shared ones (UserTable), so the second-player dialog finds users the same way.
//
// Login ids are always matched exactly, so a user "ab" is never taken for a user "abc" and a new login id
// never picks up another user's nickname or avatar. Only what the dialog shows is read: the user of the
// login id in the box, and the history's login ids as far as its drop-down list is scrolled, so a
// database of any number of users opens the dialog as fast as an empty one.
#include <QAbstractListModel>
#include <QString>
#include <QStringList>

#include <optional>

#include "UserTable.h"
#include "db/db.h"

namespace lintrel {

using UserRow = qv::shared::UserRow;
using NewUser = qv::shared::UserTable::NewUser;
using SignIn = qv::shared::UserTable::SignIn;

// The login ids of THisUser in the database's order, read a batch at a time as a list view asks for
// more (fetchMore).
class HistoryList : public QAbstractListModel {
public:
    static constexpr int kBatch = 64;  // more than a drop-down list shows at once

    explicit HistoryList(qv::db::Connection* connection) : conn_(connection) {}

    // Forgets what was read and reads the first batch again; throws qv::db::DbError.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    qv::db::Connection* conn_;
    QStringList numbers_;
    qint64 lastRow_ = 0;  // rowid of the last row read; rowids count from 1
    bool atEnd_ = false;
};

class UserDirectory {
public:
    explicit UserDirectory(qv::db::Connection* connection);

    // Reads the current history row and the history's first batch; throws qv::db::DbError when the
    // database cannot be used.
    void open();

    // The user whose login id is exactly `number`, as the database holds it now.
    std::optional<UserRow> findExact(const QString& number) const;

    HistoryList& history() { return history_; }
    // The login id of the history row marked current when open() ran.
    std::optional<QString> currentHistoryNumber() const { return current_; }

    // Makes a user of the login id unless someone has it by then (see UserTable::addUser).
    NewUser addUser(const QString& number, const QString& name, const QString& storedPassword, const QString& head);
    void storeHead(int userId, const QString& head);
    // The password check against the database as it is now, alone or with the upgrade of a plain
    // stored password (see UserTable::check and signIn).
    SignIn check(const QString& number, const QString& password) const { return users_.check(number, password); }
    SignIn signIn(const QString& number, const QString& password) { return users_.signIn(number, password); }
    // Profile edit of one row; an empty storedPassword leaves the password unchanged.
    // Returns the number of rows changed (0 when the user is gone).
    int updateProfile(int userId, const QString& number, const QString& name, const QString& storedPassword,
                      const QString& head);

    // Leaves exactly one current history row: the one of `number`, appended when missing.
    void markCurrent(int userId, const QString& number);

private:
    qv::db::Connection* conn_;
    qv::shared::UserTable users_;
    HistoryList history_;
    std::optional<QString> current_;
};

}  // namespace lintrel
