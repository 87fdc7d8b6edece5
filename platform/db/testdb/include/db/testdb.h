#pragma once
// Test fixtures: a temporary word database laid out as the launcher's directory
// (<dir>/Words/ck.db), filled with the given words, users, status rows and sentences.
#include "db/db.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>

namespace qv::testdb {

struct WordRow {
    QString word{};
    QString meaning{};
    int cls = 0;  // Class
    int tag = 4;  // Tag (word book)
    bool isCus = false;
    QVariant freq{};     // 词频; null by default
    QString phonetic{};  // 音标
    QVariant reverse{};  // 逆序; left invalid it becomes the reverse key of `word`
};

struct UserRow {
    QString number{};  // UserNumber
    QString name{};
    QString password{};
    QString headName = QStringLiteral("Head001");
    QVariant defBook{};   // null by default
    QVariant defClass{};  // null by default
};

struct StatusRow {
    int userId{};
    int wordId{};
    QVariant grade{};
    int right = 0;
    int mistake = 0;
    QVariant endDate{};  // text 'YYYY-MM-DD HH:MM:SS' or null
};

struct SentenceRow {
    QString textBook{};
    QString engl{};
    QString chin{};
};

class TempDatabase {
public:
    TempDatabase();  // an empty database with the full schema
    ~TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    QString dir() const;   // the stand-in launcher's directory
    QString path() const;  // <dir>/Words/ck.db
    // A connection on the file, opened on first use (like the launcher's).
    qv::db::Connection& connection() { return *conn_; }

    int addWord(const WordRow& w);  // returns the new ID
    int addUser(const UserRow& u);  // returns the new UserID
    void addStatus(const StatusRow& s);
    void addSentence(const SentenceRow& s);

    // Convenience: `n` words named prefix0001.. in book `tag`, class `cls`; returns the first ID
    // (ids are consecutive).
    int addWords(int n, const QString& prefix = QStringLiteral("w"), int tag = 4, int cls = 0);

    // Runs the statements in one transaction (for large fixtures).
    void begin();
    void commit();

private:
    QTemporaryDir tmp_;
    std::unique_ptr<qv::db::Connection> conn_;
};

// Runs `action` each time a statement whose SQL contains `sqlText` starts on `connection`, before the
// statement takes any lock of its own: a test's way to let another program act between two statements
// of one piece of work (or to end the process there). The action runs inside SQLite, so it must not
// throw. One per connection; it stops when it goes.
class BeforeStatement {
public:
    BeforeStatement(qv::db::Connection& connection, const QString& sqlText, std::function<void()> action);
    ~BeforeStatement();
    BeforeStatement(const BeforeStatement&) = delete;
    BeforeStatement& operator=(const BeforeStatement&) = delete;

    int count() const { return count_; }  // how many times the action ran

private:
    static int traced(unsigned type, void* self, void* statement, void* sql);

    qv::db::Connection& conn_;
    QByteArray text_;
    std::function<void()> action_;
    int count_ = 0;
};

// Runs `action` the first time `connection` finds the database locked by another connection, then
// waits for the lock as its busy timeout does: a test's way to know that another program is held up,
// without guessing how long that program would take otherwise. The action runs inside SQLite, on the
// thread that waits, so it must not throw. One per connection; the busy timeout is back when it goes.
class WhenLocked {
public:
    WhenLocked(qv::db::Connection& connection, std::function<void()> action);
    ~WhenLocked();
    WhenLocked(const WhenLocked&) = delete;
    WhenLocked& operator=(const WhenLocked&) = delete;

private:
    static int busy(void* self, int tries);

    qv::db::Connection& conn_;
    std::function<void()> action_;
};

}  // namespace qv::testdb
