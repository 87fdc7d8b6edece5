#pragma once
// The study records a game model's test hands it in place of the frame's: they keep what the game
// wrote and answer its selections from a script. With them comes the scripted random source.
#include "Study.h"
#include "qvtest/random.h"
#include "qvtest/script.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace qvtest {

class FakeStudy : public qv::shared::Study {
public:
    struct Answer {
        int wordId;
        bool right;
        bool operator==(const Answer&) const = default;
    };

    // The answers of newGroup in turn; nullopt (a failed selection or an empty group, said so) once
    // they have run out.
    std::deque<std::optional<qv::shared::StudyGroup>> newGroups;
    // The answers of selectGroup in turn; `otherwise` once they have run out (nullopt: a failed
    // selection).
    std::deque<std::optional<std::vector<qv::shared::StudyWord>>> groups;
    std::optional<std::vector<qv::shared::StudyWord>> otherwise;
    std::vector<Answer> answers;
    std::vector<int> mastered;
    int starts = 0, selects = 0;
    // Runs before an answer is kept; a failing write throws from here.
    std::function<void(int wordId, bool right)> onAnswer;

    // Queues the next game's first group.
    void startWith(std::vector<qv::shared::StudyWord> words, std::vector<qv::shared::StudyWord> distractors = {}) {
        newGroups.push_back(qv::shared::StudyGroup{std::move(words), std::move(distractors)});
    }

    std::optional<qv::shared::StudyGroup> newGroup() override {
        ++starts;
        return next(newGroups, std::nullopt);
    }
    std::optional<std::vector<qv::shared::StudyWord>> selectGroup() override {
        ++selects;
        return next(groups, otherwise);
    }
    void recordAnswer(int wordId, bool right) override {
        if (onAnswer) onAnswer(wordId, right);
        answers.push_back({wordId, right});
    }
    void setMastered(int wordId) override { mastered.push_back(wordId); }

    // The words answered right, in turn.
    std::vector<int> rightIds() const {
        std::vector<int> out;
        for (const Answer& a : answers)
            if (a.right) out.push_back(a.wordId);
        return out;
    }
};

}  // namespace qvtest
