#include "tsPublic.h"

#include "db/db.h"
#include "ui/prompter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <array>

namespace qv::shared {

using qv::db::Connection;
using qv::db::DataSet;
using qv::db::DbError;

namespace {

QString& launcherDirOverride() {
    static QString dir;
    return dir;
}

// The rows of the user's status row of a word; at most one thanks to the unique index.
bool readStatus(Connection& c, int userId, int wordId, DataSet& ds) {
    ds.setConnection(&c);
    ds.open(QStringLiteral("SELECT * FROM TUserStatus WHERE UserID = :UserId AND WordID = :WordId"),
            {{"UserId", userId}, {"WordId", wordId}});
    return !ds.isEmpty();
}

QString joinNumbers(const std::vector<int>& list) {
    QStringList parts;
    for (int n : list) parts << QString::number(n);
    return parts.join(u',');
}

// The book condition: book 18 among the chosen books also admits every word of the custom word
// book by its isCus flag, whatever book it came from.
QString bookCondition(const std::vector<int>& books, const QString& prefix = {}) {
    QString cond = QStringLiteral("%1Tag IN (%2)").arg(prefix, joinNumbers(books));
    if (std::find(books.begin(), books.end(), UserBookTag) != books.end())
        cond = QStringLiteral("(%1 OR %2isCus <> 0)").arg(cond, prefix);
    return cond;
}

// The columns of a chosen word with the user's grades, in the database's order.
const QString kWordColumns = QStringLiteral(
    "TWord.ID, TWord.isCus, TWord.单词, TWord.词意, TWord.Class, TWord.词频, TWord.逆序, TWord.Tag, "
    "S.UserID, S.Grade, S.RightTime, S.MistakeTime, S.EndDate, length(TWord.单词) AS TLen");
// Words the user has a grade for: only the user's status rows, each joined to its word by key.
const QString kGradedWords =
    QStringLiteral("TUserStatus AS S JOIN TWord ON TWord.ID = S.WordID WHERE S.UserID = :UserId AND S.Grade IS NOT NULL");
// Words without a grade yet: the one pass over every word.
const QString kUngradedWords = QStringLiteral(
    "TWord LEFT JOIN TUserStatus AS S ON S.WordID = TWord.ID AND S.UserID = :UserId WHERE S.Grade IS NULL");

// The six graded bands, highest first; the seventh band is the words without a grade.
const std::array<QString, 6> kBands = {
    QStringLiteral("S.Grade >= 5"), QStringLiteral("S.Grade = 4"), QStringLiteral("S.Grade = 3"),
    QStringLiteral("S.Grade = 2"),  QStringLiteral("S.Grade = 1"), QStringLiteral("S.Grade <= 0"),
};

QString orderBy(int orderMode) {
    switch (orderMode) {
    case woAlphabet: return QStringLiteral("单词 COLLATE NOCASE, EndDate");
    // The unary + keeps the planner off the word index here: walking it would not save the sort.
    case woLength: return QStringLiteral("TLen, EndDate, (+单词) COLLATE NOCASE");
    case woReverse: return QStringLiteral("逆序 COLLATE NOCASE, EndDate");
    case woFrequency: return QStringLiteral("词频 DESC, EndDate");
    default: return QStringLiteral("random()");
    }
}

// A database error adds its file and cause under the box's own text.
void failOpen(const DbError* error = nullptr) {
    QString text = QStringLiteral("打开词库出错！");
    if (error) text += u'\n' + qv::db::describeError(*error);
    qv::ui::prompter().ask(nullptr, QStringLiteral("警告..."), text, qv::ui::Buttons::Ok, qv::ui::Icon::Critical);
}

}  // namespace

// ---- answers and settings ----

void RecordAnswer(Connection& connection, int userId, int wordId, int step, bool right) {
    DataSet ds;
    const qv::db::Params key{{"UserId", userId}, {"WordId", wordId}, {"Step", step}};
    qv::db::Command c(&connection);
    if (!readStatus(connection, userId, wordId, ds)) {
        c.execute(right ? QStringLiteral("INSERT INTO TUserStatus (USerID, WordID, Grade, RightTime, MistakeTime, EndDate) "
                                         "VALUES (:UserId, :WordId, 1, :Step, 0, datetime('now', 'localtime'))")
                        : QStringLiteral("INSERT INTO TUserStatus (USerID, WordID, Grade, RightTime, MistakeTime, EndDate) "
                                         "VALUES (:UserId, :WordId, -1, 0, :Step, datetime('now', 'localtime'))"),
                  key);
        return;
    }
    const int grade = ds.integer(QStringLiteral("Grade"));
    QString set;
    if (right && grade < MasteredGrade)
        set = QStringLiteral("Grade = Grade + :Step, RightTime = RightTime + :Step");
    else if (right)
        set = QStringLiteral("RightTime = RightTime + :Step");
    else
        set = QStringLiteral("Grade = Grade - :Step, MistakeTime = MistakeTime + :Step");
    c.execute(QStringLiteral("UPDATE TUserStatus SET %1, EndDate = datetime('now', 'localtime') "
                             "WHERE UserID = :UserId AND WordID = :WordId")
                  .arg(set),
              key);
}

void SetWordMastered(Connection& connection, int userId, int wordId) {
    DataSet ds;
    const qv::db::Params key{{"UserId", userId}, {"WordId", wordId}, {"Grade", MasteredGrade}};
    if (!readStatus(connection, userId, wordId, ds))
        qv::db::exec(connection,
                     QStringLiteral("INSERT INTO TUserStatus (USerID, WordID, Grade, RightTime, MistakeTime) "
                                    "VALUES (:UserId, :WordId, :Grade, 0, 0)"),
                     key);
    else
        qv::db::exec(connection,
                     QStringLiteral("UPDATE TUserStatus SET Grade = :Grade WHERE UserID = :UserId AND WordID = :WordId"),
                     key);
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

std::vector<int> GradeQuotas(int count, const std::vector<int>& found) {
    const int q = count / 10;
    std::vector<int> quota = {q, q, q, 2 * q, 2 * q, 2 * q, count - 9 * q};
    for (size_t b = 0; b < 6; ++b) {
        const int n = b < found.size() ? found[b] : 0;
        if (n < quota[b]) {
            quota[b + 1] += quota[b] - n;
            quota[b] = n;
        }
    }
    return quota;
}

bool SelectStudyWords(DataSet& dataSet, int userId, int orderMode, int count, const QString& books,
                      const QString& classes, bool graded) {
    if (classes.isEmpty()) {
        qv::ui::prompter().ask(nullptr, QStringLiteral("提示..."), QStringLiteral("请选择词类！"),
                               qv::ui::Buttons::Ok, qv::ui::Icon::Information);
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
    const QString cond = QStringLiteral("Class IN (%1) AND %2").arg(joinNumbers(*classList), bookCondition(*bookList));

    QString sql;
    try {
        dataSet.close();
        if (!graded) {
            sql = QStringLiteral("SELECT ID, 单词, 音标, 词意, 词频 FROM TWord WHERE %1").arg(cond);
            dataSet.clearParams();
        } else {
            dataSet.clearParams();
            dataSet.setParam(QStringLiteral("UserId"), userId);
            // Bands 1 to 6 in one counting pass.
            QStringList counts;
            for (int b = 0; b < 6; ++b)
                counts << QStringLiteral("coalesce(sum(CASE WHEN %1 THEN 1 ELSE 0 END), 0) AS ACount%2").arg(kBands[b]).arg(b + 1);
            dataSet.setSql(QStringLiteral("SELECT %1 FROM %2 AND %3").arg(counts.join(QStringLiteral(", ")), kGradedWords, cond));
            dataSet.open();
            std::vector<int> found;
            for (int b = 0; b < 6; ++b) found.push_back(dataSet.value(b).toInt());
            dataSet.close();

            const std::vector<int> quota = GradeQuotas(count, found);
            QStringList parts;
            for (int b = 0; b < 7; ++b) {
                if (quota[size_t(b)] <= 0) continue;
                const QString band = b < 6 ? QStringLiteral("%1 AND %2").arg(kGradedWords, kBands[size_t(b)]) : kUngradedWords;
                parts << QStringLiteral("SELECT * FROM (SELECT %1 FROM %2 AND %3 ORDER BY %4 LIMIT %5) AS T")
                             .arg(kWordColumns, band, cond, orderBy(orderMode))
                             .arg(quota[size_t(b)]);
            }
            if (parts.isEmpty())
                parts << QStringLiteral("SELECT %1 FROM %2 AND 0").arg(kWordColumns, kUngradedWords);
            sql = parts.join(QStringLiteral(" UNION "));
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
    const auto books = defBook.isEmpty() ? std::optional<std::vector<int>>(std::vector<int>{}) : ParseNumberList(defBook);
    const auto classes =
        classList.isEmpty() ? std::optional<std::vector<int>>(std::vector<int>{}) : ParseNumberList(classList);
    if (!books || !classes) throw DbError(QStringLiteral("not a list of numbers: \"%1\" / \"%2\"").arg(defBook, classList));
    const QString b = joinNumbers(*books), c = joinNumbers(*classes);
    // CurrNum, CurrGrade and Cell stay NULL while the user has no status row in these books, so the
    // panel leaves them empty rather than showing a progress of zero.
    return QStringLiteral(
               "SELECT TotNum, TotGrade, CurrNum, CurrGrade, "
               "CASE WHEN TotGrade = 0 THEN 0 ELSE CurrGrade * 100.0 / TotGrade END AS Cell FROM ("
               "SELECT coalesce(sum(T1.TotNum), 0) AS TotNum, coalesce(sum(T1.TotGrade), 0) AS TotGrade, "
               "sum(T2.CurrNum) AS CurrNum, sum(T2.CurrGrade) AS CurrGrade FROM "
               "(SELECT Tag, count(*) AS TotNum, count(*) * 20 AS TotGrade FROM TWord "
               "WHERE Tag IN (%1) AND Class IN (%2) GROUP BY Tag) AS T1 LEFT JOIN "
               "(SELECT T0.Tag, count(*) AS CurrNum, coalesce(sum(T0.Grade), 0) AS CurrGrade FROM "
               "(SELECT TUserStatus.Grade, TWord.Class, TWord.Tag, TUserStatus.UserID FROM TUserStatus "
               "LEFT JOIN TWord ON TWord.ID = TUserStatus.WordID) AS T0 "
               "WHERE T0.UserID = %3 AND T0.Tag IN (%4) AND T0.Class IN (%5) GROUP BY T0.Tag) AS T2 "
               "ON T1.Tag = T2.Tag)")
        .arg(b, c, QString::number(userId), b, c);
}

// ---- where the database lives ----

QString LauncherDir() {
    if (!launcherDirOverride().isEmpty()) return launcherDirOverride();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
}

void SetLauncherDir(const QString& dir) { launcherDirOverride() = dir; }

QString WordDatabasePath() { return LauncherDir() + QStringLiteral("/Words/ck.db"); }

namespace {

// A dotted IPv4 text outside 127.0.0.0/8.
bool reachable(const QString& text) {
    in_addr a{};
    if (inet_pton(AF_INET, text.toLatin1().constData(), &a) != 1) return false;
    return (ntohl(a.s_addr) >> 24) != 127;
}

QString dotted(const sockaddr* sa) {
    char buf[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    return inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf) ? QString::fromLatin1(buf) : QString();
}

QStringList hostNameAddresses() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0) return {};
    QStringList out;
    for (const addrinfo* ai = found; ai; ai = ai->ai_next)
        if (ai->ai_family == AF_INET) out << dotted(ai->ai_addr);
    freeaddrinfo(found);
    return out;
}

QStringList interfaceAddresses() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    QStringList out;
    for (const ifaddrs* i = list; i; i = i->ifa_next)
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET) out << dotted(i->ifa_addr);
    freeifaddrs(list);
    return out;
}

QString lastReachable(const QStringList& addresses) {
    for (auto it = addresses.crbegin(); it != addresses.crend(); ++it)
        if (reachable(*it)) return *it;
    return {};
}

}  // namespace

AddressSource SystemAddresses() { return {hostNameAddresses, interfaceAddresses}; }

QString GetLocalIP(const AddressSource& source) {
    if (source.hostName)
        if (QString ip = lastReachable(source.hostName()); !ip.isEmpty()) return ip;
    if (source.interfaces) return lastReachable(source.interfaces());
    return {};
}

}  // namespace qv::shared
