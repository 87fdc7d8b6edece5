#pragma once
// Reading the word database sources (words/bookNN.tsv, sentences.tsv) and writing ck.db from them.
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <map>
#include <optional>
#include <vector>

namespace qv::data {

struct SourceWord {
    QString word, phonetic, meaning;
    int cls = 0;
    int tag = 0;
    std::optional<double> freq;
};

struct SourceSentence {
    QString lesson, english, chinese;
};

struct Sources {
    std::vector<SourceWord> words;
    std::vector<SourceSentence> sentences;
    std::map<int, int> wordsPerBook;  // only books whose file exists
    bool hasSentenceFile = false;
    QStringList errors;  // "file:line: message"
};

constexpr int kShippedBooks = 18;  // books 0..17; the custom word book 18 starts empty

// Reads every source under `dataDir`; bad lines end up in `errors`, never in the result.
Sources readSources(const QString& dataDir);

// Writes a new database at `path` (which must not exist) in one transaction.
void writeDatabase(const Sources& sources, const QString& path);

// The command line: ckbuild --data <dir> --out <file> [--force]. Returns the exit code.
int runBuilder(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace qv::data
