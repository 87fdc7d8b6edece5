#include "DrillModel.h"
#include "qvtest/study.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using qv::learn::DrillHost;
using qv::learn::DrillModel;
using qv::learn::DrillWord;
using qv::learn::ShowMode;

namespace {

using Answer = qvtest::FakeStudy::Answer;

class FakeHost : public DrillHost {
public:
    std::vector<QString> spoken;
    int emptyBoxes = 0, judgedWaits = 0;

    void speak(const QString& w) override { spoken.push_back(w); }
    void showEmptyGroup() override { ++emptyBoxes; }
    void showJudged() override { ++judgedWaits; }
};

std::vector<DrillWord> words(std::initializer_list<const char*> ws, int firstId = 1) {
    std::vector<DrillWord> out;
    int id = firstId;
    for (const char* w : ws) out.push_back({id++, QString::fromUtf8(w), QString::fromUtf8(w).toUpper()});
    return out;
}

struct Drill : ::testing::Test {
    FakeHost host;
    qvtest::FakeStudy study;  // a failed selection once its groups have run out
    qvtest::ScriptedRandom random;
    DrillModel model{host, study, random};

    // Starts a game asking `asked` (in order) with `pool` as the distractor list; correct row `row`.
    void start(std::vector<DrillWord> asked, std::vector<DrillWord> pool, int row = 0) {
        random.script = {0, row};
        study.startWith(std::move(asked), std::move(pool));
        ASSERT_TRUE(model.newGame());
    }
    void timeOut() {
        for (int i = model.ticks(); i > 0; --i) model.tick();
    }
};

struct FilterCase {
    const char* word;
    std::vector<const char*> pool;
    QStringList chain;
};

class FilterChain : public Drill, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterChain, NarrowsToTheLongestSharedEnding) {
    const FilterCase& c = GetParam();
    std::vector<DrillWord> pool;
    int id = 100;
    for (const char* w : c.pool) pool.push_back({id++, QString::fromUtf8(w), QStringLiteral("m")});
    start({{1, QString::fromUtf8(c.word), QStringLiteral("x")}}, pool);
    EXPECT_EQ(model.filterChain(), c.chain);
}

INSTANTIATE_TEST_SUITE_P(
    Words, FilterChain,
    ::testing::Values(
        // Fewer than six words share any ending of "nation": every filter is tried, then none.
        FilterCase{"nation",
                   {"nation", "station", "lion", "bon", "pen", "cat", "dog"},
                   {"ation", "tion", "ion", "on", "n", ""}},
        // Six words contain "tion" (in any case): the chain stops there.
        FilterCase{"nation", {"NATION", "Station", "motion", "lotion", "potion", "notion", "cat"}, {"ation", "tion"}},
        // A quote is just a character of the text.
        FilterCase{"don't", {"don't", "won't", "can't", "isn't", "aren't", "wasn't", "cat"}, {"on't", "n't"}},
        // A one-letter word has no ending to filter by.
        FilterCase{"a", {"b", "c"}, {""}}));

TEST_F(Drill, OneLetterWordTakesTheFirstOtherWordsOfTheList) {
    start(words({"a"}), words({"b", "a", "c", "d", "e", "f", "g"}, 10), 2);
    EXPECT_EQ(model.rows()[0], "B");
    EXPECT_EQ(model.rows()[1], "C");
    EXPECT_EQ(model.rows()[2], "A");  // the correct row
    EXPECT_EQ(model.rows()[3], "D");
    EXPECT_EQ(model.rows()[5], "F");
    EXPECT_EQ(model.correctRow(), 2);
    EXPECT_EQ(host.spoken, std::vector<QString>{"a"});
}

TEST_F(Drill, FewerThanSixWordsRepeatTheLastText) {
    start(words({"cat"}), words({"dog", "cow", "cat"}), 2);
    // After cow the list reaches "cat", which is skipped and leaves the cursor on its last row.
    EXPECT_EQ(model.rows()[0], "DOG");
    EXPECT_EQ(model.rows()[1], "COW");
    EXPECT_EQ(model.rows()[2], "CAT");
    EXPECT_EQ(model.rows()[3], "CAT");
    EXPECT_EQ(model.rows()[5], "CAT");
}

// With fewer than six words to offer, the rows repeat the answer's text, and other words may share
// its meaning. Every row that shows the answer is right, however it is picked; a row showing another text is
// wrong, even when it differs from the answer only in case ("may" for "May").
TEST(RepeatedAnswer, EveryRowShowingTheAnswerIsRight) {
    enum class How { Click, Keys, TimeOut, Correction };
    struct Case {
        const char* name;
        ShowMode mode;
        How how;
        int row;
        bool right;
    };
    const Case cases[] = {
        {"a repeat of the meaning, clicked", ShowMode::EnglishToChinese, How::Click, 3, true},
        {"the last repeat, by the keyboard", ShowMode::EnglishToChinese, How::Keys, 5, true},
        {"a repeat hovered at the time-out", ShowMode::EnglishToChinese, How::TimeOut, 4, true},
        {"a repeat as the corrective click", ShowMode::EnglishToChinese, How::Correction, 4, true},
        {"the row the answer was placed in", ShowMode::EnglishToChinese, How::Click, 0, true},
        {"another word's same meaning", ShowMode::EnglishToChinese, How::Click, 1, true},
        {"another meaning", ShowMode::EnglishToChinese, How::Click, 2, false},
        {"another meaning, by the keyboard", ShowMode::EnglishToChinese, How::Keys, 2, false},
        {"another meaning as the correction", ShowMode::EnglishToChinese, How::Correction, 2, false},
        {"a repeat of the word, clicked", ShowMode::ChineseToEnglish, How::Click, 4, true},
        {"a repeat of the word, by the keyboard", ShowMode::ChineseToEnglish, How::Keys, 3, true},
        {"a repeat of the word at the time-out", ShowMode::ChineseToEnglish, How::TimeOut, 5, true},
        {"a repeat of the word as the correction", ShowMode::ChineseToEnglish, How::Correction, 3, true},
        {"another word with the same meaning", ShowMode::ChineseToEnglish, How::Click, 1, false},
        {"the same word in another case", ShowMode::ChineseToEnglish, How::Keys, 2, false},
    };
    // Asked "dad", correct row 0. Direction 0 rows: 爸爸 爸爸 老爸 爸爸 爸爸 爸爸 ("papa" means 爸爸
    // too); direction 1 rows: dad papa Dad dad dad dad.
    const std::vector<DrillWord> pool = {{2, "papa", "n. 爸爸"}, {3, "Dad", "n. 老爸"}, {1, "dad", "n. 爸爸"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct MarkHost : FakeHost {
            DrillModel* m = nullptr;
            int seenRight = DrillModel::kNoMark;
            void showJudged() override {
                ++judgedWaits;
                seenRight = m->rightMark();
            }
        } host;
        qvtest::FakeStudy study;
        qvtest::ScriptedRandom random;
        DrillModel model(host, study, random);
        host.m = &model;
        model.setShowMode(c.mode);
        random.script = {0, 0};
        study.startWith({{1, "dad", "n. 爸爸"}, {7, "son", "n. 儿子"}}, pool);
        ASSERT_TRUE(model.newGame());
        const QStringList shown = c.mode == ShowMode::EnglishToChinese
                                      ? QStringList{"n. 爸爸", "n. 爸爸", "n. 老爸", "n. 爸爸", "n. 爸爸", "n. 爸爸"}
                                      : QStringList{"dad", "papa", "Dad", "dad", "dad", "dad"};
        for (int row = 0; row < 6; ++row) ASSERT_EQ(model.rows()[size_t(row)], shown[row]) << row;
        switch (c.how) {
        case How::Click: model.click(c.row); break;
        case How::Keys:
            for (int i = DrillModel::kRowNo; i < c.row; ++i) model.key(DrillModel::Key::Down);
            model.key(DrillModel::Key::Enter);
            break;
        case How::TimeOut:
            model.hover(c.row);
            for (int i = model.ticks(); i > 0; --i) model.tick();
            break;
        case How::Correction: {
            const int wrong = c.mode == ShowMode::EnglishToChinese ? 2 : 1;
            model.click(wrong);
            ASSERT_TRUE(model.waiting());
            model.click(c.row);
            EXPECT_EQ(study.answers, (std::vector<Answer>{{1, false}}));  // the correction writes nothing
            EXPECT_EQ(model.waiting(), !c.right);
            EXPECT_EQ(model.curWordId(), c.right ? 7 : 1);
            continue;
        }
        }
        EXPECT_EQ(study.answers, (std::vector<Answer>{{1, c.right}}));
        EXPECT_EQ(model.waiting(), !c.right);
        EXPECT_EQ(model.curWordId(), c.right ? 7 : 1);
        if (c.right) {
            EXPECT_EQ(host.seenRight, c.row);  // the mark stands at the row picked
        } else {
            EXPECT_EQ(model.rightMark(), 0);
            EXPECT_EQ(model.errorMark(), c.row);
        }
    }
}

TEST_F(Drill, ChineseToEnglishAsksTheMeaningAndOffersWords) {
    model.setShowMode(ShowMode::ChineseToEnglish);
    start(words({"cat"}), words({"dog", "cow", "cat", "pig", "hen", "ant"}), 1);
    EXPECT_EQ(model.direction(), 1);
    EXPECT_EQ(model.question(), "CAT");
    EXPECT_EQ(model.rows()[0], "dog");
    EXPECT_EQ(model.rows()[1], "cat");
    EXPECT_EQ(host.spoken, std::vector<QString>{"cat"});  // the English word in both directions
}

TEST_F(Drill, TimeOutRecordsAWrongAnswerWithoutErrorMarkOrWait) {
    start(words({"cat", "dog"}), words({"cat", "dog", "cow", "pig", "hen", "ant"}), 3);
    EXPECT_EQ(model.ticks(), 50);
    for (int i = 0; i < 49; ++i) model.tick();
    EXPECT_EQ(model.status(), "剩余可操作时间：1");
    EXPECT_TRUE(study.answers.empty());
    random.script = {0, 0};
    model.tick();
    EXPECT_EQ(study.answers, (std::vector<Answer>{{1, false}}));
    EXPECT_EQ(host.judgedWaits, 1);
    // The next question is on: marks hidden, fresh countdown, no wait.
    EXPECT_EQ(model.curWordId(), 2);
    EXPECT_EQ(model.errorMark(), DrillModel::kNoMark);
    EXPECT_FALSE(model.waiting());
    EXPECT_TRUE(model.timerRunning());
    EXPECT_EQ(model.ticks(), 50);
}

TEST_F(Drill, TimeOutJudgesTheHoveredRow) {
    start(words({"cat", "dog"}), words({"cat", "dog", "cow", "pig", "hen", "ant"}), 3);
    model.hover(3);
    timeOut();
    EXPECT_EQ(study.answers, (std::vector<Answer>{{1, true}}));
}

TEST_F(Drill, MasteredRowMarksTheWordAndShowsTheRightRow) {
    start(words({"cat", "dog"}), words({"cat", "dog", "cow", "pig", "hen", "ant"}), 4);
    EXPECT_TRUE(model.key(DrillModel::Key::Up));  // -1 wraps to 6
    EXPECT_EQ(model.pick(), DrillModel::kRowMastered);
    model.key(DrillModel::Key::Enter);
    EXPECT_EQ(study.mastered, std::vector<int>{1});
    EXPECT_TRUE(study.answers.empty());
    EXPECT_EQ(host.judgedWaits, 1);
    EXPECT_EQ(model.curWordId(), 2);
}

TEST_F(Drill, RightMarkIsOnTheCorrectRowWhileTheAnswerIsShown) {
    struct MarkHost : FakeHost {
        DrillModel* m = nullptr;
        int seenRight = -9, seenError = -9;
        void showJudged() override {
            seenRight = m->rightMark();
            seenError = m->errorMark();
        }
    } h;
    DrillModel m(h, study, random);
    h.m = &m;
    random.script = {0, 4};
    study.startWith(words({"cat", "dog"}), words({"cat", "dog", "cow", "pig", "hen", "ant"}));
    m.newGame();
    m.click(DrillModel::kRowNo);  // "不认识": wrong, no error mark, no wait
    EXPECT_EQ(h.seenRight, 4);
    EXPECT_EQ(h.seenError, DrillModel::kNoMark);
    EXPECT_EQ(study.answers, (std::vector<Answer>{{1, false}}));
}

// While a judged answer is held on screen the drill takes nothing: no tick, click, key, hover,
// pause or new game changes it; then the next question comes as before.
TEST_F(Drill, NothingIsTakenWhileTheJudgedAnswerIsShown) {
    struct HoldHost : FakeHost {
        std::function<void()> onJudged;
        void showJudged() override {
            ++judgedWaits;
            onJudged();
        }
    } h;
    DrillModel m(h, study, random);
    random.script = {0, 3};
    study.startWith(words({"cat", "dog"}), words({"cat", "dog", "cow", "pig", "hen", "ant"}));
    ASSERT_TRUE(m.newGame());
    m.hover(3);
    h.onJudged = [&] {
        EXPECT_TRUE(m.judging());
        const int ticks = m.ticks();
        EXPECT_FALSE(m.togglePause());
        for (int i = 0; i < 100; ++i) m.tick();
        m.hover(1);
        EXPECT_FALSE(m.click(1));
        EXPECT_FALSE(m.key(DrillModel::Key::Down));
        m.key(DrillModel::Key::Enter);
        study.startWith(words({"hen"}, 30), words({"cat", "dog"}));
        EXPECT_FALSE(m.newGame());
        EXPECT_FALSE(m.paused());
        EXPECT_FALSE(m.timerRunning());
        EXPECT_EQ(m.ticks(), ticks);
        EXPECT_EQ(m.pick(), 3);
        EXPECT_EQ(m.curWordId(), 1);
        EXPECT_EQ(m.rightMark(), 3);
        EXPECT_EQ(study.answers, (std::vector<Answer>{{1, true}}));
    };
    EXPECT_TRUE(m.click(3));
    EXPECT_EQ(h.judgedWaits, 1);
    EXPECT_FALSE(m.judging());
    EXPECT_EQ(m.curWordId(), 2);
    EXPECT_TRUE(m.timerRunning());
    EXPECT_EQ(m.ticks(), 50);
    EXPECT_EQ(study.answers, (std::vector<Answer>{{1, true}}));
}

struct WrapCase {
    int from;
    DrillModel::Key key;
    int to;
};

TEST_F(Drill, UpAndDownWrapBetweenNoAndMastered) {
    start(words({"cat"}), words({"cat", "dog"}));
    for (WrapCase c : {WrapCase{-1, DrillModel::Key::Up, 6}, WrapCase{6, DrillModel::Key::Down, -1},
                       WrapCase{0, DrillModel::Key::Up, -1}, WrapCase{5, DrillModel::Key::Down, 6},
                       WrapCase{2, DrillModel::Key::Down, 3}}) {
        model.hover(c.from);
        EXPECT_TRUE(model.key(c.key));
        EXPECT_EQ(model.pick(), c.to) << c.from;
    }
}

TEST_F(Drill, WrongPickWaitsForTheCorrectRowAndWritesOnce) {
    start(words({"cat", "dog"}), words({"cat", "dog", "cow", "pig", "hen", "ant"}), 2);
    model.click(0);
    EXPECT_TRUE(model.waiting());
    EXPECT_EQ(model.rightMark(), 2);
    EXPECT_EQ(model.errorMark(), 0);
    EXPECT_EQ(model.status(), " 等待点击、回车出牌");
    EXPECT_FALSE(model.timerRunning());
    model.click(1);  // another wrong row only moves the pick
    EXPECT_EQ(model.pick(), 1);
    EXPECT_TRUE(model.waiting());
    // The keyboard can reach the correct row while waiting.
    EXPECT_TRUE(model.key(DrillModel::Key::Down));
    EXPECT_EQ(model.pick(), 2);
    model.key(DrillModel::Key::Enter);
    EXPECT_FALSE(model.waiting());
    EXPECT_EQ(model.curWordId(), 2);
    EXPECT_EQ(study.answers, (std::vector<Answer>{{1, false}}));
    EXPECT_EQ(host.judgedWaits, 0);  // the corrective click moves on at once
}

TEST_F(Drill, PauseDoesNothingWhileWaitingForTheCorrection) {
    start(words({"cat"}), words({"cat", "dog", "cow", "pig", "hen", "ant"}), 2);
    model.click(0);
    ASSERT_TRUE(model.waiting());
    EXPECT_FALSE(model.togglePause());
    EXPECT_FALSE(model.paused());
    EXPECT_FALSE(model.timerRunning());
    EXPECT_TRUE(model.rowsEnabled());
    EXPECT_TRUE(model.click(2));  // the correction is still accepted
}

TEST_F(Drill, PauseStopsTheClockAndNewGameEndsIt) {
    start(words({"cat"}), words({"cat", "dog"}));
    ASSERT_TRUE(model.togglePause());
    EXPECT_TRUE(model.paused());
    EXPECT_FALSE(model.timerRunning());
    EXPECT_FALSE(model.rowsEnabled());
    model.tick();
    EXPECT_EQ(model.ticks(), 50);
    EXPECT_TRUE(model.key(DrillModel::Key::Enter));  // consumed, nothing happens
    EXPECT_FALSE(model.key(DrillModel::Key::Up));    // left to the focused control
    EXPECT_FALSE(model.click(0));
    EXPECT_TRUE(study.answers.empty());
    start(words({"dog"}), words({"cat", "dog"}));
    EXPECT_FALSE(model.paused());
    EXPECT_TRUE(model.timerRunning());
    EXPECT_TRUE(model.rowsEnabled());
}

TEST_F(Drill, NothingHappensBeforeTheFirstQuestion) {
    EXPECT_TRUE(model.key(DrillModel::Key::Enter));
    EXPECT_FALSE(model.key(DrillModel::Key::Down));
    EXPECT_FALSE(model.click(1));
    EXPECT_FALSE(model.togglePause());
    model.tick();
    EXPECT_FALSE(model.playing());
    EXPECT_FALSE(model.stopEnabled());
    EXPECT_TRUE(study.answers.empty());
    EXPECT_FALSE(model.newGame());  // the selection failed and said so
    study.startWith({}, words({"cat"}));
    EXPECT_FALSE(model.newGame());
    EXPECT_FALSE(model.playing());
    EXPECT_EQ(study.starts, 2);
}

TEST_F(Drill, QuitQuestionHoldsTheClock) {
    EXPECT_FALSE(model.holdClock());
    model.resumeClock(false);
    EXPECT_FALSE(model.timerRunning());
    start(words({"cat"}), words({"cat", "dog"}));
    model.tick();
    const bool was = model.holdClock();
    EXPECT_TRUE(was);
    model.tick();
    EXPECT_EQ(model.ticks(), 49);
    model.resumeClock(was);
    model.tick();
    EXPECT_EQ(model.ticks(), 48);
}

TEST_F(Drill, EndOfGroupSelectsANewGroup) {
    start(words({"cat"}), words({"cat", "dog", "cow", "pig", "hen", "ant"}), 0);
    study.groups.push_back(words({"pig", "hen"}, 40));
    model.click(0);  // right, then the next question needs a new group
    EXPECT_EQ(study.selects, 1);
    EXPECT_EQ(model.curWordId(), 40);
    EXPECT_TRUE(model.timerRunning());
}

TEST_F(Drill, FailedSelectionAtTheEndAsksTheLastQuestionAgain) {
    start(words({"cat"}), words({"cat", "dog", "cow", "pig", "hen", "ant"}), 0);
    model.tick();
    model.click(0);  // the selection fails (no group queued)
    EXPECT_EQ(study.selects, 1);
    EXPECT_EQ(host.emptyBoxes, 0);  // it has said why itself
    EXPECT_TRUE(model.playing());
    EXPECT_EQ(model.curWordId(), 1);
    EXPECT_EQ(model.ticks(), 50);
    EXPECT_TRUE(model.timerRunning());
}

TEST_F(Drill, EmptyGroupAtTheEndStopsWithoutWritingWordZero) {
    start(words({"cat"}), words({"cat", "dog", "cow", "pig", "hen", "ant"}), 0);
    study.groups.push_back(std::vector<DrillWord>{});
    model.click(0);
    ASSERT_EQ(study.answers.size(), 1u);
    EXPECT_EQ(host.emptyBoxes, 1);
    EXPECT_FALSE(model.playing());
    EXPECT_FALSE(model.timerRunning());
    EXPECT_FALSE(model.stopEnabled());
    EXPECT_EQ(model.curWordId(), 0);
    for (int i = 0; i < 100; ++i) model.tick();
    model.key(DrillModel::Key::Enter);
    model.click(DrillModel::kRowMastered);
    EXPECT_EQ(study.answers.size(), 1u);
    EXPECT_TRUE(study.mastered.empty());
}

}  // namespace

namespace {

TEST_F(Drill, UnattendedDrillNeverMastersAWord) {
    start(words({"cat", "dog", "cow", "pig"}), words({"cat", "dog", "cow", "pig", "hen", "ant"}), 2);
    model.click(DrillModel::kRowMastered);  // one deliberate click on the mastery row
    EXPECT_EQ(study.mastered, std::vector<int>{1});
    EXPECT_EQ(model.pick(), DrillModel::kRowNo);  // the highlight does not carry it on
    timeOut();
    timeOut();
    timeOut();
    EXPECT_EQ(study.mastered, std::vector<int>{1});
    EXPECT_EQ(study.answers, (std::vector<Answer>{{2, false}, {3, false}, {4, false}}));
}

TEST_F(Drill, TimeOutOnTheMasteryRowIsNotKnown) {
    start(words({"cat", "dog"}), words({"cat", "dog", "cow", "pig", "hen", "ant"}), 2);
    model.hover(DrillModel::kRowMastered);
    timeOut();
    EXPECT_TRUE(study.mastered.empty());
    EXPECT_EQ(study.answers, (std::vector<Answer>{{1, false}}));
    EXPECT_EQ(model.errorMark(), DrillModel::kNoMark);
    EXPECT_FALSE(model.waiting());
}

TEST_F(Drill, AnswerRowsCarryOverToTheNextQuestion) {
    start(words({"cat", "dog", "cow"}), words({"cat", "dog", "cow", "pig", "hen", "ant"}), 3);
    model.hover(3);
    random.script = {0, 3};
    timeOut();  // right, and the next question's correct row is 3 again
    EXPECT_EQ(model.pick(), 3);
    timeOut();
    EXPECT_EQ(study.answers, (std::vector<Answer>{{1, true}, {2, true}}));
}

TEST_F(Drill, WriteErrorLeavesTheDrillIdle) {
    study.onAnswer = [](int, bool) { throw std::runtime_error("attempt to write a readonly database"); };
    DrillModel& m = model;
    random.script = {0, 2};
    study.startWith(words({"cat", "dog"}), words({"cat", "dog", "cow", "pig", "hen", "ant"}));
    ASSERT_TRUE(m.newGame());
    for (int i = 0; i < 49; ++i) m.tick();
    EXPECT_THROW(m.tick(), std::runtime_error);
    EXPECT_FALSE(m.playing());
    EXPECT_FALSE(m.timerRunning());
    EXPECT_FALSE(m.waiting());
    EXPECT_FALSE(m.stopEnabled());
    EXPECT_EQ(m.rightMark(), DrillModel::kNoMark);
    // Nothing judges again: no clock, no pause, no click.
    EXPECT_FALSE(m.togglePause());
    EXPECT_FALSE(m.paused());
    for (int i = 0; i < 100; ++i) m.tick();
    EXPECT_FALSE(m.click(2));
    EXPECT_NO_THROW(m.key(DrillModel::Key::Enter));
    // A wrong pick fails the same way and does not leave the drill waiting.
    random.script = {0, 2};
    study.startWith(words({"cat", "dog"}), words({"cat", "dog", "cow", "pig", "hen", "ant"}));
    ASSERT_TRUE(m.newGame());
    EXPECT_THROW(m.click(0), std::runtime_error);
    EXPECT_FALSE(m.waiting());
    EXPECT_FALSE(m.playing());
    // "新游戏" works once the database does.
    study.onAnswer = nullptr;
    random.script = {0, 2};
    study.startWith(words({"cat", "dog"}), words({"cat", "dog", "cow", "pig", "hen", "ant"}));
    ASSERT_TRUE(m.newGame());
    EXPECT_TRUE(m.timerRunning());
    EXPECT_TRUE(m.togglePause());
    EXPECT_TRUE(m.togglePause());
    m.click(2);
    EXPECT_EQ(study.answers, (std::vector<Answer>{{1, true}}));
}

struct DirectionCase {
    ShowMode mode;
    int draw;  // the random draw 0 or 1
    int direction;
};

class Direction : public Drill, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(Direction, FollowsTheChosenModeOrTheDraw) {
    const DirectionCase& c = GetParam();
    model.setShowMode(c.mode);
    random.script = {c.draw, 0};
    study.startWith(words({"cat"}), words({"cat", "dog", "cow", "pig", "hen", "ant"}));
    ASSERT_TRUE(model.newGame());
    EXPECT_EQ(model.direction(), c.direction);
    EXPECT_EQ(model.question(), c.direction == 0 ? "cat" : "CAT");
}

INSTANTIATE_TEST_SUITE_P(Modes, Direction,
                         ::testing::Values(DirectionCase{ShowMode::EnglishToChinese, 1, 0},
                                           DirectionCase{ShowMode::ChineseToEnglish, 0, 1},
                                           // "随机" keeps the draw, either way.
                                           DirectionCase{ShowMode::Random, 0, 0},
                                           DirectionCase{ShowMode::Random, 1, 1}));

TEST_F(Drill, HoverMovesThePickOnlyWhileTheClockRuns) {
    start(words({"cat"}), words({"cat", "dog", "cow", "pig", "hen", "ant"}), 2);
    model.hover(4);
    EXPECT_EQ(model.pick(), 4);
    ASSERT_TRUE(model.togglePause());
    model.hover(1);
    EXPECT_EQ(model.pick(), 4);  // paused
    ASSERT_TRUE(model.togglePause());
    model.click(0);  // wrong: the clock stops and the drill waits
    ASSERT_TRUE(model.waiting());
    model.hover(2);
    EXPECT_EQ(model.pick(), 0);
}

}  // namespace
