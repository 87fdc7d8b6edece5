/*
 * Checks buildChoiceQuestion against a table of cases. Each case builds an asked word with ID 99
 * and passes it with a pool of study words, a direction and the index of the correct row. It then
 * compares the question text, the chain of filter endings and the six row texts, and finally which
 * rows isRight accepts.
 */
#include "StudyWords.h"

#include <gtest/gtest.h>

using namespace qv::shared;

namespace {

// IDs count up from 1 in list order and each meaning is "义" plus the word, so every expected row
// in the table can be written from the words alone.
std::vector<StudyWord> pool(std::initializer_list<const char*> words) {
    std::vector<StudyWord> out;
    int id = 1;
    for (const char* w : words)
        out.push_back({id++, QString::fromLatin1(w), QStringLiteral("义") + QString::fromLatin1(w)});
    return out;
}

}  // namespace

TEST(Questions, ChoiceQuestionTable) {
    struct Case {
        const char* name;
        const char* word;
        std::vector<StudyWord> words;
        int direction, correct;
        QStringList chain;
        QStringList rows;
    };
    const auto many =
        pool({"nation", "station", "ration", "motion", "lotion", "potion", "mention", "onion", "lion", "cat"});
    const Case cases[] = {
        {"the ending shrinks until six words share it",
         "nation",
         many,
         1,
         2,
         {"ation", "tion"},
         {"station", "ration", "nation", "motion", "lotion", "potion"}},
        {"meanings in direction 0",
         "nation",
         many,
         0,
         0,
         {"ation", "tion"},
         {"义nation", "义station", "义ration", "义motion", "义lotion", "义potion"}},
        {"a one-letter word uses no filter",
         "a",
         pool({"a", "b", "c", "d", "e", "f", "g"}),
         1,
         5,
         {""},
         {"b", "c", "d", "e", "f", "a"}},
        {"a short list repeats its last text",
         "cat",
         pool({"cat", "dog", "cow"}),
         1,
         0,
         {"at", "t", ""},
         {"cat", "dog", "cow", "cow", "cow", "cow"}},
        {"case does not narrow the filter",
         "Cat",
         pool({"BAT", "hat", "mat", "rat", "sat", "vat", "Cat"}),
         1,
         3,
         {"at"},
         {"BAT", "hat", "mat", "Cat", "rat", "sat"}},
        {"an empty list leaves the other rows empty", "cat", {}, 1, 1, {"at", "t", ""}, {"", "cat", "", "", "", ""}},
        {"the asked word last in a short list repeats the answer",
         "cat",
         pool({"dog", "cow", "cat"}),
         0,
         1,
         {"at", "t", ""},
         {"义dog", "义cat", "义cow", "义cat", "义cat", "义cat"}},
        {"a word in another case is another text",
         "May",
         pool({"may", "day", "say", "May"}),
         1,
         0,
         {"ay", "y", ""},
         {"May", "may", "day", "say", "May", "May"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StudyWord asked{99, QString::fromLatin1(c.word), QStringLiteral("义") + QString::fromLatin1(c.word)};
        const ChoiceQuestion q = buildChoiceQuestion(asked, c.direction, c.correct, c.words);
        // Direction 0 shows the word and expects meanings as rows; any other direction shows the
        // meaning and expects words, as the first two "nation" cases show.
        EXPECT_EQ(q.question, c.direction == 0 ? asked.word : asked.meaning);
        EXPECT_EQ(q.filterChain, c.chain);
        EXPECT_EQ(q.rows, c.rows);
        // Every row showing the answer's text is a right pick; "不认识" (-1) and the rows beyond are not.
        for (int row = -1; row <= c.rows.size(); ++row)
            EXPECT_EQ(q.isRight(row), row >= 0 && row < c.rows.size() && c.rows[row] == c.rows[c.correct]) << row;
    }
}
