#pragma once
// The words of a study group as the games hold them, and the six-choice question built from them
// (the drill and the two-player drill ask the same way).
#include "db/db.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace qv::shared {

struct StudyWord {
    int id = 0;
    QString word;     // 单词
    QString meaning;  // 词意
};

// Every row of an open word list (ID, 单词, 词意), from its first row; empty when it is not open.
std::vector<StudyWord> readStudyWords(qv::db::DataSet& ds);

constexpr int kChoiceCount = 6;

struct ChoiceQuestion {
    QString question;                              // the word (direction 0) or its meaning (direction 1)
    QStringList rows = QStringList(kChoiceCount);  // choiceCount texts; the row `correct` holds the answer
    int correct = 0;
    // Endings the distractor list was narrowed by, in order; "" = every word of the list.
    QStringList filterChain;

    // Whether picking `row` answers right. Every row that shows the answer's text is right: a short
    // list repeats it, other words may share the meaning, and the player cannot tell the copies apart.
    bool isRight(int row) const {
        return row >= 0 && row < rows.size() && correct >= 0 && correct < rows.size() && rows[row] == rows[correct];
    }
};

// The question about `asked` with the answer in row `correct`. Distractors come from `pool` in list
// order: the words that contain the longest ending of the word (the word less at least its first
// letter) shared by at least `choiceCount` words, failing that every word; words spelt exactly as the
// asked one are skipped, and once the list is used up the remaining rows repeat its last text. Endings
// match without regard to case, as the word database compares them; "May" is not skipped for "may".
ChoiceQuestion buildChoiceQuestion(const StudyWord& asked, int direction, int correct,
                                   const std::vector<StudyWord>& pool, int choiceCount = kChoiceCount);

}  // namespace qv::shared
