#include "ChildUnit.h"
#include "qvtest/app.h"
#include "qvtest/fakes.h"
#include "qvtest/script.h"
#include "TTTS.h"
#include "tsPublic.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

using qv::fallboard::FallBoard;
using qv::fallboard::VisibleRows;
using qv::tumblestack::TChildFrm;
using qv::ui::Answer;

namespace {

// Answers boxes from a script like ScriptedPrompter, and runs `during` while a box is open, as
// timers and clicks run in a real box's event loop.
class NestingPrompter : public qv::ui::Prompter {
public:
    NestingPrompter() { qv::ui::setPrompter(this); }
    ~NestingPrompter() override { qv::ui::setPrompter(nullptr); }

    Answer ask(QWidget*, const QString& title, const QString& text, qv::ui::Buttons, qv::ui::Icon) override {
        shown.push_back(title + QLatin1Char('|') + text);
        const Answer a = qvtest::next(answers, Answer::Yes);
        if (std::function<void()> d = std::move(during[shown.size() - 1])) d();
        return a;
    }

    std::deque<Answer> answers;
    std::map<size_t, std::function<void()>> during;  // by the box's number, from 0
    std::vector<QString> shown;
};

const QString kMastered = QStringLiteral("是否将该单词的熟悉程度设为最高级？");
const QString kGameOver = QStringLiteral("是否继续新游戏？");

// A test that answers boxes installs a NestingPrompter over the fakes' prompter.
struct Window : ::testing::Test, qvtest::WindowFakes {
    Window() : WindowFakes(7) {}
    int user = 0;
    QPointer<TChildFrm> w;

    void SetUp() override {
        qvtest::app("tumblestack_tests");
        user = db.addUser({QStringLiteral("u1"), QStringLiteral("小明")});
        db.begin();
        db.addWords(40, QStringLiteral("word"), 4, 1);
        db.commit();
        w = new TChildFrm;
        qv::shared::Systems s = qvtest::studySystems(db.connection(), user);
        s.GroupSize = 20;
        s.Sound = false;
        w->ApplySystems(s);
        w->resize(1100, 760);
        w->show();
    }
    void TearDown() override { delete w.data(); }

    void startRunning() {
        w->sbNew()->click();
        ASSERT_TRUE(w->board().turning());
        for (int i = 0; i < 100 && w->board().turning(); ++i) w->tTurnTimer();
        ASSERT_TRUE(w->tMove().isActive());
    }
    void land(int words) {
        for (int target = w->board().fallSlot() + words, i = 0; w->board().fallSlot() < target && i < 5000; ++i)
            w->tMoveTimer();
    }
    void leftClick(QWidget* label) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), label->mapToGlobal(QPointF(5, 5)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(label, &release);
    }
    void rightPress(QWidget* label, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), label->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                          Qt::RightButton, mods);
        QCoreApplication::sendEvent(label, &press);
    }
    int rowOf(int wordId) const {
        for (int r = 0; r < VisibleRows; ++r)
            if (w->board().meaningLabel(r).wordId == wordId) return r;
        return -1;
    }
    // Clicks the word in `slot` and its meaning: a burst starts.
    void pair(int slot) {
        leftClick(w->view(slot, 1));
        leftClick(w->view(rowOf(w->board().slot(slot).wordId), 0));
    }
    QVariant grade(int wordId) {
        return qv::db::scalar(db.connection(),
                              QStringLiteral("SELECT Grade FROM TUserStatus WHERE UserID = :u AND WordID = :w"),
                              {{"u", user}, {"w", wordId}});
    }
    void del() {
        for (QAction* a : w->actions())
            if (a->objectName() == QLatin1String("actAlready")) a->trigger();
    }
    bool anyTimer() { return w->tMove().isActive() || w->tBurstL().isActive() || w->tTurn().isActive(); }
};

TEST_F(Window, OpensWithTenCardBacksAndTurnsThemToMeaningsBeforeTheFirstWordFalls) {
    qv::ui::ScriptedPrompter boxes;
    EXPECT_EQ(w->windowTitle(), "Cascadro");
    EXPECT_FALSE(w->sbStop()->isEnabled());
    for (int r = 0; r < VisibleRows; ++r) EXPECT_TRUE(w->back(r, 0)->isVisible());
    EXPECT_FALSE(w->back(10, 0)->isVisible());
    EXPECT_EQ(w->back(0, 0)->property("picture").toByteArray(), "BackPic");

    w->sbNew()->click();
    ASSERT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    EXPECT_TRUE(w->tTurn().isActive());
    EXPECT_FALSE(w->tMove().isActive());
    EXPECT_TRUE(w->sbStop()->isEnabled());
    EXPECT_EQ(w->face(3)->Word(), w->board().meaningRecord(3).Text);
    EXPECT_FALSE(w->face(3)->pixmap().isNull());
    w->tTurnTimer();
    EXPECT_EQ(w->back(3, 0)->height(), 41);
    EXPECT_TRUE(w->face(3)->isVisible());
    EXPECT_FALSE(w->view(3, 0)->isVisible());
    int ticks = 1;
    while (w->board().turning() && ticks < 100) {
        w->tTurnTimer();
        ++ticks;
    }
    EXPECT_EQ(ticks, 22);
    EXPECT_FALSE(w->tTurn().isActive());
    EXPECT_TRUE(w->tMove().isActive());
    EXPECT_FALSE(w->face(3)->isVisible());
    EXPECT_TRUE(w->view(3, 0)->isVisible());
    EXPECT_EQ(w->view(3, 0)->text(), w->board().meaningLabel(3).text);
    EXPECT_EQ(w->back(3, 0)->property("picture").toByteArray(), "sBack");
    EXPECT_TRUE(w->view(0, 1)->isVisible());
    EXPECT_EQ(w->back(0, 1)->property("picture").toByteArray(), "SelPic");
    // The first word is spoken without stopping a word still being spoken.
    ASSERT_FALSE(engines.calls.empty());
    EXPECT_EQ(engines.calls.back().op, "SpeakText");
    EXPECT_EQ(engines.calls.back().text, qv::shared::SpeakableText(w->board().slot(0).text));
    for (const auto& c : engines.calls) EXPECT_NE(c.op, "StopSpeaking");
}

TEST_F(Window, FallSpeedOptionSetsTheFallIntervalAtOnce) {
    EXPECT_EQ(w->spMove()->value(), 2);
    EXPECT_EQ(w->tMove().interval(), 200);
    startRunning();
    w->spMove()->setValue(1);
    EXPECT_EQ(w->tMove().interval(), 100);
    w->spMove()->setValue(100);
    EXPECT_EQ(w->tMove().interval(), 10000);
    EXPECT_TRUE(w->tMove().isActive());
}

TEST_F(Window, PairsAreJudgedByClicksAndGradedThroughTheAnswerRecord) {
    qv::ui::ScriptedPrompter boxes;
    startRunning();
    const int id = w->board().slot(0).wordId;
    const int wrongRow = rowOf(id) == 0 ? 1 : 0;
    const int wrongId = w->view(wrongRow, 0)->WordId();
    leftClick(w->view(wrongRow, 0));
    EXPECT_EQ(grade(wrongId), -1);
    leftClick(w->view(rowOf(id), 0));
    EXPECT_EQ(grade(id), 1);
    EXPECT_TRUE(w->tBurstL().isActive());
    EXPECT_TRUE(w->dImage()->isVisible());
    EXPECT_EQ(w->fImage()->pos(), w->pWord()->pos() + w->back(0, 1)->pos());
    EXPECT_TRUE(w->lHint()->isVisible());
    EXPECT_EQ(w->lHint()->text(), w->board().lastMatch());
    EXPECT_EQ(w->statText(QStringLiteral("CurrNum")), "2");
    for (int i = 0; i < 5 && w->board().bursting(); ++i) w->tBurstLTimer();
    EXPECT_FALSE(w->tBurstL().isActive());
    EXPECT_FALSE(w->dImage()->isVisible());
    EXPECT_NE(w->view(0, 1)->WordId(), id);
    EXPECT_TRUE(boxes.shown.empty());
}

// A long meaning keeps inside its picture's rounded frame, and the hint of a long pair left of the
// meaning column.
TEST_F(Window, LongMeaningsStayInsideTheCellFrameAndTheHintLeftOfTheColumn) {
    qv::ui::ScriptedPrompter boxes;
    qv::db::exec(db.connection(), QStringLiteral("UPDATE TWord SET 词意 = :m"),
                 {{"m", QStringLiteral("n. 基础；v. 以……为基础")}});
    qv::db::exec(db.connection(), QStringLiteral("UPDATE TWord SET 词意 = :m WHERE ID % 3 = 0"),
                 {{"m", QStringLiteral("n. 国家，民族，国民的总称；v. 以……为基础；adj. 全国的")}});
    startRunning();
    using qv::fallboard::CellTextInsetX;
    using qv::fallboard::CellTextInsetY;
    for (int r = 0; r < VisibleRows; ++r) {
        SCOPED_TRACE(r);
        const QImage img = w->view(r, 0)->grab().toImage();
        const QRect inside = img.rect().adjusted(CellTextInsetX, CellTextInsetY, -CellTextInsetX, -CellTextInsetY);
        int ink = 0, outside = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > 0) ++(inside.contains(x, y) ? ink : outside);
        EXPECT_GT(ink, 0);
        EXPECT_EQ(outside, 0);
    }
    pair(0);
    ASSERT_TRUE(w->lHint()->isVisible());
    EXPECT_LE(w->lHint()->geometry().right(), w->iAcceBack()->x() - 1);
    EXPECT_EQ(w->lHint()->geometry().bottom(), w->pBack()->height() - 1);
    EXPECT_TRUE(w->lHint()->text().startsWith(w->board().lastMatch().section(u'\n', 0, 0)));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(Window, DelAndARightClickAskTheMasteredQuestionAboutTheSelectedWord) {
    qv::ui::ScriptedPrompter boxes;
    del();  // before the first game no cell carries an id
    EXPECT_TRUE(boxes.shown.empty());
    startRunning();
    land(2);
    leftClick(w->view(0, 1));  // select the lowest landed word
    const int selected = w->view(0, 1)->WordId();
    boxes.answers = {Answer::Yes};
    rightPress(w->view(1, 1));  // another landed word: the box still concerns the selected one
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, kMastered);
    EXPECT_EQ(boxes.shown[0].title, "提示...");
    EXPECT_EQ(grade(selected), 20);
    EXPECT_EQ(w->board().selWord(), 0);

    rightPress(w->view(1, 1), Qt::ShiftModifier);  // with a modifier: nothing
    EXPECT_EQ(boxes.shown.size(), 1u);
    w->sbStop()->click();
    rightPress(w->view(1, 1));  // paused: nothing
    EXPECT_EQ(boxes.shown.size(), 1u);
    boxes.answers = {Answer::No};
    del();  // Del works at any time
    EXPECT_EQ(boxes.shown.size(), 2u);
}

TEST_F(Window, PauseStopsTheFallAndTheBoardAndContinueResumesThem) {
    startRunning();
    w->sbStop()->click();
    EXPECT_EQ(w->sbStop()->text(), "继续");
    EXPECT_FALSE(w->tMove().isActive());
    EXPECT_FALSE(w->pBack()->isEnabled());
    const int top = w->board().slot(0).top;
    leftClick(w->view(0, 0));
    EXPECT_EQ(w->board().selMeaning(), -1);
    w->sbStop()->click();
    EXPECT_EQ(w->sbStop()->text(), "暂停");
    EXPECT_TRUE(w->tMove().isActive());
    EXPECT_TRUE(w->pBack()->isEnabled());
    w->tMoveTimer();
    EXPECT_EQ(w->board().slot(0).top, top + 5);
}

// The pause sets the fall timer rather than inverting it: a pause during the opening turn, or a new
// game started while paused, never leaves the fall running while "paused" or stopped while not.
TEST_F(Window, APauseDuringTheTurnAndANewGameWhilePausedLeaveNothingInverted) {
    w->sbNew()->click();
    w->sbStop()->click();
    EXPECT_FALSE(w->tMove().isActive());
    for (int i = 0; i < 100 && w->board().turning(); ++i) w->tTurnTimer();
    EXPECT_FALSE(w->tMove().isActive());
    EXPECT_EQ(w->sbStop()->text(), "继续");
    w->sbNew()->click();  // a new game while paused
    EXPECT_EQ(w->sbStop()->text(), "暂停");
    EXPECT_TRUE(w->pBack()->isEnabled());
    for (int i = 0; i < 100 && w->board().turning(); ++i) w->tTurnTimer();
    EXPECT_TRUE(w->tMove().isActive());
}

TEST_F(Window, QuitAsksAndYesCloses) {
    qv::ui::ScriptedPrompter boxes;
    startRunning();
    boxes.answers = {Answer::No};
    w->quitButton()->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "点击[是]回到主界面，[否]继续游戏！");
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->tMove().isActive());
    boxes.answers = {Answer::Yes};
    w->quitButton()->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(anyTimer());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST_F(Window, TheGameOverQuestionsYesRestartsAndNoCloses) {
    qv::ui::ScriptedPrompter boxes;
    startRunning();
    land(12);
    ASSERT_EQ(w->board().fallSlot(), 12);
    boxes.answers = {Answer::Yes};
    w->tMoveTimer();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "游戏结束");
    EXPECT_EQ(boxes.shown[0].text, kGameOver);
    EXPECT_TRUE(w->board().turning());  // a new game opens with its card turn
    EXPECT_FALSE(w->tMove().isActive());
    EXPECT_EQ(w->board().fallSlot(), 0);

    for (int i = 0; i < 100 && w->board().turning(); ++i) w->tTurnTimer();
    land(12);
    boxes.answers = {Answer::No};
    w->tMoveTimer();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(anyTimer());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

// A new game stops the burst timer, whose next tick would close up the new game's rows; a close
// mid-burst leaves no timer either.
TEST_F(Window, ANewGameDuringABurstStopsItAndClosingMidBurstLeavesNoTimer) {
    qv::ui::ScriptedPrompter boxes;
    startRunning();
    pair(0);
    ASSERT_TRUE(w->tBurstL().isActive());
    w->sbNew()->click();
    EXPECT_FALSE(w->tBurstL().isActive());
    EXPECT_FALSE(w->dImage()->isVisible());
    for (int i = 0; i < 100 && w->board().turning(); ++i) w->tTurnTimer();
    pair(0);
    ASSERT_TRUE(w->tBurstL().isActive());
    w->close();
    EXPECT_FALSE(anyTimer());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

// The game-over question and the quit question can both be open (the fall runs on under
// the quit question), and the window can be closed or deleted under either (by the other's answer,
// or by the launcher unloading the module). A box acts only on a window still open.
TEST_F(Window, AGameOverQuestionAnsweredAfterTheWindowClosedRestartsNothing) {
    NestingPrompter boxes;
    startRunning();
    land(12);
    boxes.answers = {Answer::Yes};
    boxes.during[0] = [&] { w->close(); };
    w->tMoveTimer();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(anyTimer());  // no new game in the closed window
    EXPECT_FALSE(w->board().turning());
}

TEST_F(Window, AGameOverQuestionAnsweredAfterTheWindowWentDoesNotTouchIt) {
    NestingPrompter boxes;
    startRunning();
    land(12);
    boxes.answers = {Answer::Yes};
    boxes.during[0] = [&] { delete w.data(); };  // the launcher unloads the module
    w->tMoveTimer();
    EXPECT_TRUE(w.isNull());
}

TEST_F(Window, AQuitQuestionOutlivingTheWindowDoesNotTouchIt) {
    NestingPrompter boxes;
    startRunning();
    land(12);
    // Game over while the quit box is open; its No closes the window, whose deletion the quit
    // box's event loop carries out; then the quit box is answered.
    boxes.answers = {Answer::Yes, Answer::No};
    boxes.during[0] = [&] {
        w->tMoveTimer();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    w->quitButton()->click();
    EXPECT_EQ(boxes.shown.size(), 2u);
    EXPECT_TRUE(w.isNull());
}

}  // namespace
