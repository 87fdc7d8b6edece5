#include "UserDirectory.h"

#include "db/schema.h"

namespace lintrel {

using qv::db::Params;

void HistoryList::reload() {
    beginResetModel();
    numbers_.clear();
    lastRow_ = 0;
    atEnd_ = false;
    endResetModel();
    fetchMore({});
}

int HistoryList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(numbers_.size()); }

QVariant HistoryList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= numbers_.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return numbers_[index.row()];
}

bool HistoryList::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !atEnd_; }

void HistoryList::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // The rows after the last one read, in rowid order: the order of a plain read of the table.
    qv::db::DataSet ds(conn_);
    ds.open(QStringLiteral("select rowid, UserNumber from THisUser where rowid > :after order by rowid limit :n"),
            Params{{"after", lastRow_}, {"n", kBatch}});
    atEnd_ = ds.recordCount() < kBatch;
    if (ds.isEmpty()) return;
    beginInsertRows({}, int(numbers_.size()), int(numbers_.size()) + ds.recordCount() - 1);
    for (ds.first(); !ds.eof(); ds.next()) {
        lastRow_ = ds.value(0).toLongLong();
        numbers_ << ds.value(1).toString();
    }
    endInsertRows();
}

UserDirectory::UserDirectory(qv::db::Connection* connection)
    : conn_(connection), users_(connection), history_(connection) {}

void UserDirectory::open() {
    // Through the index of current rows where the database has it.
    const QVariant current =
        qv::db::scalar(*conn_, QStringLiteral("select UserNumber from THisUser where isCurr <> 0 limit 1"));
    current_ = current.isNull() ? std::nullopt : std::optional<QString>(current.toString());
    history_.reload();
}

std::optional<UserRow> UserDirectory::findExact(const QString& number) const { return users_.lookUp(number); }

NewUser UserDirectory::addUser(const QString& number, const QString& name, const QString& storedPassword,
                               const QString& head) {
    return users_.addUser(number, name, storedPassword, head);
}

void UserDirectory::storeHead(int userId, const QString& head) { users_.storeHead(userId, head); }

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
    // One transaction holding the write lock from its start: two launchers signing in at once take
    // turns (neither appends the login id the other has just appended, nor leaves its own row current
    // beside the other's), and a failure or a crash part way leaves the history as it was.
    qv::db::Transaction t(*conn_, qv::db::Transaction::Immediate);
    qv::db::exec(*conn_, qv::db::currentHistoryIndex());  // an older database gets it now
    qv::db::exec(*conn_, QStringLiteral("update THisUser set isCurr = 0 where isCurr <> 0"));
    const int changed =
        qv::db::exec(*conn_,
                     QStringLiteral("update THisUser set isCurr = 1 where rowid = "
                                    "(select rowid from THisUser where UserNumber = :n COLLATE BINARY limit 1)"),
                     Params{{"n", number}});
    if (changed == 0)
        qv::db::exec(*conn_, QStringLiteral("insert into THisUser (UserID, UserNumber, isCurr) values (:id, :n, 1)"),
                     Params{{"id", userId}, {"n", number}});
    t.commit();
}

}  // namespace lintrel
