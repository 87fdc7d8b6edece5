#include "GradedSelection.h"

#include "tsPublic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <random>
#include <string>

namespace qv::shared {

using qv::db::Collation;
using qv::db::Connection;
using qv::db::Value;

namespace {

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

}  // namespace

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

// One pass over the user's status rows and one over the words of the books and classes: every word
// is counted in its band, and each band keeps its first `count` words in the order mode's order
// (no band's quota can be larger). The quotas then take the first words of each band.
GradedSelection selectGraded(Connection& connection, int userId, int orderMode, int count, const QString& cond) {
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
    GradedSelection out;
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

}  // namespace qv::shared
