#pragma once
// The word database stand-in: a connection, in-memory data sets and commands over SQLite, with Qt
// types at the interface. One shared library, so the launcher and every module share one
// implementation and the launcher's connection can be lent to modules by pointer.
//
// Everything here is used on the user-interface thread only. Failures throw DbError with SQLite's
// own message.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace qv::db {

class DbError : public std::runtime_error {
public:
    // `path`: the database file the error concerns, empty when none (a bad parameter, say).
    explicit DbError(const QString& message, int sqliteCode = 0, const QString& path = {});
    QString message() const { return QString::fromUtf8(what()); }
    int sqliteCode() const { return code_; }
    QString path() const { return path_; }

private:
    int code_;
    QString path_;
};

// What the user is told about a database error: one Chinese line naming the file and the cause
// (read-only, locked by another program, disk full, not a database, missing, ...). Every box that
// reports a database error adds this line under its own text.
QString describeError(const DbError& error);

// Named parameters; keys may be given with or without the leading ':' (":UserId" or "UserId").
using Params = QVariantMap;

// The launcher's single connection. It is set up closed; setting the path closes it; it opens
// read-write on first use and never creates a file, so a missing or unreadable file is an error
// at the first query. Other programs may use the same file at once (SQLite file locks; a busy
// database is waited for up to the busy timeout).
class Connection {
public:
    Connection() = default;
    explicit Connection(const QString& path) : path_(path) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setPath(const QString& path);  // closes first
    QString path() const { return path_; }
    void setBusyTimeout(int ms);  // default 5000
    int busyTimeout() const { return busyMs_; }

    void open();  // no-op when open; throws DbError when the file is missing or not a database
    void close();
    bool isOpen() const { return db_ != nullptr; }

    sqlite3* handle();  // opens on first use
    std::int64_t lastInsertId() const;

private:
    QString path_;
    int busyMs_ = 5000;
    sqlite3* db_ = nullptr;
};

enum class LocateOption { CaseInsensitive = 1, PartialKey = 2 };
using LocateOptions = int;  // bitwise OR of LocateOption values

// A read-only result kept wholly in memory. Navigation follows the data-aware conventions: RecNo
// counts from 1 (0 when empty), First sets Bof, Last sets Eof, Next past the last row sets Eof and
// stays on it, Prior before the first sets Bof and stays on it.
class DataSet {
public:
    // One row as seen by a filter.
    class Row {
    public:
        QVariant value(const QString& field) const;
        QVariant value(int column) const;

    private:
        friend class DataSet;
        Row(const DataSet* ds, int index) : ds_(ds), index_(index) {}
        const DataSet* ds_;
        int index_;
    };
    using Filter = std::function<bool(const Row&)>;

    explicit DataSet(Connection* connection = nullptr) : conn_(connection) {}

    void setConnection(Connection* connection);  // closes first
    Connection* connection() const { return conn_; }

    void setSql(const QString& sql);  // closes first; parameters stay
    QString sql() const { return sql_; }
    void setParam(const QString& name, const QVariant& value);
    void setParams(const Params& params);
    void clearParams() { params_.clear(); }

    void open();
    void open(const QString& sql, const Params& params = {});  // setSql + setParams + open
    void close();
    bool isOpen() const { return open_; }
    void requery();  // runs the query again, back on the first row

    int recordCount() const;  // rows that pass the filter
    bool isEmpty() const { return recordCount() == 0; }
    int recNo() const;         // 1-based; 0 when empty
    void setRecNo(int recNo);  // clamped to 1..recordCount
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }

    int fieldCount() const { return int(names_.size()); }
    QStringList fieldNames() const { return names_; }
    int fieldIndex(const QString& name) const;  // case-insensitive; -1 when unknown
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }

    // Values of the current row. An unknown field throws DbError; with no current row (empty
    // result) every value is null. Integers come back as qlonglong, reals as double, texts as
    // QString, NULL as a null QVariant.
    QVariant value(const QString& field) const;
    QVariant value(int column) const;
    QString text(const QString& field) const { return value(field).toString(); }
    int integer(const QString& field) const { return value(field).toInt(); }
    double real(const QString& field) const { return value(field).toDouble(); }
    bool isNull(const QString& field) const { return value(field).isNull(); }

    // Moves to the first row (in the filtered view) whose field equals `value`; false leaves the
    // position unchanged.
    bool locate(const QString& field, const QVariant& value, LocateOptions options = 0);

    // Client-side filter over the rows in memory; an empty function shows every row. Setting it
    // moves to the first row.
    void setFilter(Filter filter);
    void clearFilter() { setFilter({}); }
    bool filtered() const { return bool(filter_); }

private:
    void requireOpen() const;
    void rebuildView();
    int rawIndex() const;  // index into rows_ of the current row, -1 when none
    void resetPosition();

    Connection* conn_;
    QString sql_;
    Params params_;
    bool open_ = false;
    QStringList names_;
    std::vector<std::vector<QVariant>> rows_;
    std::vector<int> view_;  // rows_ indices passing the filter
    Filter filter_;
    int pos_ = 0;  // index into view_
    bool bof_ = true;
    bool eof_ = true;
};

// Runs statements that return no rows. Several statements separated by ';' run in turn (each gets
// the parameters it names).
class Command {
public:
    explicit Command(Connection* connection = nullptr) : conn_(connection) {}
    void setConnection(Connection* connection) { conn_ = connection; }
    Connection* connection() const { return conn_; }
    void setSql(const QString& sql) { sql_ = sql; }
    QString sql() const { return sql_; }
    void setParam(const QString& name, const QVariant& value);
    void setParams(const Params& params);
    void clearParams() { params_.clear(); }

    int execute();  // rows changed by the last statement
    int execute(const QString& sql, const Params& params = {});
    std::int64_t lastInsertId() const { return lastId_; }

private:
    Connection* conn_;
    QString sql_;
    Params params_;
    std::int64_t lastId_ = 0;
};

// Conveniences for one-off statements and scalar queries on a connection.
int exec(Connection& connection, const QString& sql, const Params& params = {});
QVariant scalar(Connection& connection, const QString& sql, const Params& params = {});

// One statement prepared once and run many times with new values: bulk work (thousands of rows in
// one transaction) where preparing the same SQL for every row would cost more than running it.
// Values are bound by name like Params; they stay bound until bound again.
class Prepared {
public:
    Prepared(Connection& connection, const QString& sql);  // exactly one statement
    ~Prepared();
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    void bind(const QString& name, const QVariant& value);  // ":w" or "w"
    // A text, the common case of bulk work: its UTF-8 goes to a buffer the statement keeps and reuses,
    // so binding allocates nothing once the buffer is large enough.
    void bind(const QString& name, QStringView text);
    void bind(const QString& name, const QString& text) { bind(name, QStringView(text)); }
    // Runs the statement from its start and keeps its first row: true when there is one, whose
    // values value() then gives. Rows after the first are not read.
    bool query();
    QVariant value(int column) const;
    // Runs the statement to its end; returns the rows changed.
    int execute();

private:
    int index(const QString& name);  // of the parameter, looked up once per name

    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
    std::vector<QVariant> row_;
    std::vector<std::pair<QString, int>> indexes_;
    std::vector<QByteArray> texts_;  // by parameter index: the UTF-8 bound as a text
};

// A value as SQLite stores it, for ranking rows outside the database exactly as its ORDER BY ranks
// them (compareValues). A text's or a blob's bytes are not owned: they stay where the value was read.
struct Value {
    enum class Type { Null, Integer, Real, Text, Blob };
    Type type = Type::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view bytes;  // a text's UTF-8 or a blob's bytes
};

// SQLite's BINARY and NOCASE collations (NOCASE folds the ASCII letters only).
enum class Collation { Binary, NoCase };

// SQLite's order of two values: NULL first, then numbers by value (integers and reals alike), then
// texts under the collation, then blobs by their bytes. Negative, zero or positive.
int compareValues(const Value& a, const Value& b, Collation collation = Collation::Binary);

// One row as a pass over rows sees it (forEachRow); valid only during the call that receives it.
class RowView {
public:
    RowView(sqlite3_value** values, int count) : values_(values), count_(count) {}
    int columnCount() const { return count_; }
    std::int64_t integer(int column) const;  // the value as an integer (NULL gives 0)
    Value value(int column) const;           // its bytes last as long as the call that receives the row

private:
    sqlite3_value** values_;
    int count_;
};

// Calls `visit` with the `columns` (a select list) of every row of "SELECT <columns> <from>", in the
// order the database takes the rows. The rows are visited inside the database, without the cost of
// handing each one out: for a pass over many rows of which only a few are kept. An exception from
// `visit` ends the pass and goes on to the caller.
void forEachRow(Connection& connection, const QString& columns, const QString& from, const Params& params,
                const std::function<void(const RowView&)>& visit);

// BEGIN on construction; commit() makes the work lasting. Left without commit() (an exception), it
// rolls back whatever the database still holds open.
class Transaction {
public:
    // Deferred takes the database's locks as the statements need them. Immediate takes the write
    // lock at once (waiting up to the busy timeout for another program to let go of it), so what the
    // transaction reads stays true until it commits: a check and the write that depends on it.
    enum Begin { Deferred, Immediate };
    explicit Transaction(Connection& connection, Begin begin = Deferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Commits what the transaction holds. After a failed statement the database may already have
    // rolled the whole transaction back (disk full, I/O error): then there is nothing to commit.
    // A COMMIT that fails (a deferred constraint, a busy database) leaves the transaction open;
    // the destructor then rolls it back.
    void commit();
    bool active() const;

private:
    Connection& conn_;
    bool done_ = false;
};

}  // namespace qv::db
