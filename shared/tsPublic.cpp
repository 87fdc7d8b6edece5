#include "tsPublic.h"

#include "GradedSelection.h"
#include "db/db.h"
#include "ui/prompter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace qv::shared {

using qv::db::Connection;
using qv::db::DataSet;
using qv::db::DbError;

namespace {

QString& launcherDirOverride() {
    static QString dir;
    return dir;
}

QString joinNumbers(const std::vector<int>& list) {
    QStringList parts;
    for (int n : list) parts << QString::number(n);
    return parts.join(u',');
}

// A column's value is one of a program-made list of numbers. Runs of consecutive numbers become
// ranges, which the database tests with two comparisons where an IN list costs a look-up per row;
// the columns hold whole numbers, so both forms take the same rows.
QString numberCondition(const QString& column, std::vector<int> list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    QStringList terms;
    std::vector<int> single;
    for (size_t i = 0; i < list.size();) {
        size_t j = i;
        while (j + 1 < list.size() && qint64(list[j + 1]) == qint64(list[j]) + 1) ++j;
        if (j > i)
            terms << QStringLiteral("%1 BETWEEN %2 AND %3").arg(column).arg(list[i]).arg(list[j]);
        else
            single.push_back(list[i]);
        i = j + 1;
    }
    if (single.size() == 1) terms << QStringLiteral("%1 = %2").arg(column).arg(single[0]);
    if (single.size() > 1) terms << QStringLiteral("%1 IN (%2)").arg(column, joinNumbers(single));
    if (terms.isEmpty()) return QStringLiteral("0");  // an empty list admits nothing
    return terms.size() == 1 ? terms[0] : QStringLiteral("(%1)").arg(terms.join(QStringLiteral(" OR ")));
}

// The book condition: book 18 among the chosen books also admits every word of the custom word
// book by its isCus flag, whatever book it came from.
QString bookCondition(const std::vector<int>& books) {
    QString cond = numberCondition(QStringLiteral("Tag"), books);
    if (std::find(books.begin(), books.end(), UserBookTag) != books.end())
        cond = QStringLiteral("(%1 OR isCus <> 0)").arg(cond);
    return cond;
}

// The columns of a chosen word with the user's grades, in the database's order.
const QString kWordColumns = QStringLiteral(
    "TWord.ID, TWord.isCus, TWord.单词, TWord.词意, TWord.Class, TWord.词频, TWord.逆序, TWord.Tag, "
    "S.UserID, S.Grade, S.RightTime, S.MistakeTime, S.EndDate, length(TWord.单词) AS TLen");

// A database error adds its file and cause under the box's own text.
void failOpen(const DbError* error = nullptr) {
    QString text = QStringLiteral("打开词库出错！");
    if (error) text += u'\n' + qv::db::describeError(*error);
    qv::ui::prompter().ask(nullptr, QStringLiteral("警告..."), text, qv::ui::Buttons::Ok, qv::ui::Icon::Critical);
}

}  // namespace

// ---- answers and settings ----

void RecordAnswer(Connection& connection, int userId, int wordId, int step, bool right) {
    // One statement: the unique (UserID, WordID) index turns the first answer's row into an update
    // of the row that is there, so no other writer gets between a look-up and the write.
    const QString insert = QStringLiteral(
        "INSERT INTO TUserStatus (UserID, WordID, Grade, RightTime, MistakeTime, EndDate) VALUES "
        "(:UserId, :WordId, %1, datetime('now', 'localtime')) "
        "ON CONFLICT (UserID, WordID) DO UPDATE SET %2, EndDate = excluded.EndDate");
    if (right)
        qv::db::exec(connection,
                     insert.arg(QStringLiteral("1, :Step, 0"),
                                QStringLiteral("Grade = CASE WHEN Grade < :Mastered THEN Grade + :Step ELSE Grade END, "
                                               "RightTime = RightTime + :Step")),
                     {{"UserId", userId}, {"WordId", wordId}, {"Step", step}, {"Mastered", MasteredGrade}});
    else
        qv::db::exec(connection,
                     insert.arg(QStringLiteral("-1, 0, :Step"),
                                QStringLiteral("Grade = Grade - :Step, MistakeTime = MistakeTime + :Step")),
                     {{"UserId", userId}, {"WordId", wordId}, {"Step", step}});
}

void SetWordMastered(Connection& connection, int userId, int wordId) {
    qv::db::exec(connection,
                 QStringLiteral("INSERT INTO TUserStatus (UserID, WordID, Grade, RightTime, MistakeTime) "
                                "VALUES (:UserId, :WordId, :Grade, 0, 0) "
                                "ON CONFLICT (UserID, WordID) DO UPDATE SET Grade = excluded.Grade"),
                 {{"UserId", userId}, {"WordId", wordId}, {"Grade", MasteredGrade}});
}

void SaveDefClass(Connection& connection, const QString& classes, int userId) {
    qv::db::exec(connection, QStringLiteral("UPDATE TUser SET defClass = :Classes WHERE UserID = :UserId"),
                 {{"Classes", classes}, {"UserId", userId}});
}

// ---- word selection ----

std::optional<std::vector<int>> ParseNumberList(const QString& list) {
    static const QRegularExpression re(QStringLiteral("^[0-9]+(,[0-9]+)*$"));
    if (!re.match(list).hasMatch()) return std::nullopt;
    std::vector<int> out;
    for (const QString& part : list.split(u',')) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok) return std::nullopt;
        out.push_back(n);
    }
    return out;
}

bool SelectStudyWords(DataSet& dataSet, int userId, int orderMode, int count, const QString& books,
                      const QString& classes, bool graded) {
    if (classes.isEmpty()) {
        qv::ui::prompter().ask(nullptr, QStringLiteral("提示..."), QStringLiteral("请选择词类！"), qv::ui::Buttons::Ok,
                               qv::ui::Icon::Information);
        return false;
    }
    if (!QFileInfo::exists(WordDatabasePath())) {
        qv::ui::prompter().ask(nullptr, QStringLiteral("警告..."), QStringLiteral("词库文件不存在！"),
                               qv::ui::Buttons::Ok, qv::ui::Icon::Critical);
        return false;
    }
    // Only program-made number lists may enter the SQL text.
    const auto bookList = ParseNumberList(books);
    const auto classList = ParseNumberList(classes);
    if (!bookList || !classList) {
        dataSet.close();
        failOpen();
        return false;
    }
    const QString cond =
        QStringLiteral("%1 AND %2").arg(numberCondition(QStringLiteral("Class"), *classList), bookCondition(*bookList));

    QString sql;
    try {
        dataSet.close();
        if (!graded) {
            sql = QStringLiteral("SELECT ID, 单词, 音标, 词意, 词频 FROM TWord WHERE %1").arg(cond);
            dataSet.clearParams();
        } else {
            if (!dataSet.connection()) throw DbError(QStringLiteral("no connection"));
            const GradedSelection chosen = selectGraded(*dataSet.connection(), userId, orderMode, count, cond);
            // The rows come as a union of the bands' selections gives them: by ID, or in the band's own
            // order when only one band gives words.
            const QString order = chosen.bands > 1        ? QStringLiteral("TWord.ID")
                                  : orderMode == woRandom ? orderBy(orderMode)
                                                          : orderBy(orderMode) + QStringLiteral(", TWord.ID");
            sql = QStringLiteral(
                      "SELECT %1 FROM TWord LEFT JOIN TUserStatus AS S ON S.WordID = TWord.ID AND S.UserID = "
                      ":UserId WHERE TWord.ID IN (%2) ORDER BY %3")
                      .arg(kWordColumns, chosen.ids.join(u','), order);
            dataSet.clearParams();
            dataSet.setParam(QStringLiteral("UserId"), userId);
        }
        dataSet.setSql(sql);
        dataSet.open();
        return true;
    } catch (const DbError& e) {
        dataSet.close();
        failOpen(&e);
        return false;
    }
}

// ---- statistics ----

QString StudyStatsSql(const QString& defBook, const QString& classList, int userId) {
    const auto books =
        defBook.isEmpty() ? std::optional<std::vector<int>>(std::vector<int>{}) : ParseNumberList(defBook);
    const auto classes =
        classList.isEmpty() ? std::optional<std::vector<int>>(std::vector<int>{}) : ParseNumberList(classList);
    if (!books || !classes)
        throw DbError(QStringLiteral("not a list of numbers: \"%1\" / \"%2\"").arg(defBook, classList));
    // The words of the books as the study group takes them: book 18 brings the words marked for it.
    const QString classCond = numberCondition(QStringLiteral("Class"), *classes);
    const QString cond = QStringLiteral("%1 AND %2").arg(bookCondition(*books), classCond);
    // The totals count the books' own words, then the marked words of other books: each part reads an
    // index, where the condition with its OR would read every word.
    const QString tagCond = numberCondition(QStringLiteral("Tag"), *books);
    QString words = QStringLiteral("SELECT Tag FROM TWord WHERE %1 AND %2").arg(tagCond, classCond);
    if (std::find(books->begin(), books->end(), UserBookTag) != books->end())
        words += QStringLiteral(" UNION ALL SELECT Tag FROM TWord WHERE isCus <> 0 AND NOT coalesce(%1, 0) AND %2")
                     .arg(tagCond, classCond);
    // CurrNum, CurrGrade and Cell stay NULL while the user has no status row in these books, so the
    // panel leaves them empty rather than showing a progress of zero.
    return QStringLiteral(
               "SELECT TotNum, TotGrade, CurrNum, CurrGrade, "
               "CASE WHEN TotGrade = 0 THEN 0 ELSE CurrGrade * 100.0 / TotGrade END AS Cell FROM ("
               "SELECT coalesce(sum(T1.TotNum), 0) AS TotNum, coalesce(sum(T1.TotGrade), 0) AS TotGrade, "
               "sum(T2.CurrNum) AS CurrNum, sum(T2.CurrGrade) AS CurrGrade FROM "
               "(SELECT Tag, count(*) AS TotNum, count(*) * 20 AS TotGrade FROM (%1) GROUP BY Tag) AS T1 LEFT JOIN "
               "(SELECT T0.Tag, count(*) AS CurrNum, coalesce(sum(T0.Grade), 0) AS CurrGrade FROM "
               "(SELECT TUserStatus.Grade, TWord.Class, TWord.Tag, TWord.isCus, TUserStatus.UserID FROM TUserStatus "
               "LEFT JOIN TWord ON TWord.ID = TUserStatus.WordID) AS T0 "
               "WHERE T0.UserID = %2 AND %3 GROUP BY T0.Tag) AS T2 "
               "ON T1.Tag = T2.Tag)")
        .arg(words, QString::number(userId), cond);
}

// ---- where the database lives ----

QString LauncherDir() {
    if (!launcherDirOverride().isEmpty()) return launcherDirOverride();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

void SetLauncherDir(const QString& dir) { launcherDirOverride() = dir; }

QString WordDatabasePath() { return LauncherDir() + QStringLiteral("/Words/ck.db"); }

}  // namespace qv::shared
