#pragma once
// The fakes a game model's test hands it in place of the window: study records that keep what the
// game wrote, and a random source that answers from a script.
#include "Study.h"
#include "qvtest/script.h"
#include "ui/clock.h"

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

    // The answers of selectGroup in turn; `otherwise` once they have run out (nullopt: a failed
    // selection).
    std::deque<std::optional<std::vector<qv::shared::StudyWord>>> groups;
    std::optional<std::vector<qv::shared::StudyWord>> otherwise;
    std::vector<Answer> answers;
    std::vector<int> mastered;
    int selects = 0, requeries = 0;
    // Runs before an answer is kept; a failing write throws from here.
    std::function<void(int wordId, bool right)> onAnswer;

    std::optional<std::vector<qv::shared::StudyWord>> selectGroup() override {
        ++selects;
        return next(groups, otherwise);
    }
    void recordAnswer(int wordId, bool right) override {
        if (onAnswer) onAnswer(wordId, right);
        answers.push_back({wordId, right});
    }
    void setMastered(int wordId) override { mastered.push_back(wordId); }
    void requeryStats() override { ++requeries; }

    // The words answered right, in turn.
    std::vector<int> rightIds() const {
        std::vector<int> out;
        for (const Answer& a : answers)
            if (a.right) out.push_back(a.wordId);
        return out;
    }
};

// below(n) takes the next number of the script (modulo n), or asks `otherwise` once the script has
// run out (0 without it); `draws` counts the calls.
class ScriptedRandom : public qv::ui::Random {
public:
    std::deque<int> script;
    std::function<int(int n)> otherwise;
    int draws = 0;

    int below(int n) override {
        ++draws;
        if (n <= 0) return 0;
        const int r = script.empty() ? (otherwise ? otherwise(n) : 0) : next(script, 0);
        return r % n;
    }
    double unit() override { return below(1 << 30) / double(1 << 30); }
};

}  // namespace qvtest
