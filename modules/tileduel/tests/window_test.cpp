// The window against the computer offscreen: the deal to both sides, the player's turn, the
// computer's reply stepped by its timer, the end questions, and a close during the computer's move.
#include "ChildUnit.h"
#include "TileWindowTest.h"
#include "qvtest/names.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using qv::shared::TWordStyle;
using qv::tileduel::TChildFrm;
using qv::ui::Answer;

namespace {

// In alphabetical order the tiles carry cat, hat, tea, cat, ...; every blank is the first letter.
struct Window : qvtest::TileWindowTest<TChildFrm> {
    const char* appName() const override { return "tileduel_tests"; }
    void open() { TileWindowTest::open({"cat", "hat", "tea"}); }
    // Lays tile i where it lies: the left button, then the right one while it is held.
    void layHere(int i) {
        QTest::mousePress(cell(i), Qt::LeftButton, {}, {5, 5});
        QTest::mousePress(cell(i), Qt::RightButton, {}, {5, 5});
        QTest::mouseRelease(cell(i), Qt::RightButton, {}, {5, 5});
        QTest::mouseRelease(cell(i), Qt::LeftButton, {}, {5, 5});
    }
    // The step timer's ticks, as the event loop would deliver them.
    int runMove() {
        int steps = 0;
        while (w && w->tStep()->isActive() && steps < 1000) {
            w->tStep()->stop();
            w->stepTimer();
            ++steps;
        }
        return steps;
    }
};

// A nickname of 50 characters (a login id left as one) stays within the score column, elided with the
// whole name in the tooltip, and the window still fits the smallest desktop.
TEST_F(Window, ALongNameIsElidedAndTheWindowFits) {
    userName = qvtest::longName();
    open();
    qvtest::expectFitsSmallDesktop(*w);
    qvtest::expectElided(w->User(), qvtest::longName());
}

TEST_F(Window, StartDealsFaceUpToThePlayerAndFaceDownToTheComputer) {
    open();
    EXPECT_EQ(w->windowTitle(), "单词多米诺人机对战");
    EXPECT_EQ(w->User()->text(), "小明");
    EXPECT_FALSE(w->iUser()->pixmap().isNull());
    EXPECT_FALSE(w->iUserL()->pixmap().isNull());
    EXPECT_EQ(w->UserL()->text(), "对手：电脑");
    EXPECT_FALSE(w->lRe()->isVisible());
    EXPECT_EQ(w->lScore()->text(), "0");
    EXPECT_FALSE(w->sbPass()->isEnabled());
    EXPECT_FALSE(w->sbSurr()->isEnabled());
    EXPECT_FALSE(w->sbStop()->isEnabled());
    EXPECT_FALSE(w->tMove()->isActive());
    EXPECT_EQ(w->spMove()->value(), 30);
    QCoreApplication::processEvents();
    const QPoint quitAt = w->quitButton()->pos();

    w->sbNew()->click();
    ASSERT_TRUE(prompter.shown.empty()) << prompter.lastText().toStdString();
    EXPECT_EQ(w->lHint()->text(), "剩余牌数：13");
    QCoreApplication::processEvents();
    EXPECT_EQ(w->quitButton()->pos(), quitAt);  // the bar keeps its place when the count appears
    EXPECT_EQ(w->lHi()->text(), "你走");
    EXPECT_EQ(w->lTime()->text(), "30");
    EXPECT_TRUE(w->lRe()->isVisible());
    EXPECT_LT(w->lTime()->geometry().bottom(), w->sbSurr()->y());
    EXPECT_TRUE(w->tMove()->isActive());
    EXPECT_TRUE(w->sbSurr()->isEnabled());
    EXPECT_FALSE(w->sbPass()->isEnabled());
    for (int i = 0; i < 25; ++i) EXPECT_EQ(tile(i)->isVisible(), i < 12) << i;
    EXPECT_TRUE(tile(0)->VisWord());
    EXPECT_FALSE(tile(6)->VisWord());
    EXPECT_EQ(tile(7)->pos(), QPoint(0, 35));
    w->tMoveTimer();
    EXPECT_EQ(w->lTime()->text(), "29");
}

TEST_F(Window, ThePlayersTileAndTheComputersReply) {
    open();
    w->sbNew()->click();
    layHere(0);
    EXPECT_EQ(w->lScore()->text(), "1");
    // The computer's turn: its tile "tea" turned up and crosswise, then gliding on the step timer.
    EXPECT_EQ(w->lHi()->text(), "对手走");
    EXPECT_GT(w->lHi()->y(), w->UserL()->y());
    EXPECT_LT(w->lHi()->y(), w->sbSurr()->y() - 100);
    EXPECT_TRUE(w->tStep()->isActive());
    EXPECT_TRUE(tile(8)->VisWord());
    EXPECT_TRUE(tile(8)->Vert());
    EXPECT_FALSE(w->sbNew()->isEnabled());
    EXPECT_FALSE(w->sbFetch()->isEnabled());
    EXPECT_FALSE(w->quitButton()->isEnabled());
    EXPECT_FALSE(w->sbSurr()->isEnabled());
    EXPECT_GT(runMove(), 1);
    // "tea" lies with its blank on the 't' of "cat" and takes it.
    EXPECT_EQ(tile(8)->pos() + tile(8)->Cells()[0]->pos(), tile(0)->pos() + tile(0)->Cells()[2]->pos());
    EXPECT_EQ(tile(8)->Words(), "tea");
    EXPECT_EQ(tile(8)->Color(), w->placedColor());
    EXPECT_EQ(w->lScoreR()->text(), "1");
    EXPECT_EQ(w->lHi()->text(), "你走");
    EXPECT_TRUE(w->sbNew()->isEnabled());
    EXPECT_TRUE(w->quitButton()->isEnabled());
    EXPECT_TRUE(prompter.shown.empty());
}

// The player holds the table as its turn runs out and drags it on while the computer lays its tile:
// the tile lands on its target's cell where the table has gone.
TEST_F(Window, TheComputersTileLandsOnItsCellWhileTheTableIsDragged) {
    TileWindowTest::open({"aa"});  // every tile " a"
    w->sbNew()->click();
    layHere(0);
    runMove();
    QTest::mousePress(cell(0, 1), Qt::LeftButton, {}, {5, 5});
    for (int i = 0; i < 30 && !w->model().computerMoving(); ++i) w->tMoveTimer();
    ASSERT_TRUE(w->model().computerMoving());
    const QPoint start = tile(0)->pos();
    for (int steps = 0; w->tStep()->isActive() && steps < 1000; ++steps) {
        QTest::mouseMove(cell(0, 1), QPoint(5, 5) + QPoint(6, 4));
        w->tStep()->stop();
        w->stepTimer();
    }
    QTest::mouseRelease(cell(0, 1), Qt::LeftButton, {}, {5, 5});
    EXPECT_NE(tile(0)->pos(), start);  // the table moved during the move
    const qv::tileduel::ComputerMove mv = w->model().lastMove();
    ASSERT_FALSE(w->model().computerMoving());
    EXPECT_EQ(tile(mv.tile)->pos() + tile(mv.tile)->Cells()[size_t(mv.tileCell)]->pos(),
              tile(mv.target)->pos() + tile(mv.target)->Cells()[size_t(mv.targetCell)]->pos());
}

// After a click in "每回合时间 ：", a press on a tile takes the focus back to the game: Del reaches
// it through the window's shortcut instead of going to the box.
TEST_F(Window, APressOnTheTableTakesTheFocusFromTheTurnTimeBox) {
    open();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->sbNew()->click();
    auto inBox = [this] { return w->focusWidget() == w->spMove() || w->spMove()->isAncestorOf(w->focusWidget()); };
    QTest::mouseClick(w->spMove(), Qt::LeftButton, {}, {5, 5});
    ASSERT_TRUE(inBox());
    QTest::keyClick(w->focusWidget(), Qt::Key_Delete);  // an editing key of the box
    EXPECT_TRUE(prompter.shown.empty());
    QTest::mousePress(cell(1), Qt::LeftButton, {}, {5, 5});
    QTest::mouseRelease(cell(1), Qt::LeftButton, {}, {5, 5});
    EXPECT_FALSE(inBox());
    prompter.answers = {Answer::No};
    QTest::keyClick(w->focusWidget() ? w->focusWidget() : w.data(), Qt::Key_Delete);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.lastText(), "是否将该单词的熟悉程度设为最高级？");
}

TEST_F(Window, SurrenderAndRestartAskWithTheScores) {
    open();
    w->sbNew()->click();
    prompter.answers = {Answer::Cancel};
    w->sbSurr()->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "玩家投降...");
    EXPECT_EQ(prompter.shown[0].text, "玩家答对 0，余牌 6\n对手答对 0，余牌 6\n\n是否进行新游戏？");
    EXPECT_EQ(prompter.shown[0].buttons, qv::ui::Buttons::OkCancel);
    // Cancel: the clock stays stopped.
    w->tMoveTimer();
    EXPECT_EQ(w->lTime()->text(), "30");
    layHere(0);
    runMove();
    prompter.answers = {Answer::Ok};
    w->sbNew()->click();
    EXPECT_EQ(prompter.shown.back().title, "重新游戏...");
    EXPECT_EQ(w->lScore()->text(), "0");
    EXPECT_EQ(w->lScoreR()->text(), "0");
    EXPECT_FALSE(w->model().tile(0).placed);
    w->tMoveTimer();
    EXPECT_EQ(w->lTime()->text(), "29");
}

// Closing the window in the middle of the computer's glide ends the move: no step follows and
// nothing touches the tiles the close frees.
TEST_F(Window, ClosingDuringTheComputersMoveEndsIt) {
    open();
    w->sbNew()->click();
    layHere(0);
    w->stepTimer();  // the turn pause is over; the glide has begun
    ASSERT_TRUE(w->tStep()->isActive());
    w->close();
    EXPECT_FALSE(w->tStep()->isActive());
    EXPECT_FALSE(w->tMove()->isActive());
    EXPECT_FALSE(w->model().computerMoving());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(30);
}

TEST_F(Window, QuitQuestionHoldsTheClockAndNoResumesIt) {
    open();
    w->sbNew()->click();
    prompter.answers = {Answer::No};
    w->quitButton()->click();
    EXPECT_TRUE(w->model().clockOn());  // resumed after No
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(w->isVisible());
}

}  // namespace
