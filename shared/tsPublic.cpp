#include "tsPublic.h"

#include "db/db.h"
#include "ui/prompter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qv::shared {

using qv::db::Connection;
using qv::db::DataSet;
using qv::db::Collation;
using qv::db::DbError;
using qv::db::Value;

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

constexpr int kUngradedBand = 7;

// The band of a status row's grade as the database compares it with the bands' numbers, tested
// highest first: 1 to 6 by grade, 7 without a grade (like a word without a row), 0 for a grade in
// no band (a fraction, say). A text or a blob ranks above every number, so it counts as 5 or more.
int bandOf(const Value& grade) {
    switch (grade.type) {
    case Value::Type::Null: return kUngradedBand;
    case Value::Type::Text:
    case Value::Type::Blob: return 1;
    case Value::Type::Integer: return grade.integer >= 5 ? 1 : grade.integer <= 0 ? 6 : 6 - int(grade.integer);
    case Value::Type::Real: break;
    }
    const double g = grade.real;
    return g >= 5 ? 1 : g <= 0 ? 6 : g == std::floor(g) ? 6 - int(g) : 0;
}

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

// SQLite's length() of a text or a blob, which the length order ranks by: the characters before
// the first NUL, or the bytes. `单词` has text affinity, so it never holds a number.
Value lengthOf(const Value& v) {
    Value out;
    if (v.type == Value::Type::Null) return out;
    out.type = Value::Type::Integer;
    if (v.type != Value::Type::Text) {
        out.integer = std::int64_t(v.bytes.size());
        return out;
    }
    std::int64_t n = 0;
    for (size_t i = 0; i < v.bytes.size() && v.bytes[i] != 0; ++n) {
        const auto c = uchar(v.bytes[i++]);
        if (c >= 0xc0)
            while (i < v.bytes.size() && (uchar(v.bytes[i]) & 0xc0) == 0x80) ++i;
    }
    out.integer = n;
    return out;
}

// The sort values of a word in an order mode, then its ID (equal values keep the ID order).
using SortKey = std::array<Value, 3>;

// A word kept among the first of its band, with copies of its sort values' bytes. It never moves
// (the bands keep their words in a deque), so its key can view its own copies.
struct Ranked {
    std::int64_t id = 0;
    SortKey key;
    std::array<std::string, 3> bytes;

    Ranked() = default;
    Ranked(const Ranked&) = delete;
    Ranked& operator=(const Ranked&) = delete;

    void keep(std::int64_t wordId, const SortKey& k, size_t used) {
        id = wordId;
        for (size_t i = 0; i < used; ++i) {
            bytes[i].assign(k[i].bytes);
            key[i] = k[i];
            key[i].bytes = bytes[i];
        }
    }
};

// orderBy() outside the database, so that one pass over the words ranks every band at once: the
// word column the sort values read (after the ID) and how each value compares.
class Ranking {
public:
    explicit Ranking(int orderMode) {
        const Key endDate{From::EndDate, Collation::Binary, false};
        switch (orderMode) {
        case woAlphabet:
            column_ = QStringLiteral(", 单词");
            keys_ = {Key{From::Column, Collation::NoCase, false}, endDate};
            break;
        case woLength:
            column_ = QStringLiteral(", 单词");
            keys_ = {Key{From::ColumnLength, Collation::Binary, false}, endDate,
                     Key{From::Column, Collation::NoCase, false}};
            break;
        case woReverse:
            column_ = QStringLiteral(", 逆序");
            keys_ = {Key{From::Column, Collation::NoCase, false}, endDate};
            break;
        case woFrequency:
            column_ = QStringLiteral(", 词频");
            keys_ = {Key{From::Column, Collation::Binary, true}, endDate};
            break;
        default: keys_ = {Key{From::Random, Collation::Binary, false}};
        }
        used_ = size_t(std::count_if(keys_.begin(), keys_.end(), [](const Key& k) { return k.from != From::None; }));
    }

    // The word column the sort values read, after a comma; the ID comes first.
    const QString& column() const { return column_; }
    size_t used() const { return used_; }

    // Sets the sort values of the word in `row`, whose status row has `endDate` (null without one).
    void sortKey(const qv::db::RowView& row, const Value& endDate, std::mt19937_64& random, SortKey& k) const {
        for (size_t i = 0; i < used_; ++i) {
            switch (keys_[i].from) {
            case From::None: break;
            case From::Column: k[i] = row.value(1); break;
            case From::ColumnLength: k[i] = lengthOf(row.value(1)); break;
            case From::EndDate: k[i] = endDate; break;
            case From::Random:
                k[i].type = Value::Type::Integer;
                k[i].integer = std::int64_t(random());
                break;
            }
        }
    }

    // True when the word `a` comes before the word `b`.
    bool before(const SortKey& a, std::int64_t idA, const SortKey& b, std::int64_t idB) const {
        for (size_t i = 0; i < used_; ++i) {
            const int c = qv::db::compareValues(a[i], b[i], keys_[i].collation);
            if (c != 0) return keys_[i].descending ? c > 0 : c < 0;
        }
        return idA < idB;
    }
    bool operator()(const Ranked* a, const Ranked* b) const { return before(a->key, a->id, b->key, b->id); }

private:
    enum class From { None, Column, ColumnLength, EndDate, Random };
    struct Key {
        From from = From::None;
        Collation collation = Collation::Binary;
        bool descending = false;
    };
    QString column_;
    std::array<Key, 3> keys_{};
    size_t used_ = 0;
};

// The first words of one band in the order mode's order, at most `keep` of them.
class BandTop {
public:
    // Takes the word when it comes before the last one kept (or fewer than `keep` are kept).
    void offer(const Ranking& ranking, size_t keep, std::int64_t id, const SortKey& key) {
        if (heap_.size() < keep) {
            heap_.push_back(&words_.emplace_back());
            heap_.back()->keep(id, key, ranking.used());
            std::push_heap(heap_.begin(), heap_.end(), std::cref(ranking));
        } else if (!heap_.empty() && ranking.before(key, id, heap_.front()->key, heap_.front()->id)) {
            std::pop_heap(heap_.begin(), heap_.end(), std::cref(ranking));
            heap_.back()->keep(id, key, ranking.used());
            std::push_heap(heap_.begin(), heap_.end(), std::cref(ranking));
        }
    }

    // The words kept, first first.
    std::vector<const Ranked*> ordered(const Ranking& ranking) {
        std::sort_heap(heap_.begin(), heap_.end(), std::cref(ranking));
        return {heap_.begin(), heap_.end()};
    }

private:
    std::deque<Ranked> words_;
    std::vector<Ranked*> heap_;  // the last word kept on top
};

// The user's status row of a word: its band and the date of the last answer.
struct Graded {
    int band = 0;
    Value endDate;
};

// The user's status rows in word id order. The pass over the words looks up every word, most of
// them in vain, and mostly in id order: a look-up walks on from the last one, and searches afresh
// only when the ids go back.
class Grades {
public:
    Grades(Connection& connection, int userId) {
        // When the user's rows are at least half of the table, one pass over the table reads them
        // faster than a look-up of each through the index; the unary + keeps the index out.
        const qv::db::Params user{{"UserId", userId}};
        const bool most =
            qv::db::scalar(connection,
                           QStringLiteral("SELECT (SELECT count(*) FROM TUserStatus WHERE UserID = :UserId) * 2 "
                                          ">= (SELECT max(rowid) FROM TUserStatus)"),
                           user)
                .toBool();
        qv::db::forEachRow(
            connection, QStringLiteral("WordID, Grade, EndDate"),
            QStringLiteral("FROM TUserStatus WHERE %1UserID = :UserId").arg(most ? u"+" : u""), user,
            [&](const qv::db::RowView& row) {
                const Value date = row.value(2);
                ids_.push_back({row.integer(0), std::uint32_t(rows_.size())});
                rows_.push_back({date.type, std::int8_t(bandOf(row.value(1))), std::uint32_t(dates_.size()),
                                 std::uint32_t(date.bytes.size()), date.integer, date.real});
                dates_.append(date.bytes);
            });
        if (!std::is_sorted(ids_.begin(), ids_.end())) std::sort(ids_.begin(), ids_.end());
    }

    // The status row of the word; false without one.
    bool find(std::int64_t wordId, Graded& out) {
        const Id key{wordId, 0};
        if (next_ > 0 && ids_[next_ - 1].first >= wordId)
            next_ = size_t(std::lower_bound(ids_.begin(), ids_.end(), key) - ids_.begin());
        else if (next_ < ids_.size() && ids_[next_].first < wordId)
            next_ = size_t(std::lower_bound(ids_.begin() + std::ptrdiff_t(next_), ids_.end(), key) - ids_.begin());
        if (next_ == ids_.size() || ids_[next_].first != wordId) return false;
        const Row& r = rows_[ids_[next_++].second];
        out.band = r.band;
        out.endDate.type = r.dateType;
        out.endDate.integer = r.dateInteger;
        out.endDate.real = r.dateReal;
        out.endDate.bytes = std::string_view(dates_).substr(r.dateAt, r.dateSize);
        return true;
    }

private:
    struct Row {
        Value::Type dateType;
        std::int8_t band;
        std::uint32_t dateAt, dateSize;  // the date's bytes in dates_
        std::int64_t dateInteger;
        double dateReal;
    };
    using Id = std::pair<std::int64_t, std::uint32_t>;  // a word id and its row

    std::vector<Row> rows_;
    std::vector<Id> ids_;  // in id order
    std::string dates_;    // the bytes of every date, one after another
    size_t next_ = 0;      // where the next look-up in ids_ starts
};

// The graded form's words, as ids in the order they are to come (see below).
struct Selection {
    QStringList ids;
    int bands = 0;  // bands that give words
};

// One pass over the user's status rows and one over the words of the books and classes: every word
// is counted in its band, and each band keeps its first `count` words in the order mode's order
// (no band's quota can be larger). The quotas then take the first words of each band.
Selection selectGraded(Connection& connection, int userId, int orderMode, int count, const QString& cond) {
    Grades grades(connection, userId);
    const Ranking ranking(orderMode);
    static std::mt19937_64 random{std::random_device{}()};
    const size_t keep = size_t(std::max(count, 0));
    std::array<BandTop, kUngradedBand + 1> tops;  // by band
    std::array<int, kUngradedBand + 1> found{};
    Graded status;
    SortKey key;
    qv::db::forEachRow(connection, QStringLiteral("ID") + ranking.column(),
                       QStringLiteral("FROM TWord WHERE %1").arg(cond), {}, [&](const qv::db::RowView& row) {
                           const std::int64_t id = row.integer(0);
                           if (!grades.find(id, status)) status = Graded{kUngradedBand, {}};
                           if (status.band <= 0 || status.band > kUngradedBand) return;
                           ++found[size_t(status.band)];
                           if (keep == 0) return;
                           ranking.sortKey(row, status.endDate, random, key);
                           tops[size_t(status.band)].offer(ranking, keep, id, key);
                       });

    const std::vector<int> quota =
        GradeQuotas(count, std::vector<int>(found.begin() + 1, found.begin() + kUngradedBand));
    Selection out;
    for (int b = 1; b <= kUngradedBand; ++b) {
        const int q = quota[size_t(b - 1)];
        if (q <= 0) continue;
        const std::vector<const Ranked*> words = tops[size_t(b)].ordered(ranking);
        // Band 7 keeps a share while it has no words; only the bands that give words make a union.
        if (!words.empty()) ++out.bands;
        for (size_t i = 0; i < words.size() && i < size_t(q); ++i) out.ids << QString::number(words[i]->id);
    }
    return out;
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
            const Selection chosen = selectGraded(*dataSet.connection(), userId, orderMode, count, cond);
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
