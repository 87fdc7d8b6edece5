#include "GameOptions.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

#include "text/qgb2312.h"

namespace qv::fennock {

namespace {

// The settings file is read and rewritten as bytes: other programs' sections keep whatever code
// page they were written in, and only the lines of the keys written here change.
constexpr QByteArrayView kSection = "BLOCKS";

int toInt(const QString& text, int fallback) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// The file's bytes; an unreadable or missing file is empty.
QByteArray contents(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// One line of the file: its text is [begin, end), the next line starts at next (after "\n").
struct Line {
    qsizetype begin = 0, end = 0, next = 0;
};

// The lines of `bytes`, each found once from where the last one ended.
std::vector<Line> splitLines(const QByteArray& bytes) {
    std::vector<Line> lines;
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype nl = bytes.indexOf('\n', at);
        const qsizetype next = nl < 0 ? bytes.size() : nl + 1;
        if (nl < 0) nl = bytes.size();
        lines.push_back({at, nl > at && bytes[nl - 1] == '\r' ? nl - 1 : nl, next});
        at = next;
    }
    return lines;
}

QByteArrayView text(const QByteArray& bytes, const Line& l) {
    return QByteArrayView(bytes).sliced(l.begin, l.end - l.begin).trimmed();
}

bool isSection(QByteArrayView t) { return t.startsWith('[') && t.endsWith(']'); }

bool isOurSection(QByteArrayView t) {
    return isSection(t) && t.sliced(1, t.size() - 2).trimmed().compare(kSection, Qt::CaseInsensitive) == 0;
}

// Whether a "key=value" line sets `key` (ASCII, any case).
bool setsKey(QByteArrayView t, QByteArrayView key) {
    const qsizetype eq = t.indexOf('=');
    return eq >= 0 && t.first(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}

// Our section in `lines`: the header's index (-1 when the file has none) and its lines [first, last).
struct Section {
    int header = -1, first = 0, last = 0;
};

Section ourSection(const QByteArray& bytes, const std::vector<Line>& lines) {
    Section s;
    for (int i = 0; i < int(lines.size()); ++i)
        if (isOurSection(text(bytes, lines[std::size_t(i)]))) {
            s.header = i;
            s.first = s.last = i + 1;
            while (s.last < int(lines.size()) && !isSection(text(bytes, lines[std::size_t(s.last)]))) ++s.last;
            break;
        }
    return s;
}

}  // namespace

GameOpt GameOpt::checked() const {
    GameOpt o;
    o.intervalMs = std::clamp(intervalMs, kMinIntervalMs, kMaxIntervalMs);
    o.repeat = std::clamp(repeat, kMinRepeat, kMaxRepeat);
    o.grades = cleanGrades(grades);
    return o;
}

const QStringList& bookNames() {
    static const QStringList names = {
        QStringLiteral("小学"),
        QStringLiteral("初中"),
        QStringLiteral("高中"),
        QStringLiteral("四级初级（高中部分）"),
        QStringLiteral("四级高级（大学部分）"),
        QStringLiteral("六级"),
        QStringLiteral("研究生入学词汇"),
        QStringLiteral("TOFEL"),
        QStringLiteral("GRE"),
        QStringLiteral("GMAT"),
        QStringLiteral("大学词组"),
        QStringLiteral("职称A"),
        QStringLiteral("职称B"),
        QStringLiteral("职称C"),
    };
    return names;
}

QString cleanGrades(const QString& grades) {
    QString s = QLatin1Char(',') + grades + QLatin1Char(',');
    s.remove(QLatin1Char(' '));
    while (s.contains(QStringLiteral(",,"))) s.replace(QStringLiteral(",,"), QStringLiteral(","));
    while (s.startsWith(QLatin1Char(','))) s.remove(0, 1);
    while (s.endsWith(QLatin1Char(','))) s.chop(1);
    return s;
}

bool gradeChecked(const QString& grades, int position) {
    const QString wrapped = QLatin1Char(',') + grades + QLatin1Char(',');
    return wrapped.contains(QLatin1Char(',') + QString::number(position) + QLatin1Char(','));
}

std::vector<int> gradeBooks(const QString& grades) {
    // The option dialog's 职称 entries sit at positions 11..13; the database keeps them as 15..17.
    static constexpr int kBookOfPosition[kBookPositions] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 16, 17};
    std::vector<int> books;
    for (const QString& item : grades.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int p = item.trimmed().toInt(&ok);
        if (!ok || p < 0 || p >= kBookPositions) continue;
        const int book = kBookOfPosition[p];
        if (std::find(books.begin(), books.end(), book) == books.end()) books.push_back(book);
    }
    return books;
}

OptionFile::OptionFile(const QString& dir) {
    path_ = dir;
    if (!path_.isEmpty() && !path_.endsWith(QLatin1Char('/'))) path_ += QLatin1Char('/');
    path_ += QStringLiteral("Option.ini");
}

QString OptionFile::read(const QByteArray& bytes, QByteArrayView key) {
    const std::vector<Line> lines = splitLines(bytes);
    const Section s = ourSection(bytes, lines);
    for (int i = s.first; i < s.last; ++i) {
        const QByteArrayView t = text(bytes, lines[std::size_t(i)]);
        if (setsKey(t, key)) return qv::text::fromGb2312(t.sliced(t.indexOf('=') + 1).trimmed().toByteArray());
    }
    return {};
}

void OptionFile::write(std::initializer_list<std::pair<QByteArrayView, QString>> entries) const {
    QByteArray bytes = contents(path_);
    // New lines end as the file's first line does; CR LF in a new file.
    const qsizetype firstNl = bytes.indexOf('\n');
    const QByteArray eol = firstNl > 0 && bytes[firstNl - 1] != '\r' ? "\n" : "\r\n";
    for (const auto& [key, value] : entries) {
        const QByteArray entry = key.toByteArray() + '=' + qv::text::toGb2312(value);
        const std::vector<Line> lines = splitLines(bytes);
        const Section s = ourSection(bytes, lines);
        if (s.header < 0) {
            if (!bytes.isEmpty() && !bytes.endsWith('\n')) bytes += eol;
            bytes += '[' + kSection.toByteArray() + ']' + eol + entry + eol;
            continue;
        }
        int at = -1;
        for (int i = s.first; i < s.last && at < 0; ++i)
            if (setsKey(text(bytes, lines[std::size_t(i)]), key)) at = i;
        if (at >= 0) {
            const Line& l = lines[std::size_t(at)];
            bytes.replace(l.begin, l.end - l.begin, entry);
            continue;
        }
        // After the section's last line that is not blank, so a blank line before the next section stays.
        int after = s.header;
        for (int i = s.first; i < s.last; ++i)
            if (!text(bytes, lines[std::size_t(i)]).isEmpty()) after = i;
        const Line& l = lines[std::size_t(after)];
        if (l.next == l.end)  // the file's last line, without a line end
            bytes.insert(l.end, eol + entry);
        else
            bytes.insert(l.next, entry + eol);
    }
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(bytes);
    f.commit();
}

GameOpt OptionFile::readOptions() const {
    const QByteArray bytes = contents(path_);
    GameOpt o;
    o.intervalMs = toInt(read(bytes, "NEXTTIME"), o.intervalMs);
    o.grades = read(bytes, "GRADE");
    o.repeat = toInt(read(bytes, "REPEAT"), o.repeat);
    return o.checked();
}

int OptionFile::readVoiceSpeed() const {
    return std::clamp(toInt(read(contents(path_), "VOICESPEED"), 120), kMinVoiceSpeed, kMaxVoiceSpeed);
}

void OptionFile::writeOptions(const GameOpt& opt) const {
    write({{"NEXTTIME", QString::number(opt.intervalMs)},
           {"GRADE", opt.grades},
           {"REPEAT", QString::number(opt.repeat)}});
}

void OptionFile::writeVoiceSpeed(int speed) const { write({{"VOICESPEED", QString::number(speed)}}); }

}  // namespace qv::fennock
