#pragma once
// The study routines the modules share: word selection by grade quotas, answer recording, mastery,
// the word-class setting and the study statistics query. All of them run on the launcher's
// connection (Systems::Connection) on the user-interface thread. Also where the launcher's files
// are, and the local address for the network games.
#include "hostscan/localip.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qv::db {
class Connection;
class DataSet;
}  // namespace qv::db

namespace qv::shared {

// Order modes (TRSystems::OrderMode).
enum WordOrder { woRandom = 0, woAlphabet = 1, woLength = 2, woReverse = 3, woFrequency = 4 };

constexpr int MasteredGrade = 20;
constexpr int UserBookTag = 18;  // the custom word book "用户词库"

// One right or wrong answer: creates the user's status row of the word (grade 1 or -1) or moves
// its grade by `step` (right answers stop at MasteredGrade) and counts the answer. Callers pass
// step 1. Errors are not caught: qv::db::DbError goes on to the caller.
void RecordAnswer(qv::db::Connection& connection, int userId, int wordId, int step, bool right);

// Sets the word's grade to MasteredGrade, creating the row (counts 0, no date) when missing.
void SetWordMastered(qv::db::Connection& connection, int userId, int wordId);

// Stores the ticked class digits (for example "013", or "5" for all) in TUser.defClass. The text
// is bound as a parameter, never part of the SQL.
void SaveDefClass(qv::db::Connection& connection, const QString& classes, int userId);

// Fills `dataSet` (on the launcher's connection) with one study group. The flat form gives ID,
// 单词, 音标, 词意, 词频 of every word of the books and classes; the graded form gives at most
// `count` words chosen by grade quotas, with the columns ID, isCus, 单词, 词意, Class, 词频, 逆序,
// Tag, UserID, Grade, RightTime, MistakeTime, EndDate, TLen. `books` is DefBook ("0,4,18"),
// `classes` the module's ClassList ("0,1,3"). False after a message box ("请选择词类！",
// "词库文件不存在！" or "打开词库出错！"); a malformed list counts as a query failure.
bool SelectStudyWords(qv::db::DataSet& dataSet, int userId, int orderMode, int count, const QString& books,
                      const QString& classes, bool graded);

// The per-band quotas of a group of `count` words, after the shortfalls of bands 1..6 (found[i]
// words available in band i+1) have been passed down. Band 7 (never answered) is not counted.
std::vector<int> GradeQuotas(int count, const std::vector<int>& found);

// The study statistics query: one row with TotNum, TotGrade, CurrNum, CurrGrade and Cell (the
// percentage as a real number), over the words the study group takes from these books and classes
// (book 18 with the words marked for it). Throws qv::db::DbError when a list is not a number list (empty
// lists are allowed and count nothing).
QString StudyStatsSql(const QString& defBook, const QString& classList, int userId);

// Decimal numbers separated by "," ("0,4,18"), each fitting an int; nullopt for anything else,
// the empty text included.
std::optional<std::vector<int>> ParseNumberList(const QString& list);

// The launcher's directory (from /proc/self/exe) unless a test set another one; "" restores it.
QString LauncherDir();
void SetLauncherDir(const QString& dir);
// <LauncherDir>/Words/ck.db: the file the word selection checks for.
QString WordDatabasePath();

// The local IPv4 address a peer on the network can reach (platform/hostscan), for the network games.
using qv::hostscan::AddressSource;
using qv::hostscan::GetLocalIP;
using qv::hostscan::SystemAddresses;

}  // namespace qv::shared
