/*
 * Builds the word database. It holds the schema text for users, login history, words, per-user
 * word status and sentences, and a function that makes a new SQLite file and runs that schema on
 * it. The partial index on the history table is its own statement and is spliced into the schema
 * through the %1 marker. Because it carries IF NOT EXISTS, it can also be run again on a file that
 * already has it. wordReverseKey computes the value kept in the 逆序 column.
 */
#include "db/schema.h"

#include "db/db.h"

#include <QFileInfo>

#include <algorithm>

#include <sqlite3.h>

namespace qv::db {

// Text columns that users look words and logins up by compare without regard to case, as the
// original database engine did everywhere. Ids are never reused (AUTOINCREMENT). EndDate holds
// 'YYYY-MM-DD HH:MM:SS' local time.
QString wordDatabaseSchema() {
    // The text contains exactly one marker, %1, which .arg replaces with currentHistoryIndex();
    // the ';' written after %1 ends that statement.
    return QStringLiteral(R"SQL(
CREATE TABLE TUser (
  UserID       INTEGER PRIMARY KEY AUTOINCREMENT,
  UserNumber   TEXT COLLATE NOCASE,
  UserName     TEXT COLLATE NOCASE,
  UserPassword TEXT,
  headName     TEXT,
  Status       INTEGER,
  Integral     INTEGER,
  NetIntegral  INTEGER,
  Memo         TEXT,
  TotalTime    INTEGER,
  defBook      TEXT,
  defClass     TEXT
);
CREATE INDEX TUser_UserNumber ON TUser(UserNumber);

CREATE TABLE THisUser (
  UserID     INTEGER,
  UserNumber TEXT COLLATE NOCASE,
  isCurr     INTEGER NOT NULL DEFAULT 0
);
%1;

CREATE TABLE TWord (
  ID     INTEGER PRIMARY KEY AUTOINCREMENT,
  单词   TEXT COLLATE NOCASE,
  音标   TEXT,
  词意   TEXT,
  Class  INTEGER,
  Tag    INTEGER,
  isCus  INTEGER NOT NULL DEFAULT 0,
  词频   REAL,
  逆序   TEXT COLLATE NOCASE
);
CREATE INDEX TWord_Tag_Class ON TWord(Tag, Class);
CREATE INDEX TWord_isCus ON TWord(isCus) WHERE isCus <> 0;
CREATE INDEX TWord_Word ON TWord(单词);

CREATE TABLE TUserStatus (
  UserID      INTEGER NOT NULL,
  WordID      INTEGER NOT NULL,
  Grade       INTEGER,
  RightTime   INTEGER,
  MistakeTime INTEGER,
  EndDate     TEXT
);
CREATE UNIQUE INDEX TUserStatus_User_Word ON TUserStatus(UserID, WordID);
CREATE INDEX TUserStatus_Word ON TUserStatus(WordID);

CREATE TABLE Sentence (
  TextBook TEXT COLLATE NOCASE,
  Engl     TEXT,
  Chin     TEXT
);
CREATE INDEX Sentence_TextBook ON Sentence(TextBook);
)SQL")
        .arg(currentHistoryIndex());
}

// The index holds only rows whose isCurr is non-zero, so finding the current user reads just those
// rows and not the whole history.
QString currentHistoryIndex() {
    return QStringLiteral("CREATE INDEX IF NOT EXISTS THisUser_isCurr ON THisUser(isCurr) WHERE isCurr <> 0");
}

// Lower-cases, then reverses by code point rather than by UTF-16 unit, so a character outside the
// BMP keeps its surrogate pair intact. For example, "Nation" becomes "nation" and then "noitan".
QString wordReverseKey(const QString& word) {
    QList<uint> cps = word.toLower().toUcs4();
    std::reverse(cps.begin(), cps.end());
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), cps.size());
}

void createWordDatabase(const QString& path) {
    // A file that already has tables would make the first CREATE TABLE fail, so any existing path
    // is refused up front.
    if (QFileInfo::exists(path)) throw DbError(QStringLiteral("file already exists: %1").arg(path));
    sqlite3* db = nullptr;
    // SQLITE_OPEN_CREATE makes the file but not its folder; the directory must already exist.
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // On failure SQLite may still return a handle that carries a detailed message; without
        // one, only the generic text for the code is available. Closing a null handle does
        // nothing.
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw DbError(QStringLiteral("%1: %2").arg(msg, path), rc);
    }
    char* err = nullptr;
    // sqlite3_exec runs the statements in order and stops at the first failure; those already run
    // stay in the file, and the file stays on disk.
    rc = sqlite3_exec(db, wordDatabaseSchema().toUtf8().constData(), nullptr, nullptr, &err);
    // Closed before rc is checked so that both paths release the handle; err is separate SQLite
    // memory and is freed with sqlite3_free.
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QStringLiteral("cannot create the schema");
        sqlite3_free(err);
        throw DbError(QStringLiteral("%1: %2").arg(msg, path), rc);
    }
}

}  // namespace qv::db
