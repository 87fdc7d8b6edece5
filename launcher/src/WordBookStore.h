#pragma once
// The custom word book manager's database work, on the launcher's connection and its thread. Every
// text that a user typed or pasted is bound as a parameter.
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

#include "WordBook.h"
#include "db/db.h"

namespace lintrel::wordbook {

// The look-up and the writes of the adding, with statements prepared once for a whole run.
class DbWordStore : public WordStore {
public:
    explicit DbWordStore(qv::db::Connection& connection);
    ~DbWordStore() override;

    std::optional<KnownWord> find(const QString& word) override;
    void begin() override;
    void commit() override;
    void markCustom(qint64 id) override;
    void insertCustom(const WordRow& row, int cls) override;

private:
    qv::db::Connection& conn_;
    std::unique_ptr<qv::db::Prepared> find_, mark_, insert_;
    std::unique_ptr<qv::db::Transaction> transaction_;
};

// One of the user's status rows whose word still exists.
struct StatusRow {
    qint64 wordId = 0;
    QString word;
    QString meaning;
    QVariant grade;  // null when the row has none
    int right = 0;
    int mistake = 0;
};

struct StatusBook {
    QString userName;  // TUser.UserName of the user
    std::vector<StatusRow> rows;
};

// "总熟悉程度": the sum of the grades of the rows shown.
qint64 totalGrade(const std::vector<StatusRow>& rows);

// The user's learning state. Status rows of words deleted from the custom word book are left in
// the database (their ids are never reused) and skipped here.
StatusBook loadStatus(qv::db::Connection& connection, int userId);

constexpr int kMinGrade = 0;
constexpr int kMaxGrade = 20;
// Writes TUserStatus.Grade of one row. A grade outside 0..20 is never written: false.
bool setGrade(qv::db::Connection& connection, int userId, qint64 wordId, int grade);

// A word of the custom word book's list.
struct CustomWord {
    qint64 id = 0;
    QString word;
    QString phonetic;
    QString meaning;
    int tag = 0;
};

std::vector<CustomWord> loadCustomWords(qv::db::Connection& connection);
// "单一删除": a word of book 18 is deleted, any other word only leaves the custom word book.
void removeCustomWord(qv::db::Connection& connection, qint64 id);
// "全部删除": every word of book 18 goes, every other word leaves the custom word book.
void removeAllCustomWords(qv::db::Connection& connection);
// The editing panel's "保存".
void saveCustomWord(qv::db::Connection& connection, qint64 id, const QString& word, const QString& meaning);

}  // namespace lintrel::wordbook
