#include "GameOptions.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

namespace qv::fennock {

namespace {

const QString kSection = QStringLiteral("BLOCKS");

int toInt(const QString& text, int fallback) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// The file as lines; an unreadable or missing file is empty.
QStringList lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")));
}

bool isSection(const QString& line) {
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
}

bool isOurSection(const QString& line) {
    const QString t = line.trimmed();
    return isSection(t) && t.mid(1, t.size() - 2).trimmed().compare(kSection, Qt::CaseInsensitive) == 0;
}

// The key of a "key=value" line, or an empty text.
QString keyOf(const QString& line) {
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq).trimmed();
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

QString OptionFile::read(const QString& key) const {
    bool inside = false;
    for (const QString& line : lines(path_)) {
        if (isSection(line)) {
            inside = isOurSection(line);
            continue;
        }
        if (inside && keyOf(line).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    }
    return {};
}

void OptionFile::write(const QString& key, const QString& value) const {
    QStringList out = lines(path_);
    while (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    const QString entry = key + QLatin1Char('=') + value;
    int section = -1;
    for (int i = 0; i < out.size(); ++i)
        if (isOurSection(out[i])) {
            section = i;
            break;
        }
    if (section < 0) {
        out << QLatin1Char('[') + kSection + QLatin1Char(']') << entry;
    } else {
        int end = section + 1;
        bool done = false;
        for (; end < out.size() && !isSection(out[end]); ++end)
            if (keyOf(out[end]).compare(key, Qt::CaseInsensitive) == 0) {
                out[end] = entry;
                done = true;
                break;
            }
        if (!done) out.insert(end, entry);
    }
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write((out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    f.commit();
}

GameOpt OptionFile::readOptions() const {
    GameOpt o;
    o.intervalMs = toInt(read(QStringLiteral("NEXTTIME")), o.intervalMs);
    o.grades = read(QStringLiteral("GRADE"));
    o.repeat = toInt(read(QStringLiteral("REPEAT")), o.repeat);
    return o.checked();
}

int OptionFile::readVoiceSpeed() const {
    return std::clamp(toInt(read(QStringLiteral("VOICESPEED")), 120), kMinVoiceSpeed, kMaxVoiceSpeed);
}

void OptionFile::writeOptions(const GameOpt& opt) const {
    write(QStringLiteral("NEXTTIME"), QString::number(opt.intervalMs));
    write(QStringLiteral("GRADE"), opt.grades);
    write(QStringLiteral("REPEAT"), QString::number(opt.repeat));
}

void OptionFile::writeVoiceSpeed(int speed) const { write(QStringLiteral("VOICESPEED"), QString::number(speed)); }

}  // namespace qv::fennock
