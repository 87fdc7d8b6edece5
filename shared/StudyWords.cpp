#include "StudyWords.h"

namespace qv::shared {

std::vector<StudyWord> readStudyWords(qv::db::DataSet& ds) {
    std::vector<StudyWord> out;
    if (!ds.isOpen()) return out;
    for (ds.first(); !ds.eof(); ds.next())
        out.push_back(
            {ds.integer(QStringLiteral("ID")), ds.text(QStringLiteral("单词")), ds.text(QStringLiteral("词意"))});
    return out;
}

namespace {

// Indices of the words whose text contains `part`; every word when `part` is empty.
std::vector<size_t> wordsContaining(const std::vector<StudyWord>& words, const QString& part) {
    std::vector<size_t> out;
    for (size_t i = 0; i < words.size(); ++i)
        if (part.isEmpty() || words[i].word.contains(part, Qt::CaseInsensitive)) out.push_back(i);
    return out;
}

}  // namespace

ChoiceQuestion buildChoiceQuestion(const StudyWord& asked, int direction, int correct,
                                   const std::vector<StudyWord>& pool, int choiceCount) {
    ChoiceQuestion q;
    q.rows = QStringList(choiceCount);
    q.correct = correct;
    const QString& w = asked.word;
    q.question = direction == 0 ? asked.word : asked.meaning;

    QString part = w.mid(1);
    q.filterChain << part;
    std::vector<size_t> list = wordsContaining(pool, part);
    while (int(list.size()) < choiceCount && !part.isEmpty()) {
        part = part.mid(1);
        q.filterChain << part;
        list = wordsContaining(pool, part);
    }

    // Walk the list like a cursor that stays on its last row once it is past the end.
    size_t p = 0;
    bool eof = list.empty();
    auto next = [&] {
        if (p + 1 < list.size())
            ++p;
        else
            eof = true;
    };
    for (int row = 0; row < choiceCount; ++row) {
        if (row == correct) {
            q.rows[row] = direction == 0 ? asked.meaning : asked.word;
            continue;
        }
        while (!eof && pool[list[p]].word == w) next();
        if (list.empty()) continue;
        const StudyWord& d = pool[list[p]];
        q.rows[row] = direction == 0 ? d.meaning : d.word;
        next();
    }
    return q;
}

}  // namespace qv::shared
