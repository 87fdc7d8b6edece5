#include "WordBookStore.h"

#include "tsPublic.h"

namespace lintrel::wordbook {

using qv::db::Params;
using qv::db::Prepared;
using qv::shared::UserBookTag;

DbWordStore::DbWordStore(qv::db::Connection& connection) : conn_(connection) {}

DbWordStore::~DbWordStore() = default;

// 单词 compares without regard to case (the column's collation), so "cat" finds "Cat" and never
// "catalog"; the index on 单词 serves the equality.
std::optional<KnownWord> DbWordStore::find(const QString& word) {
    if (!find_)
        find_ = std::make_unique<Prepared>(
            conn_,
            QStringLiteral("SELECT ID, 单词, 音标, 词意, Class, Tag FROM TWord WHERE 单词 = :w ORDER BY ID LIMIT 1"));
    find_->bind(QStringLiteral("w"), word);
    if (!find_->query()) return std::nullopt;
    return KnownWord{find_->value(0).toLongLong(), find_->value(1).toString(), find_->value(2).toString(),
                     find_->value(3).toString(),   find_->value(4).toInt(),    find_->value(5).toInt()};
}

void DbWordStore::begin() { transaction_ = std::make_unique<qv::db::Transaction>(conn_); }

// The transaction goes even when its commit throws, and its destructor rolls back what is left open.
void DbWordStore::commit() {
    const auto transaction = std::move(transaction_);
    if (transaction) transaction->commit();
}

void DbWordStore::markCustom(qint64 id) {
    if (!mark_) mark_ = std::make_unique<Prepared>(conn_, QStringLiteral("UPDATE TWord SET isCus = 1 WHERE ID = :id"));
    mark_->bind(QStringLiteral("id"), id);
    mark_->execute();
}

void DbWordStore::insertCustom(const WordRow& row, int cls) {
    if (!insert_) {
        insert_ = std::make_unique<Prepared>(
            conn_,
            QStringLiteral("INSERT INTO TWord (单词, 音标, 词意, Tag, Class, isCus) VALUES (:w, :p, :m, :tag, :c, 1)"));
        insert_->bind(QStringLiteral("tag"), UserBookTag);
    }
    insert_->bind(QStringLiteral("w"), row.word);
    insert_->bind(QStringLiteral("p"), row.phonetic);
    insert_->bind(QStringLiteral("m"), row.meaning);
    insert_->bind(QStringLiteral("c"), cls);
    insert_->execute();
}

qint64 totalGrade(const std::vector<StatusRow>& rows) {
    qint64 sum = 0;
    for (const StatusRow& r : rows) sum += r.grade.toLongLong();
    return sum;
}

StatusBook loadStatus(qv::db::Connection& connection, int userId) {
    StatusBook book;
    book.userName = qv::db::scalar(connection, QStringLiteral("SELECT UserName FROM TUser WHERE UserID = :u"),
                                   Params{{"u", userId}})
                        .toString();
    qv::db::DataSet q(&connection);
    // The inner join leaves out rows whose word is gone.
    q.open(QStringLiteral("SELECT s.WordID, w.单词, w.词意, s.Grade, s.RightTime, s.MistakeTime "
                          "FROM TUserStatus s JOIN TWord w ON w.ID = s.WordID WHERE s.UserID = :u ORDER BY s.rowid"),
           Params{{"u", userId}});
    book.rows.reserve(size_t(q.recordCount()));
    for (q.first(); !q.eof(); q.next())
        book.rows.push_back(StatusRow{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3),
                                      q.value(4).toInt(), q.value(5).toInt()});
    return book;
}

bool setGrade(qv::db::Connection& connection, int userId, qint64 wordId, int grade) {
    if (grade < kMinGrade || grade > kMaxGrade) return false;
    qv::db::exec(connection, QStringLiteral("UPDATE TUserStatus SET Grade = :g WHERE UserID = :u AND WordID = :w"),
                 Params{{"g", grade}, {"u", userId}, {"w", wordId}});
    return true;
}

std::vector<CustomWord> loadCustomWords(qv::db::Connection& connection) {
    qv::db::DataSet ds(&connection);
    ds.open(QStringLiteral("SELECT ID, 单词, 音标, 词意, Tag FROM TWord WHERE isCus <> 0 ORDER BY ID"));
    std::vector<CustomWord> out;
    out.reserve(size_t(ds.recordCount()));
    for (ds.first(); !ds.eof(); ds.next())
        out.push_back(CustomWord{ds.value(0).toLongLong(), ds.value(1).toString(), ds.value(2).toString(),
                                 ds.value(3).toString(), ds.value(4).toInt()});
    return out;
}

void removeCustomWord(qv::db::Connection& connection, qint64 id) {
    qv::db::Transaction t(connection);
    qv::db::exec(connection,
                 QStringLiteral("DELETE FROM TWord WHERE ID = :id AND Tag = :tag; "
                                "UPDATE TWord SET isCus = 0 WHERE ID = :id"),
                 Params{{"id", id}, {"tag", UserBookTag}});
    t.commit();
}

void removeAllCustomWords(qv::db::Connection& connection) {
    qv::db::Transaction t(connection);
    qv::db::exec(connection,
                 QStringLiteral("DELETE FROM TWord WHERE Tag = :tag; UPDATE TWord SET isCus = 0 WHERE isCus <> 0"),
                 Params{{"tag", UserBookTag}});
    t.commit();
}

void saveCustomWord(qv::db::Connection& connection, qint64 id, const QString& word, const QString& meaning) {
    qv::db::exec(connection, QStringLiteral("UPDATE TWord SET 单词 = :w, 词意 = :m WHERE ID = :id"),
                 Params{{"w", word}, {"m", meaning}, {"id", id}});
}

}  // namespace lintrel::wordbook
