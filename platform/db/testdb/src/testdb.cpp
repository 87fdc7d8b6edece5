/*
 * Implements the test fixtures. TempDatabase makes a temporary directory holding Words/ck.db,
 * creates the schema there, keeps one Connection on it, and inserts rows through statements with
 * named parameters. BeforeStatement and WhenLocked hook SQLite's trace and busy callbacks on a
 * connection's handle so that a test's action runs at a chosen moment. The directory and its file
 * are removed when the TempDatabase goes, after its connection has been closed.
 */
#include "db/testdb.h"

#include "db/schema.h"

#include <QDir>

#include <sqlite3.h>

#include <cstring>

namespace qv::testdb {

TempDatabase::TempDatabase() {
    // Checked first: with an invalid directory, path() would name a place that cannot be written.
    if (!tmp_.isValid()) throw qv::db::DbError(QStringLiteral("cannot make a temporary directory"));
    // The folder is made here because opening the database creates only the file.
    QDir(tmp_.path()).mkpath(QStringLiteral("Words"));
    qv::db::createWordDatabase(path());
    conn_ = std::make_unique<qv::db::Connection>(path());
}

// The destructor body runs before tmp_ is destroyed, so the connection is closed before the
// directory and file are deleted.
TempDatabase::~TempDatabase() { conn_->close(); }

QString TempDatabase::dir() const { return tmp_.path(); }
QString TempDatabase::path() const { return tmp_.path() + QStringLiteral("/Words/ck.db"); }

int TempDatabase::addWord(const WordRow& w) {
    qv::db::Command c(conn_.get());
    c.execute(QStringLiteral("INSERT INTO TWord (单词, 音标, 词意, Class, Tag, isCus, 词频, 逆序) "
                             "VALUES (:w, :p, :m, :c, :t, :cus, :f, :r)"),
              {{"w", w.word},
               {"p", w.phonetic},
               {"m", w.meaning},
               {"c", w.cls},
               {"t", w.tag},
               {"cus", w.isCus ? 1 : 0},
               {"f", w.freq},
               {"r", w.reverse.isValid() ? w.reverse : QVariant(qv::db::wordReverseKey(w.word))}});
    // The id is narrowed to int, which is enough for fixture-sized tables.
    return int(c.lastInsertId());
}

int TempDatabase::addUser(const UserRow& u) {
    qv::db::Command c(conn_.get());
    c.execute(
        QStringLiteral("INSERT INTO TUser (UserNumber, UserName, UserPassword, headName, defBook, defClass) "
                       "VALUES (:n, :nm, :pw, :h, :b, :c)"),
        {{"n", u.number}, {"nm", u.name}, {"pw", u.password}, {"h", u.headName}, {"b", u.defBook}, {"c", u.defClass}});
    return int(c.lastInsertId());
}

void TempDatabase::addStatus(const StatusRow& s) {
    qv::db::exec(
        *conn_,
        QStringLiteral("INSERT INTO TUserStatus (UserID, WordID, Grade, RightTime, MistakeTime, EndDate) "
                       "VALUES (:u, :w, :g, :r, :m, :d)"),
        {{"u", s.userId}, {"w", s.wordId}, {"g", s.grade}, {"r", s.right}, {"m", s.mistake}, {"d", s.endDate}});
}

void TempDatabase::addSentence(const SentenceRow& s) {
    qv::db::exec(*conn_, QStringLiteral("INSERT INTO Sentence (TextBook, Engl, Chin) VALUES (:b, :e, :c)"),
                 {{"b", s.textBook}, {"e", s.engl}, {"c", s.chin}});
}

int TempDatabase::addWords(int n, const QString& prefix, int tag, int cls) {
    int first = 0;
    for (int i = 0; i < n; ++i) {
        // Names are numbered from 1 and padded to four digits: with prefix "w", i = 0 gives
        // "w0001" and meaning "意1". Phonetic, frequency and reverse key keep their WordRow
        // defaults.
        const int id = addWord({prefix + QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')),
                                QStringLiteral("意%1").arg(i + 1), cls, tag});
        // The later ids follow on from this one because every insert goes through this one
        // connection with nothing in between.
        if (i == 0) first = id;
    }
    return first;
}

// Statements run on conn_ between begin() and commit() share one transaction instead of each
// committing on its own.
void TempDatabase::begin() { qv::db::exec(*conn_, QStringLiteral("BEGIN")); }
void TempDatabase::commit() { qv::db::exec(*conn_, QStringLiteral("COMMIT")); }

// sqlite3_trace_v2 keeps only one callback per connection, so registering this one replaces any
// earlier trace callback. The text is kept as UTF-8 to match what sqlite3_sql returns.
BeforeStatement::BeforeStatement(qv::db::Connection& connection, const QString& sqlText, std::function<void()> action)
    : conn_(connection), text_(sqlText.toUtf8()), action_(std::move(action)) {
    // A statement reports its start from its first instruction, before the one that takes its locks.
    sqlite3_trace_v2(conn_.handle(), SQLITE_TRACE_STMT, &BeforeStatement::traced, this);
}

BeforeStatement::~BeforeStatement() {
    // Skipped when the connection is already closed, since there is then no handle to unregister
    // on.
    if (conn_.isOpen()) sqlite3_trace_v2(conn_.handle(), 0, nullptr, nullptr);
}

// sqlite3_sql returns the statement text as prepared, without bound values. The match is a
// case-sensitive substring test, and SQLite ignores the returned value.
int BeforeStatement::traced(unsigned type, void* self, void* statement, void*) {
    auto* me = static_cast<BeforeStatement*>(self);
    const char* sql = type == SQLITE_TRACE_STMT ? sqlite3_sql(static_cast<sqlite3_stmt*>(statement)) : nullptr;
    if (sql && std::strstr(sql, me->text_.constData())) {
        ++me->count_;
        me->action_();
    }
    return 0;
}

WhenLocked::WhenLocked(qv::db::Connection& connection, std::function<void()> action)
    : conn_(connection), action_(std::move(action)) {
    // In SQLite, a busy handler and a busy timeout replace each other, so this turns off the
    // connection's timeout while the object lives.
    sqlite3_busy_handler(conn_.handle(), &WhenLocked::busy, this);
}

WhenLocked::~WhenLocked() {
    // Setting the timeout again also removes the busy handler installed in the constructor.
    if (conn_.isOpen()) sqlite3_busy_timeout(conn_.handle(), conn_.busyTimeout());
}

// SQLite passes 0 as tries on the first call of a wait, which is when the action runs.
int WhenLocked::busy(void* self, int tries) {
    constexpr int kRetryMs = 1;
    auto* me = static_cast<WhenLocked*>(self);
    if (tries == 0) me->action_();
    // Gives up once tries × 1 ms reaches the timeout. With a 1000 ms timeout, the call with tries
    // 1000 returns 0 and the statement fails as busy. With a timeout of 0, the first call runs the
    // action and then gives up at once.
    if (tries * kRetryMs >= me->conn_.busyTimeout()) return 0;
    sqlite3_sleep(kRetryMs);
    return 1;
}

}  // namespace qv::testdb
