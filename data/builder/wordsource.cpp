/*
 * Checks the word-book and sentence sources in a data folder and turns them into a new word
 * database. runBuilder parses the command line, refuses to replace an existing output without
 * --force, and calls readSources. Every file passes through readTsv, whose lines are checked by
 * readBook or readSentences. Every fault goes into Sources::errors rather than being thrown, and a
 * line with any fault is dropped. Only when that list is empty does writeDatabase build a
 * temporary file beside the target, which is then hard-linked or renamed into place.
 */
#include "wordsource.h"

#include "db/db.h"
#include "db/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace qv::data {

namespace {

// The first line must equal this text exactly, after any CR and BOM are stripped. The column order
// is the one readBook indexes as fields[0..4].
const QString kBookHeader = QStringLiteral("word\tphonetic\tmeaning\tclass\tfreq");
const QString kSentenceHeader = QStringLiteral("lesson\tenglish\tchinese");

// number is the 1-based line in the file, kept for messages, since skipped comment and blank lines
// make vector positions differ from file lines.
struct Line {
    int number;
    QStringList fields;
};

// Data lines of one TSV file: the header must come first; '#' comments and blank lines are skipped.
std::vector<Line> readTsv(const QString& path, const QString& shownName, const QString& header, QStringList& errors) {
    std::vector<Line> lines;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        errors << QStringLiteral("%1: cannot read: %2").arg(shownName, f.errorString());
        return lines;
    }
    // Splitting on '\n' leaves one empty last piece when the file ends with a newline; it is
    // skipped as a blank line below.
    const QByteArray all = f.readAll();
    int number = 0;
    for (QByteArray raw : all.split('\n')) {
        ++number;
        if (raw.endsWith('\r')) raw.chop(1);
        if (number == 1 && raw.startsWith("\xEF\xBB\xBF")) raw.remove(0, 3);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(raw);
        const QString where = QStringLiteral("%1:%2").arg(shownName).arg(number);
        if (utf8.hasError()) {
            errors << where + QStringLiteral(": not valid UTF-8");
            // The bad line is dropped but reading continues, so one run reports every faulty line.
            continue;
        }
        if (number == 1) {
            if (text != header)
                errors << where + QStringLiteral(": the first line must be the header \"%1\"")
                                      .arg(QString(header).replace(u'\t', QStringLiteral("<TAB>")));
            continue;
        }
        // A comment needs '#' as the very first character; "  # x" is data. A line of only
        // whitespace counts as blank.
        if (text.trimmed().isEmpty() || text.startsWith(u'#')) continue;
        // Empty fields are kept: "a\t\tb" gives three fields, so a missing column shows up as a
        // wrong count.
        lines.push_back({number, text.split(u'\t')});
    }
    return lines;
}

// tag is the book number from readSources. Valid rows go to s.words, and the number of valid rows
// is recorded per book.
void readBook(const QString& path, const QString& name, int tag, Sources& s) {
    int count = 0;
    for (const Line& l : readTsv(path, name, kBookHeader, s.errors)) {
        const QString where = QStringLiteral("%1:%2: ").arg(name).arg(l.number);
        if (l.fields.size() != 5) {
            s.errors << where + QStringLiteral("expected 5 fields separated by tabs, found %1").arg(l.fields.size());
            continue;
        }
        // cls starts at 0 and freq empty; both are filled in only when their field passes.
        SourceWord w{l.fields[0].trimmed(), l.fields[1].trimmed(), l.fields[2].trimmed(), 0, tag, std::nullopt};
        // Counting the errors before the checks lets every fault of one line be reported, then
        // decides at the end whether the row is kept.
        const int before = int(s.errors.size());
        if (w.word.isEmpty()) s.errors << where + QStringLiteral("empty word");
        if (w.meaning.isEmpty()) s.errors << where + QStringLiteral("empty meaning");
        const QString cls = l.fields[3].trimmed();
        // The trimmed class must be one character '0'..'4'; "5", "" or "12" are rejected.
        if (cls.size() != 1 || cls[0] < u'0' || cls[0] > u'4')
            s.errors << where + QStringLiteral("class \"%1\" is not one of 0..4").arg(cls);
        else
            w.cls = cls[0].unicode() - u'0';
        const QString freq = l.fields[4].trimmed();
        if (!freq.isEmpty()) {
            bool ok = false;
            const double f = freq.toDouble(&ok);
            if (!ok || !(f >= 0) || freq.startsWith(u'+') || !std::isfinite(f))
                s.errors << where + QStringLiteral("freq \"%1\" is not a non-negative number").arg(freq);
            else
                w.freq = f;
        }
        // A row with any fault is neither stored nor counted.
        if (int(s.errors.size()) != before) continue;
        s.words.push_back(std::move(w));
        ++count;
    }
    // The entry is made even when count is 0, so a book whose file exists counts as present for
    // the check in readSources.
    s.wordsPerBook[tag] = count;
}

void readSentences(const QString& path, Sources& s) {
    const QString name = QStringLiteral("sentences.tsv");
    for (const Line& l : readTsv(path, name, kSentenceHeader, s.errors)) {
        const QString where = QStringLiteral("%1:%2: ").arg(name).arg(l.number);
        if (l.fields.size() != 3) {
            s.errors << where + QStringLiteral("expected 3 fields separated by tabs, found %1").arg(l.fields.size());
            continue;
        }
        SourceSentence t{l.fields[0].trimmed(), l.fields[1].trimmed(), l.fields[2].trimmed()};
        // All three fields must be non-empty after trimming; the row is then stored as given.
        if (t.lesson.isEmpty() || t.english.isEmpty() || t.chinese.isEmpty()) {
            s.errors << where + QStringLiteral("lesson, english and chinese must all be given");
            continue;
        }
        s.sentences.push_back(std::move(t));
    }
}

}  // namespace

Sources readSources(const QString& dataDir) {
    Sources s;
    const QDir dir(dataDir);
    // Tags 0..kShippedBooks-1 map to zero-padded names: tag 3 gives words/book03.tsv. A missing
    // book is skipped without error.
    for (int tag = 0; tag < kShippedBooks; ++tag) {
        const QString name = QStringLiteral("words/book%1.tsv").arg(tag, 2, 10, QLatin1Char('0'));
        if (QFileInfo::exists(dir.filePath(name))) readBook(dir.filePath(name), name, tag, s);
    }
    // Only when no book file exists at all is this an error. Single missing books are allowed.
    if (s.wordsPerBook.empty())
        s.errors << QStringLiteral("%1: no word book (words/book00.tsv .. words/book17.tsv)").arg(dataDir);
    const QString sentences = dir.filePath(QStringLiteral("sentences.tsv"));
    // The sentence file is optional; the flag is kept so the summary can say it was absent.
    s.hasSentenceFile = QFileInfo::exists(sentences);
    if (s.hasSentenceFile) readSentences(sentences, s);
    return s;
}

void writeDatabase(const Sources& s, const QString& path) {
    // The schema is made first, then a separate connection fills it.
    qv::db::createWordDatabase(path);
    qv::db::Connection c(path);
    qv::db::Command cmd(&c);
    // All inserts run in one transaction. If an execute throws, COMMIT is never reached, and
    // runBuilder deletes the file.
    cmd.execute(QStringLiteral("BEGIN"));
    cmd.setSql(
        QStringLiteral("INSERT INTO TWord (单词, 音标, 词意, Class, Tag, isCus, 词频, 逆序) "
                       "VALUES (:w, :p, :m, :c, :t, 0, :f, :r)"));
    for (const SourceWord& w : s.words) {
        // An empty phonetic and an absent freq are stored as NULL. isCus is always 0 for shipped
        // words, and :r holds the key wordReverseKey derives from the word.
        cmd.setParams({{"w", w.word},
                       {"p", w.phonetic.isEmpty() ? QVariant() : QVariant(w.phonetic)},
                       {"m", w.meaning},
                       {"c", w.cls},
                       {"t", w.tag},
                       {"f", w.freq ? QVariant(*w.freq) : QVariant()},
                       {"r", qv::db::wordReverseKey(w.word)}});
        cmd.execute();
    }
    // Parameters are cleared before the statement changes, so the word bindings do not carry over
    // to the sentence insert.
    cmd.clearParams();
    cmd.setSql(QStringLiteral("INSERT INTO Sentence (TextBook, Engl, Chin) VALUES (:b, :e, :c)"));
    for (const SourceSentence& t : s.sentences) {
        cmd.setParams({{"b", t.lesson}, {"e", t.english}, {"c", t.chinese}});
        cmd.execute();
    }
    cmd.clearParams();
    cmd.execute(QStringLiteral("COMMIT"));
    // The connection is closed before runBuilder links or renames the file.
    c.close();
}

int runBuilder(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString dataDir, outFile;
    bool force = false;
    const QString usage = QStringLiteral("usage: ckbuild --data <dir> --out <file> [--force]");
    // Options may come in any order. A flag without its value, or any unknown argument, prints the
    // usage and returns 2.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--data") && i + 1 < args.size())
            dataDir = args[++i];
        else if (args[i] == QStringLiteral("--out") && i + 1 < args.size())
            outFile = args[++i];
        else if (args[i] == QStringLiteral("--force"))
            force = true;
        else {
            err << usage << Qt::endl;
            return 2;
        }
    }
    // --data and --out are both required; --force alone is not enough.
    if (dataDir.isEmpty() || outFile.isEmpty()) {
        err << usage << Qt::endl;
        return 2;
    }
    // The database also holds the users and their grades: never replace it by accident.
    if (QFileInfo::exists(outFile) && !force) {
        err << QStringLiteral("%1 exists and holds the users' grades; not replaced (use --force to rebuild it)")
                   .arg(outFile)
            << Qt::endl;
        return 1;
    }

    const Sources s = readSources(dataDir);
    // A single bad line anywhere stops the build before any file is touched: exit code 1.
    if (!s.errors.isEmpty()) {
        for (const QString& e : s.errors) err << e << Qt::endl;
        err << QStringLiteral("%1 bad line(s); nothing written").arg(s.errors.size()) << Qt::endl;
        return 1;
    }

    const QFileInfo target(outFile);
    if (!QDir().mkpath(target.absolutePath())) {
        err << QStringLiteral("cannot make the folder %1").arg(target.absolutePath()) << Qt::endl;
        return 1;
    }
    // Build beside the target and move it into place only when complete.
    const QString tmp = QStringLiteral("%1/.%2.%3.tmp").arg(target.absolutePath(), target.fileName()).arg(::getpid());
    // A leftover file of the same name from an earlier run would otherwise be built on.
    QFile::remove(tmp);
    try {
        writeDatabase(s, tmp);
    } catch (const std::exception& e) {
        // A half-written database is never left behind.
        QFile::remove(tmp);
        err << QStringLiteral("%1: %2").arg(outFile, QString::fromUtf8(e.what())) << Qt::endl;
        return 1;
    }
    const QByteArray from = QFile::encodeName(tmp), to = QFile::encodeName(target.absoluteFilePath());
    // Without --force, link() refuses a file that appeared meanwhile; rename() replaces atomically.
    int rc = force ? ::rename(from.constData(), to.constData()) : ::link(from.constData(), to.constData());
    // errno is saved at once, because the following checks could change it.
    int saved = errno;
    // The fallback is used only when link failed for a reason other than "exists" and the target
    // is still absent, so a file that appeared meanwhile is never replaced.
    if (!force && rc != 0 && saved != EEXIST && !QFileInfo::exists(outFile)) {
        // A file system without hard links: fall back to a plain rename.
        rc = ::rename(from.constData(), to.constData());
        saved = errno;
    }
    // After a successful link, tmp and target are two names for one file, and removing tmp leaves
    // the target. After a successful rename, tmp is gone and nothing is removed.
    if (!force || rc != 0) QFile::remove(tmp);
    if (rc != 0) {
        err << QStringLiteral("%1: %2").arg(outFile, QString::fromLocal8Bit(std::strerror(saved))) << Qt::endl;
        return 1;
    }

    // wordsPerBook is ordered by tag, so the books are listed in ascending order, zero-padded as
    // in the file names.
    for (const auto& [tag, n] : s.wordsPerBook)
        out << QStringLiteral("book%1: %2 words").arg(tag, 2, 10, QLatin1Char('0')).arg(n) << Qt::endl;
    out << QStringLiteral("sentences: %1%2")
               .arg(s.sentences.size())
               .arg(s.hasSentenceFile ? QString() : QStringLiteral(" (no sentences.tsv)"))
        << Qt::endl;
    out << QStringLiteral("wrote %1 (%2 words)").arg(outFile).arg(s.words.size()) << Qt::endl;
    return 0;
}

}  // namespace qv::data
