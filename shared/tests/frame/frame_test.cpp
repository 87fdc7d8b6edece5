/*
 * Tests ModuleFrame, the shared window that each game module configures through a FrameConfig. Frm
 * subclasses it and overrides its hooks to record clock holds, restarts, frees, quit calls and
 * previewed keys, so each test can check what the frame did. The FrameTest fixture sets up a
 * temporary word database with one user, a scripted prompter that answers questions, and fake
 * speech engines that log every call. Most tests call ApplySystems before anything reads the study
 * state, and call show() before checking visibility or geometry.
 */
#include "ModuleFrame.h"
#include "db/testdb.h"
#include "../support/qvtest/app.h"
#include "speech/engine.h"
#include "tsControl.h"
#include "tsPublic.h"
#include "ui/pacer.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

#include <gtest/gtest.h>

using namespace qv::shared;
using qv::testdb::TempDatabase;
using qv::ui::Answer;

namespace {

// Configuration matching the "Learn" row of moduleRows(). Frm uses it by default, so a plain Frm
// has a second list, the spQuit button, a pause button that starts disabled, a clock held on quit
// and a mastery question.
FrameConfig learnLike() {
    FrameConfig c;
    c.caption = QStringLiteral("Quillstead");
    c.secondList = true;
    c.quitName = QStringLiteral("spQuit");
    c.pause = FrameConfig::Pause::DisabledAtStart;
    c.holdClockOnQuit = true;
    c.masteryQuestion = QStringLiteral("是否将该单词记入已学习单词？");
    return c;
}

// A game with a clock and a current word, enough to drive the frame's questions.
class Frm : public ModuleFrame {
public:
    explicit Frm(FrameConfig c = learnLike()) : ModuleFrame(std::move(c)) {}
    // Stands for the game's clock: holdClock clears it and resumeClock sets it again, so tests can
    // see whether a question paused the game.
    bool clock = false;
    int wordId = 0;
    // Counters for restartGame and freeGameControls, which show how often the frame asked for a
    // new game or released the game's controls.
    int restarts = 0, frees = 0;
    int mouseUser = -1, keyboardUser = 0;  // -1: the signed-in user
    bool refuseClose = false;
    std::vector<QString> events;  // quit hook and previewed keys, in order
    // Returned from previewKey; when true the frame is expected to swallow the key before the
    // focused control sees it.
    bool consumeKeys = false;
    using ModuleFrame::closeEvent;

protected:
    // Returns whether the clock was running and stops it. resumeClock(was) then restarts only a
    // clock that was running before, which the quit-question test checks in both cases.
    bool holdClock() override {
        const bool was = clock;
        clock = false;
        return was;
    }
    void resumeClock(bool was) override {
        if (was) clock = true;
    }
    int currentWordId() const override { return wordId; }
    void restartGame() override { ++restarts; }
    void freeGameControls() override { ++frees; }
    // Player 1 maps to keyboardUser. Any other player maps to mouseUser, or to the base class's
    // answer for player 0 while mouseUser is negative.
    int playerUserId(int player) const override {
        if (player == 1) return keyboardUser;
        return mouseUser < 0 ? ModuleFrame::playerUserId(0) : mouseUser;
    }
    // Records whether the window was still visible when the hook ran, so a test can tell the hook
    // came before the close.
    void quitConfirmed() override { events.push_back(isVisible() ? "quit, still open" : "quit, closed"); }
    // Lets a test make the frame's close fail, as AModuleMayRefuseTheClose does.
    bool canClose() override { return !refuseClose; }
    // Logs each key event as "down <key>" or "up <key>", in arrival order.
    bool previewKey(QKeyEvent* e) override {
        events.push_back(QStringLiteral("%1 %2").arg(e->type() == QEvent::KeyPress ? "down" : "up").arg(e->key()));
        return consumeKeys;
    }
};

// One row per module of the table of module differences, as the modules configure the frame.
struct ModuleRow {
    const char* module;
    FrameConfig config;
};

// Builds one FrameConfig per module. The row lambda fills the fields every module sets, derives
// classList from the selection and returns a reference to the stored config so a caller can adjust
// extra fields. Each returned reference is used before the next row call, because push_back may
// reallocate the vector and invalidate it.
std::vector<ModuleRow> moduleRows() {
    using P = FrameConfig::Pause;
    using S = FrameConfig::Selection;
    using St = FrameConfig::Stats;
    std::vector<ModuleRow> rows;
    auto row = [&rows](const char* module, const char* caption, S selection, bool secondList, St stats,
                       const char* quit, P pause, bool hold, const char* mastery) -> FrameConfig& {
        FrameConfig c;
        c.caption = QString::fromUtf8(caption);
        c.selection = selection;
        // A class list exists for Graded and Flat selections only; Selection::None gives a window
        // without one.
        c.classList = selection != S::None;
        c.secondList = secondList;
        c.stats = stats;
        c.quitName = QString::fromLatin1(quit);
        c.pause = pause;
        c.holdClockOnQuit = hold;
        c.masteryQuestion = QString::fromUtf8(mastery);
        rows.push_back({module, c});
        return rows.back().config;
    };
    const char* highest = "是否将该单词的熟悉程度设为最高级？";
    row("Learn", "Quillstead", S::Graded, true, St::OnePlayer, "spQuit", P::DisabledAtStart, true,
        "是否将该单词记入已学习单词？");
    // The assignment edits the config that the call just stored, through the returned reference.
    row("Tumblestack", "Cascadro", S::Graded, false, St::OnePlayer, "sbQuit", P::Enabled, false, highest).columnWidth =
        180;
    row("Dominoes", "单词多米诺", S::Graded, false, St::OnePlayer, "sbQuit", P::AlwaysDisabled, false, highest);
    FrameConfig& farhollow =
        row("Farhollow", "Cardmere", S::Graded, false, St::OnePlayer, "sbQuit", P::Enabled, false, highest);
    farhollow.columnWidth = 179;
    farhollow.speechSpeed = 125;
    farhollow.studyHeader = QStringLiteral("  学习情况    ");
    FrameConfig& sentence = row("Sentence", "对句子", S::None, false, St::None, "spQuit", P::None, false, "");
    sentence.columnWidth = 170;
    sentence.headerArrows = false;
    sentence.helpHeader = QStringLiteral("       游戏说明");
    sentence.optionsHeader = QStringLiteral("       游戏选项");
    row("Tumbleduel", "Vorlask对战", S::Flat, false, St::Duel, "sbQuit", P::Enabled, false, "").keyPreview = true;
    row("Wordduel", "Quillstead对战", S::Flat, true, St::Duel, "spQuit", P::None, false, "");
    row("Tileduel", "单词多米诺人机对战", S::Graded, false, St::OnePlayer, "sbQuit", P::AlwaysDisabled, true, highest);
    FrameConfig& cobbleton =
        row("Cobbleton", "网络Tarrowind", S::Graded, false, St::OnePlayer, "sbQuit", P::Enabled, true, highest);
    cobbleton.columnWidth = 180;
    cobbleton.optionsOpen = false;
    cobbleton.studyOpen = false;
    cobbleton.studyHeader = QStringLiteral(" 学习情况      ");
    return rows;
}

// Each test gets a fresh temporary database, prompter and fake engines. A frame therefore sees
// only the rows a test adds, and prompter.shown and engines.calls start empty.
struct FrameTest : ::testing::Test {
    TempDatabase db;
    qv::ui::ScriptedPrompter prompter;
    qv::speech::FakeEngines engines;
    int user = 0;
    int firstWord = 0;

    // The launcher directory points at the temporary database's directory so the frame finds its
    // files there. Later tests index words as firstWord and firstWord + 1, which relies on
    // addWords handing out consecutive ids.
    void SetUp() override {
        qvtest::app("frame_tests");
        SetLauncherDir(db.dir());
        user = db.addUser({QStringLiteral("u1"), QStringLiteral("小明")});
        firstWord = db.addWords(2, QStringLiteral("w"), 4, 0);
        db.addWord({QStringLiteral("noun"), QStringLiteral("名"), 1, 4});
    }
    // Clears the launcher directory again so a later test cannot reach this test's database.
    void TearDown() override { SetLauncherDir({}); }

    // Builds the Systems the frame receives. defClass is the string of ticked class digits, books
    // is the word-book selection (default "4"), GroupSize is 10 and speech is switched on.
    Systems systems(const QString& defClass, const QString& books = QStringLiteral("4")) {
        Systems s;
        s.UserID = user;
        s.DefBook = books;
        s.DefClass = defClass;
        s.GroupSize = 10;
        s.Connection = &db.connection();
        s.Speak = true;
        return s;
    }
    // Reads the user's stored defClass. An invalid or null result means the frame has written
    // nothing.
    QVariant storedClasses() {
        return qv::db::scalar(db.connection(), QStringLiteral("SELECT defClass FROM TUser WHERE UserID = :u"),
                              {{"u", user}});
    }
    static QString ticks(const ModuleFrame& f) { return f.tickedClasses(); }
    // Changes an entry's check state directly. The tests expect the frame to react to that change
    // as it would to a click, storing the ticks.
    static void setTick(ModuleFrame& f, int entry, bool on) {
        f.clbClass()->item(entry)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
};

// Each digit in defClass ticks that entry, and tickedClasses reports the digits in list order, so
// "42" reads back as "24" and an empty string ticks nothing.
TEST_F(FrameTest, ClassListIsTickedFromDefClass) {
    struct Case {
        const char* defClass;
        const char* ticked;
    };
    for (Case c : {Case{"5", "5"}, Case{"013", "013"}, Case{"", ""}, Case{"42", "24"}}) {
        Frm f;
        f.ApplySystems(systems(QString::fromLatin1(c.defClass)));
        EXPECT_EQ(ticks(f), QString::fromLatin1(c.ticked)) << c.defClass;
    }
    Frm f;
    f.ApplySystems(systems(QStringLiteral("5")));
    EXPECT_EQ(f.clbClass()->item(5)->text(), "所有");
    EXPECT_EQ(f.clbClass()->item(0)->checkState(), Qt::Unchecked);
    // Ticks restored from defClass at creation must not be written back to the database.
    EXPECT_FALSE(storedClasses().isValid() && !storedClasses().isNull());  // ticking at creation stores nothing
}

// Ticking entry 5 stores "5", and adding entry 1 stores "15". While entry 5 is ticked,
// buildClassList expands to every class 0 to 4. Unticking it leaves just "1".
TEST_F(FrameTest, AClickStoresTheTickedDigitsAndAllMeansEveryClass) {
    Frm f;
    f.ApplySystems(systems(QString()));
    setTick(f, 5, true);
    EXPECT_EQ(storedClasses().toString(), "5");
    setTick(f, 1, true);
    EXPECT_EQ(storedClasses().toString(), "15");
    EXPECT_EQ(f.buildClassList(), "0,1,2,3,4");
    // The Systems passed to ApplySystems stays as given, with an empty DefClass, even after the
    // ticks are stored.
    EXPECT_EQ(f.systems().DefClass, "");  // the window keeps its own copy
    setTick(f, 5, false);
    EXPECT_EQ(f.buildClassList(), "1");
}

// Unticking the only ticked class writes no empty string. The next newGroup then fails and shows
// exactly one prompt asking for a class.
TEST_F(FrameTest, NoClassTickedStoresNothingAndANewGroupAsksForOne) {
    Frm f;
    f.ApplySystems(systems(QStringLiteral("1")));
    setTick(f, 1, false);
    EXPECT_FALSE(storedClasses().isValid() && !storedClasses().isNull());
    EXPECT_FALSE(f.study().newGroup());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.lastText(), "请选择词类！");
}

TEST_F(FrameTest, StatisticsPanelShowsThePercentageWithThreeDecimals) {
    db.addStatus({user, firstWord, -3});
    db.addStatus({user, firstWord + 1, 5});
    Frm f;
    f.ApplySystems(systems(QStringLiteral("0")));
    // Before the first group is drawn the panel is still empty.
    EXPECT_EQ(f.statText(QStringLiteral("Cell")), "");
    const std::optional<StudyGroup> group = f.study().newGroup();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->words.size(), 2u);  // the verbs of book 4, not its noun
    EXPECT_EQ(group->distractors.size(), 2u);
    EXPECT_EQ(f.statText(QStringLiteral("TotNum")), "2");
    EXPECT_EQ(f.statText(QStringLiteral("TotGrade")), "40");
    EXPECT_EQ(f.statText(QStringLiteral("CurrGrade")), "2");
    EXPECT_EQ(f.statText(QStringLiteral("CurrNum")), "2");
    EXPECT_EQ(f.statText(QStringLiteral("Cell")), "5.000%");
    f.study().recordAnswer(firstWord + 1, true);  // the answer refreshes the panel itself
    EXPECT_EQ(f.statText(QStringLiteral("Cell")), "7.500%");
    EXPECT_TRUE(prompter.shown.empty());
}

// With no status rows the totals still come from the selected books, but the user's own count,
// grade and percentage stay blank rather than showing zero.
TEST_F(FrameTest, StatisticsPanelLeavesTheUsersBoxesEmptyWithoutStatusRows) {
    Frm f;
    Systems s = systems(QStringLiteral("0"));
    s.GroupSize = 1;  // smaller than the books, so the graded group and the flat list differ
    f.ApplySystems(s);
    const std::optional<StudyGroup> group = f.study().newGroup();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->words.size(), 1u);
    EXPECT_EQ(group->distractors.size(), 2u);  // the second list is flat: every word, no grades
    EXPECT_EQ(f.statText(QStringLiteral("TotNum")), "2");
    EXPECT_EQ(f.statText(QStringLiteral("TotGrade")), "40");
    for (const char* field : {"CurrNum", "CurrGrade", "Cell"})
        EXPECT_EQ(f.statText(QString::fromLatin1(field)), "") << field;
}

// Book "7" has no words, so newGroup returns nothing and shows the "all learned" prompt with its
// title.
TEST_F(FrameTest, AGroupWithoutWordsShowsTheEmptyListBox) {
    Frm f;
    f.ApplySystems(systems(QStringLiteral("0"), QStringLiteral("7")));
    EXPECT_FALSE(f.study().newGroup());
    EXPECT_EQ(prompter.lastText(), "所选单词已学习完毕！请选择其它词类或或更高级别词库");
    EXPECT_EQ(prompter.shown.back().title, "提示...");
}

// The first round has the clock running when the question opens; answering No resumes it and the
// window stays open. The second round starts with the clock stopped, so No must not start it.
TEST_F(FrameTest, QuitQuestionHoldsTheClockAndNoResumesIt) {
    Frm f;
    f.ApplySystems(systems(QStringLiteral("5")));
    f.show();
    f.clock = true;
    prompter.answers = {Answer::No};
    f.quitButton()->click();
    EXPECT_EQ(prompter.lastText(), "点击[是]回到主界面，[否]继续游戏！");
    EXPECT_TRUE(f.clock);
    EXPECT_TRUE(f.isVisible());
    f.clock = false;  // before the first question the clock stays off
    prompter.answers = {Answer::No};
    f.quitButton()->click();
    EXPECT_FALSE(f.clock);
    EXPECT_EQ(f.quitButton()->objectName(), "spQuit");
}

// The frame is heap-allocated because a Yes answer closes it and deletes it later; the QPointer
// turns null once that deferred deletion runs.
TEST_F(FrameTest, QuitYesClosesStopsSpeechAndFreesTheWindow) {
    auto* f = new Frm;
    QPointer<Frm> alive(f);
    f->ApplySystems(systems(QStringLiteral("5")));
    f->show();
    ASSERT_TRUE(f->speechUsable());
    // The engine is expected to receive "don t": the apostrophe reaches it as a space.
    f->speakWord(QStringLiteral("don't"));
    prompter.answers = {Answer::Yes};
    f->quitButton()->click();
    EXPECT_EQ(f->frees, 1);
    EXPECT_FALSE(f->speechUsable());
    // Runs pending deleteLater deletions now instead of waiting for an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    std::vector<QString> ops;
    for (const auto& c : engines.calls) ops.push_back(c.op);
    // Creation makes several engine calls, and the close must end with StopSpeaking.
    ASSERT_GE(ops.size(), 3u);
    EXPECT_EQ(ops.back(), "StopSpeaking");
    auto spoken =
        std::find_if(engines.calls.begin(), engines.calls.end(), [](const auto& c) { return c.op == "SpeakText"; });
    ASSERT_NE(spoken, engines.calls.end());
    EXPECT_EQ(spoken->text, "don t");
}

// With the default config and a 1280x1024 window, the side column has room for every section. It
// is 178 wide with no scroll bar and sits flush against the right edge.
TEST_F(FrameTest, SideColumnReachesTheRightEdge) {
    Frm f;
    f.resize(1280, 1024);
    f.show();
    // Forces the layout to assign geometry now, before widths and positions are read.
    f.layout()->activate();
    QWidget* column = f.findChild<QWidget*>(QStringLiteral("pRight"));
    auto* scroll = f.findChild<QScrollArea*>(QStringLiteral("sbRight"));
    ASSERT_TRUE(column && scroll);
    EXPECT_EQ(column->width(), 178);
    // With room for every section the column stands at full height, unscrolled.
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    EXPECT_EQ(scroll->width(), 178);
    EXPECT_EQ(scroll->geometry().right(), scroll->parentWidget()->width() - 1);  // no empty strip beyond it
    EXPECT_EQ(column->geometry().right(), column->parentWidget()->width() - 1);
}

// A module window fits the launcher's client area on a 1024x768 desktop however tall its side
// column: the column scrolls, keeps its width, and its last control can be scrolled into view.
TEST_F(FrameTest, ATallSideColumnScrollsWithinA1024x768Desktop) {
    // A bare duel config; the duel statistics add two player boxes to the side column's height.
    FrameConfig c;
    c.caption = QStringLiteral("Vorlask对战");
    c.stats = FrameConfig::Stats::Duel;
    Frm f(c);
    auto* tall = new QWidget;
    // A 400-pixel-tall module option makes the column taller than the window can hold.
    tall->setMinimumHeight(400);  // a module's own options
    f.ownOptions()->addWidget(tall);
    // Size of the launcher's client area on a 1024x768 desktop, as the test's own comment
    // describes.
    f.resize(1016, 731);
    f.show();
    f.layout()->activate();
    EXPECT_LE(f.minimumSize().height(), 731);
    EXPECT_LE(f.minimumSizeHint().height(), 731);
    EXPECT_LE(f.height(), 731);
    auto* scroll = f.findChild<QScrollArea*>(QStringLiteral("sbRight"));
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(f.findChild<QWidget*>(QStringLiteral("pRight"))->width(), 178);
    // The scroll area widens by the bar's width so the column inside keeps its 178 pixels.
    EXPECT_EQ(scroll->width(), 178 + bar->width());
    // The quit button's bottom edge, mapped into the window, must lie within the window's height.
    EXPECT_GE(f.quitButton()->mapTo(&f, QPoint(0, f.quitButton()->height())).y(), 0);
    EXPECT_LE(f.quitButton()->mapTo(&f, QPoint(0, f.quitButton()->height())).y(), f.height());
    auto* last = f.findChild<QLineEdit*>(QStringLiteral("dbCurrNumR"));
    ASSERT_NE(last, nullptr);
    // dbCurrNumR is the last field of the keyboard player's box. Scrolling to it must bring its
    // whole rectangle into the viewport.
    scroll->ensureWidgetVisible(last);
    const QRect shown(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
}

// A module's buttons go right after sbNew in this order: sbStop, then the quit button. The
// module's own widget under the class list sits right after clbClass in the options layout.
TEST_F(FrameTest, AModulesButtonsAndClassNotesGoBesideTheFramesOwn) {
    Frm f;
    QHBoxLayout* bar = f.buttonBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->indexOf(f.sbStop()), bar->indexOf(f.sbNew()) + 1);
    EXPECT_EQ(bar->indexOf(f.quitButton()), bar->indexOf(f.sbNew()) + 2);
    QLayout* options = f.clbClass()->parentWidget()->layout();
    EXPECT_EQ(options->indexOf(f.underClassList()), options->indexOf(f.clbClass()) + 1);
}

// The bar starts at position 1. The speed set at creation, 100, differs from the 140 that position
// 1 gives once the bar is moved back to it, so the engine speed comes from the bar only after a
// move.
TEST_F(FrameTest, SpeedBarSetsTheEngineSpeedOnlyWhenMoved) {
    Frm f;
    f.ApplySystems(systems(QStringLiteral("5")));
    f.show();
    EXPECT_EQ(f.TrackBar()->value(), 1);
    // Returns the number from the last SetVoiceSpeed call, or -1 if there was none.
    auto speed = [&] {
        int last = -1;
        for (const auto& c : engines.calls)
            if (c.op == "SetVoiceSpeed") last = c.number;
        return last;
    };
    EXPECT_EQ(speed(), 100);
    f.TrackBar()->setValue(2);
    EXPECT_EQ(speed(), 150);
    f.TrackBar()->setValue(0);
    EXPECT_EQ(speed(), 130);
    f.TrackBar()->setValue(1);
    EXPECT_EQ(speed(), 140);
}

// With Speak off the engine is still created, but speaking, moving the speed bar and even closing
// add no further calls. No StopSpeaking is sent either.
TEST_F(FrameTest, WithTheSpeechSwitchOffTheEngineIsLeftAloneUntilClose) {
    Frm f;
    Systems s = systems(QStringLiteral("5"));
    s.Speak = false;
    f.ApplySystems(s);
    f.show();
    ASSERT_TRUE(f.speechUsable());
    const size_t created = engines.calls.size();  // Register, SetVoiceEnabled, SetVoiceSpeed
    f.speakWord(QStringLiteral("cat"));
    f.TrackBar()->setValue(2);
    f.close();
    EXPECT_EQ(engines.calls.size(), created);
}

// Without an engine, speechUsable is false and nothing reaches the fake engines, not even at
// creation.
TEST_F(FrameTest, WithoutAnEngineTheWindowIsSilent) {
    engines.noEngine = true;
    Frm f;
    f.ApplySystems(systems(QStringLiteral("5")));
    f.show();
    EXPECT_FALSE(f.speechUsable());
    f.speakWord(QStringLiteral("cat"));
    f.TrackBar()->setValue(2);
    f.close();
    EXPECT_TRUE(engines.calls.empty());
}

// With wordId 0 there is no current word, so actAlreadyExecute asks nothing. With a current word,
// No leaves no status row and Yes writes grade 20.
TEST_F(FrameTest, DeleteAsksBeforeMarkingTheCurrentWordMastered) {
    Frm f;
    f.ApplySystems(systems(QStringLiteral("5")));
    ASSERT_TRUE(f.study().newGroup());
    f.actAlreadyExecute();  // no current word: no question
    EXPECT_TRUE(prompter.shown.empty());
    f.wordId = firstWord;
    prompter.answers = {Answer::No};
    f.actAlreadyExecute();
    EXPECT_EQ(prompter.lastText(), "是否将该单词记入已学习单词？");
    const QString grade = QStringLiteral("SELECT Grade FROM TUserStatus WHERE UserID = :u AND WordID = :w");
    EXPECT_FALSE(qv::db::scalar(db.connection(), grade, {{"u", user}, {"w", firstWord}}).isValid());
    prompter.answers = {Answer::Yes};
    f.actAlreadyExecute();
    EXPECT_EQ(qv::db::scalar(db.connection(), grade, {{"u", user}, {"w", firstWord}}).toInt(), 20);
    // Marking a word mastered does not requery the statistics, so CurrNum stays blank after it.
    EXPECT_EQ(f.statText(QStringLiteral("CurrNum")), "");  // a question, not an answer: no requery
}

// Yes on the game-over question calls restartGame once and keeps the window. No closes the window,
// and the deferred deletion then frees it.
TEST_F(FrameTest, GameOverQuestionRestartsOrCloses) {
    auto* f = new Frm;
    QPointer<Frm> alive(f);
    f->ApplySystems(systems(QStringLiteral("5")));
    f->show();
    prompter.answers = {Answer::Yes};
    f->gameOver();
    EXPECT_EQ(prompter.shown.back().title, "游戏结束");
    EXPECT_EQ(prompter.lastText(), "是否继续新游戏？");
    EXPECT_EQ(f->restarts, 1);
    prompter.answers = {Answer::No};
    f->gameOver();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// Each release on a section header flips its arrow between "<<" (open) and ">>" (closed) and shows
// or hides the body. The event is a button release, so one event toggles once.
TEST_F(FrameTest, SectionHeadersToggleTheirBodies) {
    Frm f;
    f.show();
    auto* header = f.findChild<QLabel*>(QStringLiteral("headerpStudy"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(), " 学习情况     <<");
    QMouseEvent press(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(header, &press);
    EXPECT_EQ(header->text(), " 学习情况     >>");
    EXPECT_FALSE(f.pStudy()->isVisible());
    QCoreApplication::sendEvent(header, &press);
    EXPECT_EQ(header->text(), " 学习情况     <<");
    EXPECT_TRUE(f.pStudy()->isVisible());
    EXPECT_EQ(f.windowTitle(), "Quillstead");
    // learnLike sets Pause::DisabledAtStart, so sbStop starts disabled.
    EXPECT_FALSE(f.sbStop()->isEnabled());
}

// One status row with grade 3 for the fixture user. Setting keyboardUser to the same user makes a
// duel row's player 1 show that grade too.
TEST_F(FrameTest, EveryModuleRowOfTheTable) {
    db.addStatus({user, firstWord, 3});
    for (const ModuleRow& r : moduleRows()) {
        SCOPED_TRACE(r.module);
        const FrameConfig& c = r.config;
        Frm f(c);
        f.keyboardUser = user;
        Systems s = systems(QStringLiteral("0"));
        // With GroupSize 1, Graded selection takes one word and Flat takes both, so the expected
        // word count tells the selection forms apart.
        s.GroupSize = 1;  // the graded form then takes one word, the flat one every word
        f.ApplySystems(s);
        f.show();
        EXPECT_EQ(f.windowTitle(), c.caption);
        EXPECT_EQ(f.clbClass() != nullptr, c.classList);
        EXPECT_EQ(f.quitButton()->objectName(), c.quitName);
        // sbStop is shown unless the row has no pause, and it is enabled at start only for
        // Pause::Enabled.
        EXPECT_EQ(f.sbStop()->isVisible(), c.pause != FrameConfig::Pause::None);
        if (c.pause != FrameConfig::Pause::None) {
            EXPECT_EQ(f.sbStop()->isEnabled(), c.pause == FrameConfig::Pause::Enabled);
        }
        EXPECT_EQ(f.findChild<QWidget*>(QStringLiteral("pRight"))->width(), c.columnWidth);
        EXPECT_EQ(f.findChild<QAction*>(QStringLiteral("actAlready")) != nullptr, !c.masteryQuestion.isEmpty());
        // Returns "(none)" for a missing header so that a missing section compares as a plain
        // value.
        auto header = [&](const char* body) {
            auto* l = f.findChild<QLabel*>(QStringLiteral("header") + QString::fromLatin1(body));
            return l ? l->text() : QStringLiteral("(none)");
        };
        // Rows with headerArrows off show their header text with no arrow suffix at all.
        const QString open = c.headerArrows ? QStringLiteral("<<") : QString();
        const QString closed = c.headerArrows ? QStringLiteral(">>") : QString();
        EXPECT_EQ(header("mHint"), c.helpHeader + open);
        EXPECT_EQ(header("pOption"), c.optionsHeader + (c.optionsOpen ? open : closed));
        EXPECT_EQ(f.findChild<QWidget*>(QStringLiteral("pOption"))->isVisible(), c.optionsOpen);
        EXPECT_EQ(header("pStudy"), c.stats == FrameConfig::Stats::None
                                        ? QStringLiteral("(none)")
                                        : c.studyHeader + (c.studyOpen ? open : closed));
        EXPECT_EQ(f.findChild<QGroupBox*>(QStringLiteral("gbMouse")) != nullptr, c.stats == FrameConfig::Stats::Duel);

        // The new-group step in the module's form; a window without a selection gets no words.
        const std::optional<StudyGroup> g = f.study().newGroup();
        ASSERT_TRUE(g);
        // Expected group size by selection: none selects nothing, graded takes GroupSize words,
        // and flat takes every word of the books.
        const size_t words = c.selection == FrameConfig::Selection::None     ? 0
                             : c.selection == FrameConfig::Selection::Graded ? 1
                                                                             : 2;
        EXPECT_EQ(g->words.size(), words);
        EXPECT_EQ(g->distractors.size(), c.secondList ? 2u : 0u);
        EXPECT_EQ(f.statText(QStringLiteral("TotNum")),
                  c.stats != FrameConfig::Stats::None ? QStringLiteral("2") : QString());
        if (c.stats == FrameConfig::Stats::Duel) {
            EXPECT_EQ(f.statText(QStringLiteral("CurrGrade"), 1), "3");
        }
        EXPECT_TRUE(prompter.shown.empty());
    }
}

// Two users with different status rows. The mouse player is the fixture user, because mouseUser
// stays -1, and the keyboard player is the second user.
TEST_F(FrameTest, DuelStatisticsShowTotalsAboveAGroupBoxPerPlayer) {
    const int second = db.addUser({QStringLiteral("u2"), QStringLiteral("小红")});
    db.addStatus({user, firstWord, 5});
    db.addStatus({second, firstWord, -1});
    db.addStatus({second, firstWord + 1, 3});
    FrameConfig c;
    c.caption = QStringLiteral("Vorlask对战");
    c.selection = FrameConfig::Selection::Flat;
    c.stats = FrameConfig::Stats::Duel;
    Frm f(c);
    f.keyboardUser = second;
    f.ApplySystems(systems(QStringLiteral("0")));
    f.show();
    auto* mouse = f.findChild<QGroupBox*>(QStringLiteral("gbMouse"));
    auto* keyboard = f.findChild<QGroupBox*>(QStringLiteral("gbKeyboard"));
    ASSERT_TRUE(mouse && keyboard);
    EXPECT_EQ(mouse->title(), "鼠标玩家");
    EXPECT_EQ(keyboard->title(), "键盘玩家");
    // The totals lie above the group boxes, once; each box holds its player's three values.
    auto* tot = f.findChild<QLineEdit*>(QStringLiteral("dbTotNum"));
    ASSERT_NE(tot, nullptr);
    EXPECT_EQ(tot->parentWidget(), f.pStudy());
    EXPECT_LT(tot->y(), mouse->y());
    EXPECT_LT(mouse->y(), keyboard->y());
    EXPECT_EQ(f.findChild<QLineEdit*>(QStringLiteral("dbTotNumR")), nullptr);
    EXPECT_EQ(f.findChild<QLineEdit*>(QStringLiteral("dbCellR"))->parentWidget(), keyboard);
    EXPECT_EQ(mouse->findChildren<QLineEdit*>().size(), 3);
    // Each title stands clear of the first label in its box (the title sits at the box's top).
    for (QGroupBox* group : {mouse, keyboard}) {
        auto* first = group->findChildren<QLabel*>().value(0);
        ASSERT_NE(first, nullptr);
        // The first label must start at least one font height down so the box title drawn at the
        // top does not cover it.
        EXPECT_GE(first->y(), group->fontMetrics().height()) << group->title().toStdString();
    }

    ASSERT_TRUE(f.study().newGroup());
    EXPECT_EQ(f.statText(QStringLiteral("TotNum")), "2");
    EXPECT_EQ(f.statText(QStringLiteral("TotGrade"), 1), "40");
    // Player 0 has one row with grade 5. Player 1 has grades -1 and 3, which sum to 2 over two
    // rows, and 2 / 40 gives 5.000%.
    EXPECT_EQ(f.statText(QStringLiteral("CurrGrade"), 0), "5");
    EXPECT_EQ(f.statText(QStringLiteral("CurrNum"), 0), "1");
    EXPECT_EQ(f.statText(QStringLiteral("CurrGrade"), 1), "2");
    EXPECT_EQ(f.statText(QStringLiteral("CurrNum"), 1), "2");
    EXPECT_EQ(f.statText(QStringLiteral("Cell"), 1), "5.000%");

    // Player one on the keyboard: the mouse box shows player two.
    f.mouseUser = second;
    f.keyboardUser = user;
    ASSERT_TRUE(f.study().newGroup());
    EXPECT_EQ(f.statText(QStringLiteral("CurrGrade"), 0), "2");
    EXPECT_EQ(f.statText(QStringLiteral("CurrGrade"), 1), "5");
}

// Each player's study grades that player's words and, after each answer, refreshes that player's
// statistics only; its selection is the main list again from the current ticks, and a failed one has
// said why.
TEST_F(FrameTest, EachPlayersStudyGradesItsOwnUser) {
    const int second = db.addUser({QStringLiteral("u2"), QStringLiteral("小红")});
    FrameConfig c;
    c.caption = QStringLiteral("Quillstead对战");
    c.selection = FrameConfig::Selection::Flat;
    c.stats = FrameConfig::Stats::Duel;
    Frm f(c);
    f.keyboardUser = second;
    f.ApplySystems(systems(QStringLiteral("0")));
    ASSERT_TRUE(f.study().newGroup());
    EXPECT_EQ(f.statText(QStringLiteral("CurrNum"), 0), "");
    f.study(0).recordAnswer(firstWord, true);
    EXPECT_EQ(f.statText(QStringLiteral("CurrNum"), 0), "1");
    EXPECT_EQ(f.statText(QStringLiteral("CurrNum"), 1), "");
    db.addStatus({user, firstWord + 1, 2});  // written elsewhere: shown at player one's next answer
    // The wrong answer refreshes only player 1's panel. Player 0's panel keeps "1" although its
    // user now has two rows.
    f.study(1).recordAnswer(firstWord, false);
    EXPECT_EQ(f.statText(QStringLiteral("CurrNum"), 1), "1");
    f.study(1).setMastered(firstWord + 1);
    auto grade = [&](int u, int w) {
        return qv::db::scalar(db.connection(),
                              QStringLiteral("SELECT Grade FROM TUserStatus WHERE UserID = :u AND WordID = :w"),
                              {{"u", u}, {"w", w}});
    };
    EXPECT_EQ(grade(user, firstWord).toInt(), 1);
    EXPECT_EQ(grade(user, firstWord + 1).toInt(), 2);
    EXPECT_EQ(grade(second, firstWord).toInt(), -1);
    EXPECT_GT(grade(second, firstWord + 1).toInt(), 1);
    EXPECT_EQ(f.statText(QStringLiteral("CurrNum"), 1), "2");
    EXPECT_EQ(f.statText(QStringLiteral("CurrNum"), 0), "1");
    f.study(0).setMastered(firstWord);
    EXPECT_EQ(f.statText(QStringLiteral("CurrNum"), 0), "2");

    // Ticking class 1 as well adds the noun, so selectGroup returns all three words. With no class
    // ticked it fails and shows the class prompt.
    setTick(f, 1, true);
    const std::optional<std::vector<StudyWord>> group = f.study(1).selectGroup();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->size(), 3u);  // the verbs and the noun
    EXPECT_TRUE(prompter.shown.empty());
    setTick(f, 0, false);
    setTick(f, 1, false);
    EXPECT_FALSE(f.study(0).selectGroup());
    EXPECT_EQ(prompter.lastText(), "请选择词类！");
}

// With selectOnce, later games replay the lists drawn by the first newGroup. TotNum still follows
// the current ticks: 3 with both classes ticked and 0 with none.
TEST_F(FrameTest, AWindowThatSelectsOnceReplaysItsListsAtEveryGame) {
    FrameConfig c = learnLike();
    c.selection = FrameConfig::Selection::Flat;
    c.selectOnce = true;
    Frm f(c);
    f.ApplySystems(systems(QStringLiteral("0")));
    const std::optional<StudyGroup> first = f.study().newGroup();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->words.size(), 2u);
    EXPECT_EQ(first->distractors.size(), 2u);
    EXPECT_EQ(f.statText(QStringLiteral("TotNum")), "2");
    // A later game keeps the lists, whatever the ticks say now; the statistics follow the ticks.
    setTick(f, 1, true);
    const std::optional<StudyGroup> again = f.study().newGroup();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->words.size(), 2u);
    EXPECT_EQ(again->distractors.size(), 2u);
    EXPECT_EQ(f.statText(QStringLiteral("TotNum")), "3");  // the verbs and the noun
    // With no class ticked the lists still play, with nothing to select and nothing counted.
    setTick(f, 0, false);
    setTick(f, 1, false);
    ASSERT_TRUE(f.study().newGroup());
    EXPECT_EQ(f.statText(QStringLiteral("TotNum")), "0");
    EXPECT_TRUE(prompter.shown.empty());

    // An empty list stays empty: every game says so.
    Frm empty(c);
    empty.ApplySystems(systems(QStringLiteral("0"), QStringLiteral("7")));
    EXPECT_FALSE(empty.study().newGroup());
    EXPECT_FALSE(empty.study().newGroup());
    EXPECT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.lastText(), "所选单词已学习完毕！请选择其它词类或或更高级别词库");
}

// A window that selects once and fails on its second list selects both again at the next game, rather
// than playing the first list with no choices beside it.
TEST_F(FrameTest, AWindowThatSelectsOnceSelectsAgainAfterItsSecondListFailed) {
    FrameConfig c = learnLike();
    c.selection = FrameConfig::Selection::Flat;
    c.selectOnce = true;
    Frm f(c);
    f.ApplySystems(systems(QStringLiteral("0")));
    const QString path = db.path();
    const QString away = path + QStringLiteral(".away");
    {
        // The file goes while the first list is read (the open connection keeps reading it), so the
        // second list finds no word database.
        qv::testdb::BeforeStatement gone(db.connection(), QStringLiteral("FROM TWord"), [&] {
            if (QFile::exists(path)) QFile::rename(path, away);
        });
        // The first list is read but the second finds no database file. The whole newGroup fails
        // with the missing-file prompt.
        EXPECT_FALSE(f.study().newGroup());
        EXPECT_EQ(prompter.lastText(), "词库文件不存在！");
    }
    ASSERT_TRUE(QFile::rename(away, path));
    // After a failed second list, the next game selects both lists again instead of replaying the
    // first alone.
    const std::optional<StudyGroup> group = f.study().newGroup();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->words.size(), 2u);
    EXPECT_EQ(group->distractors.size(), 2u);
}

// No leaves the quit hook uncalled. Yes calls quitConfirmed while the window is still visible, and
// only then hides and deletes it.
TEST_F(FrameTest, QuitHookRunsBetweenYesAndTheClose) {
    auto* f = new Frm;
    QPointer<Frm> alive(f);
    f->ApplySystems(systems(QStringLiteral("5")));
    f->show();
    prompter.answers = {Answer::No};
    f->quitButton()->click();
    EXPECT_TRUE(f->events.empty());
    prompter.answers = {Answer::Yes};
    f->quitButton()->click();
    EXPECT_EQ(f->events, (std::vector<QString>{"quit, still open"}));
    EXPECT_FALSE(f->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// While canClose refuses, close() returns false, the window survives deferred deletion, no
// controls are freed and speech stays usable. Once allowed, the same close frees and deletes it.
TEST_F(FrameTest, AModuleMayRefuseTheClose) {
    auto* f = new Frm;
    QPointer<Frm> alive(f);
    f->ApplySystems(systems(QStringLiteral("5")));
    f->show();
    f->refuseClose = true;
    EXPECT_FALSE(f->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->frees, 0);
    EXPECT_TRUE(f->speechUsable());
    f->refuseClose = false;
    EXPECT_TRUE(f->close());
    EXPECT_EQ(f->frees, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// While the frame holds, its own window paints but takes no input and a close waits until after the
// hold; another window takes its input as usual.
TEST_F(FrameTest, AHoldSwallowsOnlyItsOwnWindowsInputAndPutsACloseOff) {
    // The fake pacer records each wait and calls onPump during it, so the test can act while the
    // hold is in progress.
    qv::ui::FakePacer pacer;
    auto* f = new Frm;
    QPointer<Frm> alive(f);
    f->ApplySystems(systems(QStringLiteral("5")));
    f->show();
    QPushButton other(QStringLiteral("other"));
    other.show();
    int frameClicks = 0, otherClicks = 0;
    QObject::connect(f->sbNew(), &QPushButton::clicked, [&] { ++frameClicks; });
    QObject::connect(&other, &QPushButton::clicked, [&] { ++otherClicks; });
    // Sends a press with the left button down and a release with no buttons held, straight to the
    // widget, which makes up a full click.
    auto click = [](QWidget* b) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(b, &e);
        }
    };
    // Inside the hold, the frame's button must ignore the click, the other window's button must
    // count it, and a close of the frame must be refused for now.
    pacer.onPump = [&](int) {
        click(f->sbNew());
        click(&other);
        EXPECT_FALSE(f->close());
        EXPECT_TRUE(f->isVisible());
    };
    // A 500 ms hold must wait exactly once, pumping events rather than blocking.
    f->holdInput(500);
    ASSERT_EQ(pacer.waits.size(), 1u);
    EXPECT_EQ(pacer.waits[0].kind, qv::ui::FakePacer::Kind::Pumping);
    EXPECT_EQ(frameClicks, 0);
    EXPECT_EQ(otherClicks, 1);
    click(f->sbNew());
    EXPECT_EQ(frameClicks, 1);  // input is taken again
    EXPECT_TRUE(f->isVisible());
    // The close refused during the hold is carried out at the next event processing: the window
    // hides, frees its controls and is then deleted.
    QCoreApplication::processEvents();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->frees, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// A hold puts off only its own window's close: another window (the launcher, another module) closed
// meanwhile closes at once, and the holding window stays open after the hold.
TEST_F(FrameTest, AHoldLetsAnotherWindowCloseAndStaysOpenAfterwards) {
    // The other window is either a plain main window standing in for the launcher or a second Frm.
    const struct {
        const char* other;
        bool module;
    } rows[] = {{"the launcher", false}, {"another module", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.other);
        qv::ui::FakePacer pacer;
        auto* f = new Frm;
        QPointer<Frm> alive(f);
        f->ApplySystems(systems(QStringLiteral("5")));
        f->show();
        QWidget* other = nullptr;
        if (row.module) {
            auto* module = new Frm;
            module->ApplySystems(systems(QStringLiteral("5")));
            other = module;
        } else {
            other = new QMainWindow;
            other->setAttribute(Qt::WA_DeleteOnClose);
        }
        QPointer<QWidget> otherAlive(other);
        other->show();
        bool closedDuringTheHold = false;
        // Closing the other window during the hold must succeed and hide it at once.
        pacer.onPump = [&](int) { closedDuringTheHold = other->close() && !other->isVisible(); };
        f->holdInput(500);
        EXPECT_TRUE(closedDuringTheHold);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(otherAlive.isNull());
        EXPECT_FALSE(alive.isNull());
        if (alive) {
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(f->frees, 0);
        }
        // data() is null for a window already deleted, and deleting null does nothing, so both
        // windows are cleaned up whichever remain.
        delete alive.data();
        delete otherAlive.data();
    }
}

// With keyPreview, the frame logs both the press and the release of a key sent to a child line
// edit. Since previewKey returned false, the edit still inserts the character.
TEST_F(FrameTest, KeyPreviewSeesKeysBeforeTheFocusedControl) {
    FrameConfig c = learnLike();
    c.keyPreview = true;
    Frm f(c);
    auto* edit = new QLineEdit(f.playArea());
    f.show();
    edit->setFocus();
    auto press = [&](QWidget* to, QEvent::Type type, int key) {
        // Only Key_A carries text, so the line edit has a character to insert.
        QKeyEvent e(type, key, Qt::NoModifier, key == Qt::Key_A ? QStringLiteral("a") : QString());
        QApplication::sendEvent(to, &e);
    };
    press(edit, QEvent::KeyPress, Qt::Key_A);
    press(edit, QEvent::KeyRelease, Qt::Key_A);
    EXPECT_EQ(f.events,
              (std::vector<QString>{QStringLiteral("down %1").arg(Qt::Key_A), QStringLiteral("up %1").arg(Qt::Key_A)}));
    EXPECT_EQ(edit->text(), "a");  // not consumed: the control still gets it
    // With consumeKeys on, the press is logged but swallowed, so the edit's text stays "a".
    f.consumeKeys = true;
    press(edit, QEvent::KeyPress, Qt::Key_A);
    EXPECT_EQ(edit->text(), "a");
    EXPECT_EQ(f.events.size(), 3u);

    // A window without key preview never calls previewKey, and the key goes straight to the
    // control.
    Frm plain;  // without key preview the window sees nothing first
    auto* other = new QLineEdit(plain.playArea());
    plain.show();
    other->setFocus();
    press(other, QEvent::KeyPress, Qt::Key_A);
    EXPECT_TRUE(plain.events.empty());
    EXPECT_EQ(other->text(), "a");
}

// TtsImage and TtsLabel start with zero ids, record number and status and an empty word. Their
// setters store values that the property system can read back by name, while the displayed text
// stays whatever setText or the constructor gave.
TEST(WordControls, StartEmptyAndOnlyStoreWhatTheyAreGiven) {
    qvtest::app("frame_tests");
    TtsImage image;
    EXPECT_EQ(image.WordId(), 0);
    EXPECT_EQ(image.Word(), "");
    EXPECT_EQ(image.RecNo(), 0);
    EXPECT_EQ(image.Status(), 0);
    image.setText(QStringLiteral("shown"));
    image.SetWord(QStringLiteral("nation"));
    image.SetWordId(7);
    image.SetRecNo(3);
    image.SetStatus(2);
    EXPECT_EQ(image.text(), "shown");  // setting a property changes nothing on the screen
    EXPECT_EQ(image.property("Word").toString(), "nation");
    EXPECT_EQ(image.property("WordId").toInt(), 7);

    TtsLabel label(QStringLiteral("名词"));
    EXPECT_EQ(label.WordId(), 0);
    label.setProperty("Status", 4);
    EXPECT_EQ(label.Status(), 4);
    EXPECT_EQ(label.text(), "名词");
}

}  // namespace
