#pragma once
// What a game asks of the study records while it plays: a fresh group of words, the grade of an
// answer or of a mastered word, and the statistics again. The module frame answers it once for
// every module (ModuleFrame::study, one per player); model tests answer it with a fake.
#include "StudyWords.h"

#include <optional>
#include <vector>

namespace qv::shared {

class Study {
public:
    virtual ~Study() = default;
    // The main list selected again from the current class ticks, for a game that has used up its
    // group. nullopt: the selection failed and said so itself; empty: no word is left, and nothing
    // has been said (a game that tells the player shows the empty-list box itself).
    virtual std::optional<std::vector<StudyWord>> selectGroup() = 0;
    // One answer, raising or lowering the player's grade of the word.
    virtual void recordAnswer(int wordId, bool right) = 0;
    // The word at the highest grade for the player.
    virtual void setMastered(int wordId) = 0;
    // The player's statistics show the grades written so far.
    virtual void requeryStats() = 0;
};

}  // namespace qv::shared
