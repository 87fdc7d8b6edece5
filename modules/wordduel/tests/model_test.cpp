#include "DuelModel.h"
#include "qvtest/study.h"

#include <gtest/gtest.h>

#include <functional>

using qv::wordduel::DuelModel;
using qv::wordduel::DuelWord;

namespace {

struct FakeHost : qv::wordduel::DuelHost {
    int holds = 0;
    std::function<void()> onHold;
    void speak(const QString&) override {}
    void holdJudged() override {
        ++holds;
        if (onHold) onHold();
    }
};

std::vector<DuelWord> words() {
    return {{1, "nation", "国家"}, {2, "station", "车站"}, {3, "motion", "运动"}, {4, "lotion", "洗液"},
            {5, "potion", "药水"}, {6, "notion", "概念"},  {7, "cat", "猫"}};
}

// What a player's records hold for a word: its answers in turn.
std::vector<bool> got(const qvtest::FakeStudy& player, int word) {
    std::vector<bool> out;
    for (const qvtest::FakeStudy::Answer& a : player.answers)
        if (a.wordId == word) out.push_back(a.right);
    return out;
}

struct Model : ::testing::Test {
    FakeHost host;
    qvtest::FakeStudy mouseStudy, keyStudy;
    qvtest::ScriptedRandom random;
    DuelModel m{host, mouseStudy, keyStudy, random};
    void SetUp() override {
        m.setSeconds(3);
        random.script = {2};  // the answer of the first question is in row 2
        mouseStudy.startWith(words(), words());
        ASSERT_TRUE(m.newGame());
        ASSERT_EQ(m.correctRow(), 2);
    }
    void keys(std::initializer_list<DuelModel::Key> ks) {
        for (auto k : ks) m.key(k);
    }
};

TEST_F(Model, BothPlayersAnswerAndEachUsersOwnRowsChange) {
    EXPECT_EQ(m.question(), "nation");
    EXPECT_EQ(m.rows()[2], "国家");
    m.hover(2);
    EXPECT_TRUE(m.click());
    EXPECT_EQ(host.holds, 0);  // the keyboard player has not committed yet
    using K = DuelModel::Key;
    // The marks stand beside each side's row while the judgement is held.
    int keyMark = 0;
    bool mouseMarkRight = false;
    host.onHold = [&] {
        keyMark = m.side(DuelModel::Keyboard).mark;
        mouseMarkRight = m.side(DuelModel::Mouse).markRight;
    };
    keys({K::Down, K::Down, K::Enter});  // -1 -> 0 -> 1: wrong
    EXPECT_EQ(keyMark, 1);
    EXPECT_TRUE(mouseMarkRight);
    EXPECT_EQ(host.holds, 2);
    EXPECT_EQ(got(mouseStudy, 1), std::vector<bool>{true});
    EXPECT_EQ(got(keyStudy, 1), std::vector<bool>{false});
    const auto& mouse = m.side(DuelModel::Mouse);
    const auto& kb = m.side(DuelModel::Keyboard);
    EXPECT_EQ(mouse.right, 1);
    EXPECT_EQ(mouse.score(), 1);
    EXPECT_EQ(kb.wrong, 1);
    EXPECT_EQ(kb.score(), -1);
    // The next question: both bars and picks back on "不认识", the clock full.
    EXPECT_EQ(m.question(), "station");
    EXPECT_EQ(m.ticks(), 3);
    EXPECT_EQ(kb.cursor, DuelModel::kRowNo);
    EXPECT_EQ(mouse.pick, DuelModel::kRowNo);
}

TEST_F(Model, OneAnswersAndTheTimeOutJudgesTheOtherAsItStands) {
    using K = DuelModel::Key;
    keys({K::Up, K::Up, K::Up, K::Up, K::Enter});  // -1 -> 5 -> 4 -> 3 -> 2
    EXPECT_FALSE(m.key(K::Down));                  // committed: keys no longer taken
    m.hover(2);                                    // the mouse player hovers the right row, no click
    m.tick();
    m.tick();
    EXPECT_EQ(host.holds, 0);
    m.tick();
    EXPECT_EQ(got(mouseStudy, 1), std::vector<bool>{true});
    EXPECT_EQ(got(keyStudy, 1), std::vector<bool>{true});
    EXPECT_EQ(m.side(DuelModel::Keyboard).right, 1);
}

// Whoever commits second, the question is judged at once, not at the clock; once the mouse player
// has clicked, moving the pointer over other rows changes neither its pick nor its mark.
TEST_F(Model, TheSecondCommitJudgesAtOnceAndAClickFixesTheMousePick) {
    using K = DuelModel::Key;
    struct Case {
        bool keyboardFirst;
        std::vector<int> hoversAfterClick;
        int nextCorrect;
    } cases[] = {{true, {}, 0}, {false, {4}, 5}, {false, {0, DuelModel::kRowNo}, 1}, {true, {}, 1}};
    int question = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyboardFirst ? "keyboard first" : "mouse first");
        random.script = {c.nextCorrect};
        const int word = m.curWordId();
        const int correct = m.correctRow();
        int mouseMark = DuelModel::kNoMark, keyMark = DuelModel::kNoMark;
        host.onHold = [&] {
            mouseMark = m.side(DuelModel::Mouse).mark;
            keyMark = m.side(DuelModel::Keyboard).mark;
        };
        const int keyWrong = m.side(DuelModel::Keyboard).wrong;
        auto mouse = [&] {
            m.hover(correct);
            EXPECT_TRUE(m.click());
            for (int row : c.hoversAfterClick) m.hover(row);
        };
        const int holds = host.holds;
        if (c.keyboardFirst) {
            keys({K::Down, K::Enter});  // row 0
            EXPECT_EQ(host.holds, holds);
            mouse();
        } else {
            mouse();
            EXPECT_EQ(m.side(DuelModel::Mouse).pick, correct);
            EXPECT_EQ(host.holds, holds);
            keys({K::Down, K::Enter});
        }
        EXPECT_EQ(host.holds, holds + 2);
        EXPECT_EQ(mouseMark, correct);
        // Row 0 is a pick like any other: a mark, and a count when it is wrong.
        EXPECT_EQ(keyMark, 0);
        EXPECT_EQ(m.side(DuelModel::Keyboard).wrong, keyWrong + (correct == 0 ? 0 : 1));
        EXPECT_EQ(got(mouseStudy, word), std::vector<bool>{true});
        EXPECT_EQ(got(keyStudy, word), std::vector<bool>{correct == 0});
        EXPECT_EQ(m.questionNo(), ++question);
        EXPECT_EQ(m.ticks(), 3);
        EXPECT_TRUE(m.timerRunning());
    }
}

TEST_F(Model, TheKeyboardBarWrapsBetweenNotKnownAndTheLastRow) {
    using K = DuelModel::Key;
    struct Case {
        std::vector<K> keys;
        int cursor;
    } cases[] = {
        {{}, DuelModel::kRowNo},
        {{K::Up}, 5},
        {{K::Down}, 0},
        {{K::Down, K::Down, K::Down, K::Down, K::Down, K::Down}, 5},
        {{K::Down, K::Down, K::Down, K::Down, K::Down, K::Down, K::Down}, DuelModel::kRowNo},
        {{K::Up, K::Up, K::Up, K::Up, K::Up, K::Up, K::Up}, DuelModel::kRowNo},
        {{K::Up, K::Down}, DuelModel::kRowNo},
        {{K::Down, K::Up, K::Up}, 5},
        {{K::Other}, DuelModel::kRowNo},
    };
    for (const Case& c : cases) {
        mouseStudy.startWith(words(), words());
        ASSERT_TRUE(m.newGame());
        for (K k : c.keys) EXPECT_TRUE(m.key(k));
        EXPECT_EQ(m.side(DuelModel::Keyboard).cursor, c.cursor) << c.keys.size();
    }
}

TEST_F(Model, NeitherAnswersAWrongAnswerForBothWithoutMarksOrCounts) {
    m.hover(4);
    m.hover(DuelModel::kRowNo);
    for (int i = 0; i < 3; ++i) m.tick();
    EXPECT_EQ(got(mouseStudy, 1), std::vector<bool>{false});
    EXPECT_EQ(got(keyStudy, 1), std::vector<bool>{false});
    for (DuelModel::Side s : {DuelModel::Mouse, DuelModel::Keyboard}) {
        EXPECT_EQ(m.side(s).wrong, 0);
        EXPECT_EQ(m.side(s).right, 0);
    }
}

TEST_F(Model, TheCorrectRowShowsDuringTheFirstHoldAndNothingIsTakenMeanwhile) {
    bool shownFirst = false;
    host.onHold = [&] {
        if (host.holds == 1) shownFirst = m.correctShown() && m.judging();
        EXPECT_FALSE(m.click());
        EXPECT_FALSE(m.key(DuelModel::Key::Enter));
        m.tick();  // the clock is stopped while the judgement is held
    };
    for (int i = 0; i < 3; ++i) m.tick();
    EXPECT_TRUE(shownFirst);
    EXPECT_FALSE(m.correctShown());
    EXPECT_EQ(host.holds, 2);
    // Before the first game the clock judges nothing.
    FakeHost idleHost;
    DuelModel idle{idleHost, mouseStudy, keyStudy, random};
    idle.tick();
    EXPECT_EQ(idleHost.holds, 0);
    EXPECT_FALSE(idle.playing());
}

// With fewer than six words to offer, the rows repeat the answer's text, and other words may share
// its meaning: every row that shows the answer is right, for either player; a row showing another
// text is wrong, even when it differs from the answer only in case.
TEST(RepeatedAnswer, EveryRowShowingTheAnswerIsRightForBothPlayers) {
    struct Case {
        int mode;  // 0: the rows show meanings, 1: words
        int mouseRow, keyRow;
        bool mouseRight, keyRight;
    };
    // Asked "dad", correct row 0. Direction 0 rows: 爸爸 爸爸 老爸 爸爸 爸爸 爸爸 ("papa" means 爸爸
    // too); direction 1 rows: dad papa Dad dad dad dad.
    const Case cases[] = {
        {0, 3, 5, true, true}, {0, 1, 0, true, true},  {0, 2, 4, false, true}, {0, 4, 2, true, false},
        {1, 5, 3, true, true}, {1, 1, 4, false, true}, {1, 3, 2, true, false}, {1, 0, 1, true, false},
    };
    const std::vector<DuelWord> pool = {{2, "papa", "n. 爸爸"}, {3, "Dad", "n. 老爸"}, {1, "dad", "n. 爸爸"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", mouse " << c.mouseRow << ", keys " << c.keyRow);
        FakeHost host;
        qvtest::FakeStudy mouseStudy, keyStudy;
        qvtest::ScriptedRandom random;
        DuelModel m{host, mouseStudy, keyStudy, random};
        m.setShowMode(c.mode);
        std::array<DuelModel::Score, 2> judged;
        host.onHold = [&] { judged = {m.side(DuelModel::Mouse), m.side(DuelModel::Keyboard)}; };
        mouseStudy.startWith({{1, "dad", "n. 爸爸"}, {7, "son", "n. 儿子"}}, pool);
        ASSERT_TRUE(m.newGame());
        const QStringList shown = c.mode == 0
                                      ? QStringList{"n. 爸爸", "n. 爸爸", "n. 老爸", "n. 爸爸", "n. 爸爸", "n. 爸爸"}
                                      : QStringList{"dad", "papa", "Dad", "dad", "dad", "dad"};
        for (int row = 0; row < 6; ++row) ASSERT_EQ(m.rows()[size_t(row)], shown[row]) << row;
        m.hover(c.mouseRow);
        m.click();
        for (int i = DuelModel::kRowNo; i < c.keyRow; ++i) m.key(DuelModel::Key::Down);
        m.key(DuelModel::Key::Enter);
        EXPECT_EQ(got(mouseStudy, 1), std::vector<bool>{c.mouseRight});
        EXPECT_EQ(got(keyStudy, 1), std::vector<bool>{c.keyRight});
        const bool right[2] = {c.mouseRight, c.keyRight};
        const int rows[2] = {c.mouseRow, c.keyRow};
        for (int s : {0, 1}) {
            EXPECT_EQ(m.side(DuelModel::Side(s)).right, right[s] ? 1 : 0) << s;
            EXPECT_EQ(m.side(DuelModel::Side(s)).wrong, right[s] ? 0 : 1) << s;
            EXPECT_EQ(judged[size_t(s)].mark, rows[s]) << s;
            EXPECT_EQ(judged[size_t(s)].markRight, right[s]) << s;
        }
        EXPECT_EQ(m.curWordId(), 7);
    }
}

TEST_F(Model, TheListRepeatsAndANewGameKeepsTheCounts) {
    for (int q = 0; q < 8; ++q) {
        m.hover(m.correctRow());
        m.click();
        m.key(DuelModel::Key::Enter);
    }
    EXPECT_EQ(m.question(), "station");  // 7 words, then the first again, then the second
    EXPECT_EQ(m.side(DuelModel::Mouse).right, 8);
    mouseStudy.startWith(words(), words());
    ASSERT_TRUE(m.newGame());
    EXPECT_EQ(m.question(), "nation");
    EXPECT_EQ(m.side(DuelModel::Mouse).right, 8);
    mouseStudy.startWith({}, words());
    EXPECT_FALSE(m.newGame());
    EXPECT_FALSE(m.newGame());  // a failed selection
    // The window's lists come through the first player's records; the second's only grade.
    EXPECT_EQ(mouseStudy.starts, 4);
    EXPECT_EQ(keyStudy.starts, 0);
}

}  // namespace
