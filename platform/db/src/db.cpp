/*
 * Wraps SQLite for the word database. Connection opens an existing file read-write and registers
 * the row-visiting aggregate. DataSet runs one query, copies all rows into memory and then moves a
 * cursor over the rows its filter keeps. Command runs a script statement by statement, and
 * Prepared keeps one statement for repeated binding and stepping. forEachRow passes rows to a
 * callback through that aggregate without copying them, Transaction rolls back on destruction
 * unless committed, and describeError turns a DbError into a Chinese message for the user.
 */
#include "db/db.h"

#include <QByteArray>
#include <QStringEncoder>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <exception>

#include <sqlite3.h>

namespace qv::db {

// The message becomes what(); the SQLite code and the file path are kept apart so describeError
// can choose its text and name the file.
DbError::DbError(const QString& message, int sqliteCode, const QString& path)
    : std::runtime_error(message.toStdString()), code_(sqliteCode), path_(path) {}

QString describeError(const DbError& error) {
    const QString path = error.path();
    const QString file = path.isEmpty() ? QStringLiteral("词库文件") : QStringLiteral("词库文件“%1”").arg(path);
    // Connection::open turns on extended result codes, so the low byte is masked to get the
    // primary code; for example SQLITE_IOERR_READ (266) & 0xff gives 10, SQLITE_IOERR.
    switch (error.sqliteCode() & 0xff) {
    case SQLITE_READONLY: return QStringLiteral("%1是只读的，无法写入。").arg(file);
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("%1正被其他程序锁定，请关闭该程序后再试。").arg(file);
    case SQLITE_FULL: return QStringLiteral("磁盘已满，无法写入%1。").arg(file);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return QStringLiteral("%1不是有效的词库（文件已损坏或不是数据库）。").arg(file);
    case SQLITE_CANTOPEN:
        // The file's existence is checked when the message is built, so a missing file reads "not
        // found" and an existing one points to permissions.
        if (!path.isEmpty() && !QFileInfo::exists(path)) return QStringLiteral("找不到%1。").arg(file);
        return QStringLiteral("无法打开%1，请检查文件和文件夹的权限。").arg(file);
    case SQLITE_PERM:
    case SQLITE_AUTH: return QStringLiteral("没有读写%1的权限。").arg(file);
    case SQLITE_IOERR: return QStringLiteral("读写%1时磁盘出错。").arg(file);
    case SQLITE_ERROR:
        // An empty file opens as an empty database: the first query misses its table.
        if (error.message().startsWith(QLatin1String("no such table")))
            return QStringLiteral("%1中没有单词数据库。").arg(file);
        // Any other SQLITE_ERROR gets the generic text with SQLite's own message.
        [[fallthrough]];
    default: return QStringLiteral("读写%1出错（%2）。").arg(file, error.message());
    }
}

namespace {

// sqlite3_errmsg reports the most recent failure on this connection, so this must be called
// straight after the failing call.
QString errorText(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

// An error of the open database `db`, naming its file.
DbError fileError(sqlite3* db, int rc) {
    // A null filename gives an empty path, which describeError shows without a file name.
    const char* file = sqlite3_db_filename(db, "main");
    return DbError(errorText(db), rc, file ? QString::fromUtf8(file) : QString());
}

// Finalizes on every path, so a throwing step never leaks a statement that would keep the
// connection from closing.
struct Statement {
    sqlite3_stmt* st = nullptr;
    // sqlite3_finalize on a null pointer does nothing, so a Statement whose prepare failed is fine
    // to destroy.
    ~Statement() { sqlite3_finalize(st); }
};

// Params keys are stored with a leading colon to match the names SQLite reports: "id" becomes
// ":id", while ":id" stays as it is.
QString normalName(const QString& name) { return name.startsWith(u':') ? name : u':' + name; }

void bindValue(sqlite3* db, sqlite3_stmt* st, int i, const QVariant& v) {
    int rc = SQLITE_OK;
    // Both a null and an invalid QVariant bind SQL NULL.
    if (v.isNull() || !v.isValid()) {
        rc = sqlite3_bind_null(st, i);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar: rc = sqlite3_bind_int64(st, i, v.toLongLong()); break;
        case QMetaType::ULongLong:
        case QMetaType::ULong: rc = sqlite3_bind_int64(st, i, qint64(v.toULongLong())); break;
        case QMetaType::Double:
        case QMetaType::Float: rc = sqlite3_bind_double(st, i, v.toDouble()); break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because the local QByteArray is gone
            // before the statement steps.
            rc = sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime:
            // Dates and date-times are bound as fixed-width text, so text order and time order
            // agree.
            rc = sqlite3_bind_text(st, i, v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8(), -1,
                                   SQLITE_TRANSIENT);
            break;
        case QMetaType::QDate:
            rc = sqlite3_bind_text(st, i, v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8(), -1,
                                   SQLITE_TRANSIENT);
            break;
        default: {
            const QByteArray u = v.toString().toUtf8();
            rc = sqlite3_bind_text64(st, i, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        }
    }
    // A failed bind throws, and the error names the connection's file.
    if (rc != SQLITE_OK) throw fileError(db, rc);
}

// `bound`: a parameter the caller binds itself.
void bindParams(sqlite3* db, sqlite3_stmt* st, const Params& params, const char* bound = nullptr) {
    // Every parameter in the statement must get a value, or this throws; keys in params that the
    // SQL never uses are ignored, and a nameless "?" parameter is rejected.
    const int n = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= n; ++i) {
        const char* raw = sqlite3_bind_parameter_name(st, i);
        if (!raw) throw DbError(QStringLiteral("unnamed parameter in SQL"));
        // Skipped because the caller has already bound it (forEachRow's visitor pointer).
        if (bound && std::strcmp(raw, bound) == 0) continue;
        const QString name = QString::fromUtf8(raw);
        // Parameter names compare like the database's column names: without regard to case.
        bool found = false;
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            if (normalName(it.key()).compare(name, Qt::CaseInsensitive) == 0) {
                bindValue(db, st, i, it.value());
                found = true;
                break;
            }
        }
        if (!found) throw DbError(QStringLiteral("no value given for parameter %1").arg(name));
    }
}

// Converts the current row's column by its storage class; SQL NULL becomes an invalid QVariant,
// and text is read with its byte count.
QVariant columnValue(sqlite3_stmt* st, int c) {
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, c));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
    default: return QVariant();
    }
}

// The aggregate function behind forEachRow: its first argument is the visitor, passed as a pointer
// parameter, the rest the row's columns.
constexpr const char* kVisitFunction = "qv_visit_rows";
constexpr const char* kVisitorParam = ":qv_visitor";
// The same type string must be given to sqlite3_bind_pointer and sqlite3_value_pointer; with any
// other string the lookup returns null.
constexpr const char* kVisitorType = "qv::db::Visitor";

// Shared between forEachRow's stack frame and visitStep; error carries a C++ exception across
// SQLite's C frames, which it must not unwind through.
struct Visitor {
    const std::function<void(const RowView&)>* visit;
    std::exception_ptr error;
};

void visitStep(sqlite3_context* context, int argc, sqlite3_value** argv) {
    // The pointer is looked up once per statement and kept in the aggregate's own memory.
    auto** kept = static_cast<Visitor**>(sqlite3_aggregate_context(context, sizeof(Visitor*)));
    // The aggregate context is zero-filled when first allocated, so a null slot means this is the
    // first row; kept is null only if allocation failed.
    if (kept && !*kept) *kept = static_cast<Visitor*>(sqlite3_value_pointer(argv[0], kVisitorType));
    Visitor* v = kept ? *kept : nullptr;
    if (!v) {
        sqlite3_result_error(context, "qv_visit_rows: no visitor", -1);
        return;
    }
    // Once the visitor has failed, later rows are skipped.
    if (v->error) return;
    try {
        (*v->visit)(RowView(argv + 1, argc - 1));
    } catch (...) {
        v->error = std::current_exception();
        // Setting an error result ends the step with an error, and forEachRow then rethrows the
        // stored exception.
        sqlite3_result_error(context, "qv_visit_rows: the visitor failed", -1);
    }
}

// The single result row is never read, so the aggregate yields NULL.
void visitFinal(sqlite3_context* context) { sqlite3_result_null(context); }

// handle() opens the connection on demand, so this can throw on a file that cannot be opened.
sqlite3* requireConnection(Connection* c) {
    if (!c) throw DbError(QStringLiteral("no connection"));
    return c->handle();
}

}  // namespace

// ---- Connection ----

Connection::~Connection() { close(); }

// Closing first makes the next handle() open the new file.
void Connection::setPath(const QString& path) {
    close();
    path_ = path;
}

// Kept so that an open made later applies it too.
void Connection::setBusyTimeout(int ms) {
    busyMs_ = ms;
    if (db_) sqlite3_busy_timeout(db_, busyMs_);
}

void Connection::open() {
    if (db_) return;
    if (path_.isEmpty()) throw DbError(QStringLiteral("no database file given"));
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error, never a new empty database.
    const int rc =
        sqlite3_open_v2(QFileInfo(path_).absoluteFilePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // db is null only when SQLite could not allocate a handle; otherwise the half-open handle
        // must still be closed.
        const QString msg = db ? errorText(db) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw DbError(QStringLiteral("%1: %2").arg(msg, path_), rc, QFileInfo(path_).absoluteFilePath());
    }
    sqlite3_busy_timeout(db, busyMs_);
    sqlite3_extended_result_codes(db, 1);
    // A variable argument count (-1) lets any number of columns follow the visitor;
    // SQLITE_DIRECTONLY keeps schema objects such as triggers and views from calling the function.
    sqlite3_create_function_v2(db, kVisitFunction, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr, visitStep,
                               visitFinal, nullptr);
    // SQLite reads the file lazily; touch the schema now so that a file that is not a database
    // fails here, when it is opened, and not at some later query.
    char* err = nullptr;
    // A text file, for example, fails here with SQLITE_NOTADB.
    const int rc2 = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &err);
    if (rc2 != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : errorText(db);
        sqlite3_free(err);
        sqlite3_close(db);
        throw DbError(QStringLiteral("%1: %2").arg(msg, path_), rc2, QFileInfo(path_).absoluteFilePath());
    }
    // db_ is set only after every check passes, so a failed open leaves the connection closed.
    db_ = db;
}

void Connection::close() {
    if (!db_) return;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

sqlite3* Connection::handle() {
    open();
    return db_;
}

// Returns 0 on a closed connection.
std::int64_t Connection::lastInsertId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

// ---- DataSet ----

QVariant DataSet::Row::value(const QString& field) const {
    const int c = ds_->fieldIndex(field);
    if (c < 0) throw DbError(QStringLiteral("field '%1' not found").arg(field));
    // index_ is a position in rows_, not in the filtered view, because rebuildView builds Rows
    // from raw indices.
    return ds_->rows_[size_t(index_)][size_t(c)];
}

QVariant DataSet::Row::value(int column) const {
    if (column < 0 || column >= ds_->fieldCount())
        throw DbError(QStringLiteral("field index %1 out of range").arg(column));
    return ds_->rows_[size_t(index_)][size_t(column)];
}

// Closing drops rows read through the previous connection or SQL; parameters and filter are kept.
void DataSet::setConnection(Connection* connection) {
    close();
    conn_ = connection;
}

void DataSet::setSql(const QString& sql) {
    close();
    sql_ = sql;
}

// Values persist across requery and close; setParams merges and overwrites only the names it
// gives.
void DataSet::setParam(const QString& name, const QVariant& value) { params_[normalName(name)] = value; }

void DataSet::setParams(const Params& params) {
    for (auto it = params.cbegin(); it != params.cend(); ++it) setParam(it.key(), it.value());
}

// Only the first statement of sql_ runs, and any text after it is not executed. All rows are read
// before any member changes, so an error while stepping leaves the data set closed with no partial
// rows.
void DataSet::open() {
    if (open_) return;
    sqlite3* db = requireConnection(conn_);
    Statement s;
    const QByteArray sql = sql_.toUtf8();
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &s.st, &tail);
    if (rc != SQLITE_OK) throw fileError(db, rc);
    if (!s.st) throw DbError(QStringLiteral("no statement in SQL"));
    bindParams(db, s.st, params_);

    QStringList names;
    const int cols = sqlite3_column_count(s.st);
    for (int c = 0; c < cols; ++c) names << QString::fromUtf8(sqlite3_column_name(s.st, c));
    std::vector<std::vector<QVariant>> rows;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        std::vector<QVariant> row;
        row.reserve(size_t(cols));
        for (int c = 0; c < cols; ++c) row.push_back(columnValue(s.st, c));
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) throw fileError(db, rc);

    names_ = std::move(names);
    rows_ = std::move(rows);
    open_ = true;
    // Applies the current filter and puts the cursor on the first kept row.
    rebuildView();
}

void DataSet::open(const QString& sql, const Params& params) {
    setSql(sql);
    setParams(params);
    open();
}

void DataSet::close() {
    open_ = false;
    names_.clear();
    rows_.clear();
    view_.clear();
    pos_ = 0;
    bof_ = eof_ = true;
}

void DataSet::requery() {
    close();
    open();
}

void DataSet::requireOpen() const {
    if (!open_) throw DbError(QStringLiteral("data set is closed"));
}

// view_ lists, in order, the rows_ indices the filter keeps; with five rows and a filter passing
// rows 1 and 3, view_ is {1, 3} and recordCount is 2.
void DataSet::rebuildView() {
    view_.clear();
    view_.reserve(rows_.size());
    for (int i = 0; i < int(rows_.size()); ++i)
        if (!filter_ || filter_(Row(this, i))) view_.push_back(i);
    resetPosition();
}

void DataSet::resetPosition() {
    pos_ = 0;
    bof_ = true;
    // The cursor starts at bof; eof is set at once only when the view is empty.
    eof_ = view_.empty();
}

int DataSet::recordCount() const { return open_ ? int(view_.size()) : 0; }

// One-based, and 0 when the view is empty or the data set is closed.
int DataSet::recNo() const { return recordCount() == 0 ? 0 : pos_ + 1; }

void DataSet::setRecNo(int recNo) {
    requireOpen();
    if (view_.empty()) return;
    // Out-of-range numbers are clamped: 0 becomes 1, and 10 in a three-row view becomes 3.
    pos_ = std::clamp(recNo, 1, int(view_.size())) - 1;
    bof_ = eof_ = false;
}

void DataSet::first() {
    requireOpen();
    resetPosition();
}

void DataSet::last() {
    requireOpen();
    // Moves to the last row with eof already set; bof stays set only for an empty view.
    pos_ = view_.empty() ? 0 : int(view_.size()) - 1;
    eof_ = true;
    bof_ = view_.empty();
}

void DataSet::next() {
    requireOpen();
    // Past the last row the cursor stays on it and only eof is raised; bof stays set only for an
    // empty view.
    if (pos_ + 1 < int(view_.size())) {
        ++pos_;
        bof_ = eof_ = false;
    } else {
        eof_ = true;
        bof_ = bof_ && view_.empty();
    }
}

void DataSet::prior() {
    requireOpen();
    // Mirrors next(): before the first row the cursor stays put and only bof is raised.
    if (pos_ > 0) {
        --pos_;
        bof_ = eof_ = false;
    } else {
        bof_ = true;
        eof_ = eof_ && view_.empty();
    }
}

int DataSet::fieldIndex(const QString& name) const {
    for (int i = 0; i < names_.size(); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int DataSet::rawIndex() const {
    if (!open_ || view_.empty()) return -1;
    // Maps the cursor's position in the view to a row of rows_.
    return view_[size_t(pos_)];
}

QVariant DataSet::value(const QString& field) const {
    requireOpen();
    const int c = fieldIndex(field);
    if (c < 0) throw DbError(QStringLiteral("field '%1' not found").arg(field));
    return value(c);
}

QVariant DataSet::value(int column) const {
    requireOpen();
    if (column < 0 || column >= fieldCount()) throw DbError(QStringLiteral("field index %1 out of range").arg(column));
    const int r = rawIndex();
    // An empty view yields a null QVariant instead of an error.
    return r < 0 ? QVariant() : rows_[size_t(r)][size_t(column)];
}

bool DataSet::locate(const QString& field, const QVariant& value, LocateOptions options) {
    requireOpen();
    const int c = fieldIndex(field);
    if (c < 0) throw DbError(QStringLiteral("field '%1' not found").arg(field));
    const Qt::CaseSensitivity cs =
        (options & int(LocateOption::CaseInsensitive)) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options & int(LocateOption::PartialKey);
    // Scans the filtered view from its start, moves the cursor to the first hit and leaves it
    // alone when nothing matches. NULL matches only NULL; if either side is text, both compare as
    // strings, so a PartialKey "app" hits "apple"; otherwise QVariant::compare decides, so
    // qlonglong 3 equals int 3.
    for (int i = 0; i < int(view_.size()); ++i) {
        const QVariant& v = rows_[size_t(view_[size_t(i)])][size_t(c)];
        bool hit;
        if (v.isNull() || value.isNull()) {
            hit = v.isNull() && value.isNull();
        } else if (v.typeId() == QMetaType::QString || value.typeId() == QMetaType::QString) {
            const QString a = v.toString(), b = value.toString();
            hit = partial ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
        } else {
            hit = QVariant::compare(v, value) == QPartialOrdering::Equivalent;
        }
        if (hit) {
            pos_ = i;
            bof_ = eof_ = false;
            return true;
        }
    }
    return false;
}

void DataSet::setFilter(Filter filter) {
    filter_ = std::move(filter);
    // On a closed data set the filter takes effect at the next open.
    if (open_) rebuildView();
}

// ---- Command ----

void Command::setParam(const QString& name, const QVariant& value) { params_[normalName(name)] = value; }

void Command::setParams(const Params& params) {
    for (auto it = params.cbegin(); it != params.cend(); ++it) setParam(it.key(), it.value());
}

// Every statement of the script is prepared and run in order with the same params, and each must
// find all of its own parameters. The count returned and lastId_ come from the last statement run;
// for "INSERT …; UPDATE …" that is the UPDATE.
int Command::execute() {
    sqlite3* db = requireConnection(conn_);
    const QByteArray sql = sql_.toUtf8();
    const char* p = sql.constData();
    const char* end = p + sql.size();
    int changed = 0;
    while (p < end) {
        Statement s;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db, p, int(end - p), &s.st, &tail);
        if (rc != SQLITE_OK) throw fileError(db, rc);
        p = tail ? tail : end;
        // Null when only whitespace or comments were left.
        if (!s.st) continue;  // only whitespace or comments left
        bindParams(db, s.st, params_);
        // Result rows of the script are stepped through and discarded.
        while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) throw fileError(db, rc);
        changed = sqlite3_changes(db);
        lastId_ = sqlite3_last_insert_rowid(db);
    }
    return changed;
}

int Command::execute(const QString& sql, const Params& params) {
    setSql(sql);
    // Cleared so that values from an earlier call do not carry into this one.
    clearParams();
    setParams(params);
    return execute();
}

int exec(Connection& connection, const QString& sql, const Params& params) {
    Command c(&connection);
    return c.execute(sql, params);
}

QVariant scalar(Connection& connection, const QString& sql, const Params& params) {
    DataSet ds(&connection);
    ds.open(sql, params);
    // The first column of the first row, or null when there are no rows or no columns.
    return ds.fieldCount() > 0 ? ds.value(0) : QVariant();
}

// ---- Prepared ----

Prepared::Prepared(Connection& connection, const QString& sql) : db_(connection.handle()) {
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    // Errors here do not name the file because no path is passed.
    const int rc = sqlite3_prepare_v3(db_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st_, &tail);
    if (rc != SQLITE_OK) throw DbError(errorText(db_), rc);
    if (!st_) throw DbError(QStringLiteral("no statement in SQL"));
    // Trailing whitespace and semicolons are allowed: "SELECT 1; " prepares, but "SELECT 1; SELECT
    // 2" throws. The statement is finalized here because the destructor does not run when a
    // constructor throws.
    for (; tail && *tail; ++tail)
        if (!QChar::isSpace(uchar(*tail)) && *tail != ';') {
            sqlite3_finalize(st_);
            throw DbError(QStringLiteral("more than one statement in SQL"));
        }
}

Prepared::~Prepared() { sqlite3_finalize(st_); }

// Names are cached exactly as given, so "id" and ":id" take two entries that hold the same index;
// sqlite3_bind_parameter_index returns 0 for an unknown name.
int Prepared::index(const QString& name) {
    for (const auto& [known, i] : indexes_)
        if (known == name) return i;
    const int i = sqlite3_bind_parameter_index(st_, normalName(name).toUtf8().constData());
    if (i == 0) throw DbError(QStringLiteral("no parameter %1 in SQL").arg(name));
    indexes_.emplace_back(name, i);
    return i;
}

void Prepared::bind(const QString& name, const QVariant& value) { bindValue(db_, st_, index(name), value); }

// Encodes into a buffer kept per parameter index and binds it with SQLITE_STATIC, so SQLite reads
// the text without copying it; the buffer lives as long as this Prepared.
void Prepared::bind(const QString& name, QStringView text) {
    const int i = index(name);
    if (texts_.size() <= size_t(i)) texts_.resize(size_t(i) + 1);
    QByteArray& utf8 = texts_[size_t(i)];
    QStringEncoder encoder(QStringEncoder::Utf8);
    // Written over the text bound before: the statement reads it only when it runs, and by then the
    // new binding has replaced the old one.
    utf8.resize(encoder.requiredSpace(text.size()));
    utf8.truncate(encoder.appendToBuffer(utf8.data(), text) - utf8.constData());
    const int rc =
        sqlite3_bind_text64(st_, i, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK) throw fileError(db_, rc);
}

bool Prepared::query() {
    // Resetting first restarts the statement even if an earlier call left it mid-run.
    sqlite3_reset(st_);
    row_.clear();
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) {
        const int cols = sqlite3_column_count(st_);
        row_.reserve(size_t(cols));
        for (int c = 0; c < cols; ++c) row_.push_back(columnValue(st_, c));
    }
    sqlite3_reset(st_);  // no read lock outlives the call
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw DbError(errorText(db_), rc);
    return rc == SQLITE_ROW;
}

// Reads the row cached by the last query(); after a query with no row, every column throws.
QVariant Prepared::value(int column) const {
    if (column < 0 || column >= int(row_.size()))
        throw DbError(QStringLiteral("field index %1 out of range").arg(column));
    return row_[size_t(column)];
}

int Prepared::execute() {
    sqlite3_reset(st_);
    int rc;
    while ((rc = sqlite3_step(st_)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        // The message is read before the reset.
        const QString msg = errorText(db_);
        sqlite3_reset(st_);
        throw DbError(msg, rc);
    }
    const int changed = sqlite3_changes(db_);
    sqlite3_reset(st_);
    return changed;
}

// ---- values and row readers ----

int compareValues(const Value& a, const Value& b, Collation collation) {
    using T = Value::Type;
    // The storage classes in SQLite's order; integers and reals are one class.
    const auto rank = [](T t) { return t == T::Null ? 0 : t == T::Integer || t == T::Real ? 1 : t == T::Text ? 2 : 3; };
    // Orders NULL first, then numbers, then text, then blobs; an integer 5 is less than the text
    // "1".
    const int ra = rank(a.type), rb = rank(b.type);
    if (ra != rb) return ra < rb ? -1 : 1;
    switch (ra) {
    case 0: return 0;
    case 1: {
        // The bool comparisons give -1, 0 or 1.
        if (a.type == T::Integer && b.type == T::Integer) return a.integer < b.integer ? -1 : a.integer > b.integer;
        // long double holds every 64-bit integer exactly, as SQLite's own mixed comparison assumes.
        const long double x = a.type == T::Integer ? (long double)a.integer : a.real;
        const long double y = b.type == T::Integer ? (long double)b.integer : b.real;
        // An integer 2 against a real 2.5 gives -1.
        return x < y ? -1 : x > y;
    }
    default: {
        const size_t n = std::min(a.bytes.size(), b.bytes.size());
        // When either side is empty, the empty one sorts first, and memcmp never gets an empty
        // buffer.
        if (n == 0) return a.bytes.size() < b.bytes.size() ? -1 : a.bytes.size() > b.bytes.size();
        // NoCase applies only to text and folds ASCII letters only.
        const int r = ra == 2 && collation == Collation::NoCase
                          ? sqlite3_strnicmp(a.bytes.data(), b.bytes.data(), int(n))
                          : std::memcmp(a.bytes.data(), b.bytes.data(), n);
        // r keeps the sign but not the size of the difference, so callers should test only the
        // sign.
        if (r != 0) return r;
        // With an equal common prefix the shorter value sorts first: "ab" comes before "abc".
        return a.bytes.size() < b.bytes.size() ? -1 : a.bytes.size() > b.bytes.size();
    }
    }
}

// Column 0 is the first column after the visitor argument, because visitStep builds the RowView
// from argv + 1.
std::int64_t RowView::integer(int column) const { return sqlite3_value_int64(values_[column]); }

Value RowView::value(int column) const {
    sqlite3_value* v = values_[column];
    Value out;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        out.type = Value::Type::Integer;
        out.integer = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        out.type = Value::Type::Real;
        out.real = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT:
        out.type = Value::Type::Text;
        out.bytes = {reinterpret_cast<const char*>(sqlite3_value_text(v)), size_t(sqlite3_value_bytes(v))};
        break;
    case SQLITE_BLOB:
        out.type = Value::Type::Blob;
        out.bytes = {static_cast<const char*>(sqlite3_value_blob(v)), size_t(sqlite3_value_bytes(v))};
        break;
    default: break;
    }
    return out;
}

// With columns "word, freq" and from "FROM words WHERE freq > :min", this runs SELECT
// qv_visit_rows(:qv_visitor, word, freq) FROM words WHERE freq > :min. The aggregate calls visit
// once per source row. Both strings are spliced into the SQL as text, and params fill every
// parameter but the visitor.
void forEachRow(Connection& connection, const QString& columns, const QString& from, const Params& params,
                const std::function<void(const RowView&)>& visit) {
    sqlite3* db = connection.handle();
    Statement s;
    const QByteArray sql = QStringLiteral("SELECT %1(%2, %3) %4")
                               .arg(QLatin1String(kVisitFunction), QLatin1String(kVisitorParam), columns, from)
                               .toUtf8();
    int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &s.st, nullptr);
    if (rc != SQLITE_OK) throw fileError(db, rc);
    Visitor visitor{&visit, nullptr};
    // No destructor is passed: visitor lives on this stack frame for the whole stepping loop.
    rc = sqlite3_bind_pointer(s.st, sqlite3_bind_parameter_index(s.st, kVisitorParam), &visitor, kVisitorType, nullptr);
    if (rc != SQLITE_OK) throw fileError(db, rc);
    bindParams(db, s.st, params, kVisitorParam);
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
    }
    // The visitor's own exception is thrown in place of the SQLite error it caused.
    if (visitor.error) std::rethrow_exception(visitor.error);
    if (rc != SQLITE_DONE) throw fileError(db, rc);
}

// ---- Transaction ----

Transaction::Transaction(Connection& connection, Begin begin) : conn_(connection) {
    // BEGIN IMMEDIATE takes the write lock at once; plain BEGIN waits for the first write. If this
    // throws, no Transaction object exists.
    exec(conn_, begin == Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

Transaction::~Transaction() {
    // A destructor must not throw, so a failed ROLLBACK is ignored.
    if (done_ || !active()) return;
    char* err = nullptr;
    sqlite3_exec(conn_.handle(), "ROLLBACK", nullptr, nullptr, &err);
    sqlite3_free(err);
}

// Autocommit off means some transaction is open on the connection, whoever began it.
bool Transaction::active() const { return conn_.isOpen() && !sqlite3_get_autocommit(conn_.handle()); }

void Transaction::commit() {
    // If COMMIT throws, done_ stays false and the destructor rolls back.
    if (active()) exec(conn_, QStringLiteral("COMMIT"));
    done_ = true;
}

}  // namespace qv::db
