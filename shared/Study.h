#pragma once
// What a game asks of the study records while it plays: its first group of words, a fresh group
// when it has used one up, and the grade of an answer, after which the player's statistics show it.
// The module frame answers it once for every module (ModuleFrame::study, one per player); model
// tests answer it with a fake.
#include "StudyWords.h"

#include <optional>
#include <vector>

namespace qv::shared {

// A game's first group: the words it asks and, in the games that have a second list, every word of
// the chosen books and classes (the drills' wrong choices).
struct StudyGroup {
    std::vector<StudyWord> words;
    std::vector<StudyWord> distractors;
};

class Study {
public:
    virtual ~Study() = default;
    // The new-group step of a game's start: the lists selected from the current class ticks and the
    // statistics shown for them. nullopt when a selection failed or the group holds no word; either
    // has been said (the empty-list box).
    virtual std::optional<StudyGroup> newGroup() = 0;
    // The main list selected again from the current class ticks, for a game that has used up its
    // group. nullopt: the selection failed and said so itself; empty: no word is left, and nothing
    // has been said (a game that tells the player shows the empty-list box itself).
    virtual std::optional<std::vector<StudyWord>> selectGroup() = 0;
    // One answer, raising or lowering the player's grade of the word; the player's statistics then
    // show it.
    virtual void recordAnswer(int wordId, bool right) = 0;
    // The word chosen as known in answer to a question: at the highest grade for the player, and the
    // statistics show it as after any answer.
    virtual void setMastered(int wordId) = 0;
};

}  // namespace qv::shared
