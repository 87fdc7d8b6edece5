// The dominoes window offscreen, played with real mouse events routed through the window: deal,
// drag, turn, lay with the chord, the options, the mastery and game-over questions.
#include "ChildUnit.h"
#include "TileWindowTest.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using qv::dominoes::Look;
using qv::dominoes::TChildFrm;
using qv::shared::TWordStyle;
using qv::ui::Answer;

namespace {

struct Window : qvtest::TileWindowTest<TChildFrm> {
    const char* appName() const override { return "dominoes_tests"; }

    // Drags tile i by its first cell so that its top-left lands on `to`, with the left button held.
    void dragTo(int i, QPoint to) {
        const QPoint grab(5, 5);
        QTest::mousePress(cell(i), Qt::LeftButton, {}, grab);
        QTest::mouseMove(cell(i), grab + to - tile(i)->pos());
    }
    // The chord while dragging, then both buttons up.
    void chordAndRelease(int i) {
        QWidget* c = cell(i);
        QTest::mousePress(c, Qt::RightButton, {}, {5, 5});
        QTest::mouseRelease(c, Qt::RightButton, {}, {5, 5});
        QTest::mouseRelease(c, Qt::LeftButton, {}, {5, 5});
    }
    void layAt(int i, QPoint to) {
        dragTo(i, to);
        chordAndRelease(i);
    }
    void turn(int i) {
        QTest::mousePress(cell(i), Qt::RightButton, {}, {5, 5});
        QTest::mouseRelease(cell(i), Qt::RightButton, {}, {5, 5});
    }
    QVariant grade(int wordId) {
        return qv::db::scalar(db.connection(),
                              QStringLiteral("SELECT Grade FROM TUserStatus WHERE UserID = :u AND WordID = :w"),
                              {{"u", user}, {"w", wordId}});
    }
};

TEST_F(Window, NewGameDealsSixTilesUpFromTheTableBottom) {
    open({"cat", "hat", "tea"});
    EXPECT_EQ(w->windowTitle(), "单词多米诺");
    EXPECT_FALSE(w->sbFetch()->isEnabled());
    EXPECT_FALSE(w->sbStop()->isEnabled());
    EXPECT_TRUE(w->lHint()->text().isEmpty());
    EXPECT_FALSE(w->iBack()->pixmap().isNull());
    w->sbNew()->click();
    ASSERT_TRUE(prompter.shown.empty()) << prompter.lastText().toStdString();
    EXPECT_TRUE(w->sbFetch()->isEnabled());
    EXPECT_FALSE(w->sbStop()->isEnabled());
    EXPECT_EQ(w->lHint()->text(), "剩余牌数：19");
    EXPECT_FALSE(w->statText(QStringLiteral("TotNum")).isEmpty());
    const int h = w->pBack()->height();
    for (int i = 0; i < 25; ++i) {
        ASSERT_NE(tile(i), nullptr);
        EXPECT_EQ(tile(i)->objectName(), QStringLiteral("Word%1").arg(i));
        EXPECT_EQ(tile(i)->isVisible(), i < 6) << i;
        EXPECT_EQ(tile(i)->Grade_Size(), 30);
        EXPECT_EQ(tile(i)->font(), w->edFont()->font());
        for (QWidget* c : tile(i)->Cells()) EXPECT_EQ(c->font(), w->edFont()->font()) << i;
        EXPECT_EQ(tile(i)->toolTip(), "词义");
        EXPECT_EQ(tile(i)->Words().count(u' '), 1);
    }
    EXPECT_EQ(tile(2)->geometry().topLeft(), QPoint(300, h - 35 * 3));
    EXPECT_EQ(tile(0)->Status(), 1);
    EXPECT_TRUE(tile(0)->VisWord());
    w->sbFetch()->click();
    EXPECT_TRUE(tile(6)->isVisible());
    EXPECT_EQ(tile(6)->pos(), QPoint(300, h - 30));
    EXPECT_EQ(w->lHint()->text(), "剩余牌数：18");
}

TEST_F(Window, DragTurnAndChordLayTilesAndRecordTheFilledWord) {
    open({"cat", "hat", "tea"});
    w->sbNew()->click();
    // Left press: spoken and shown in the pressed colour while held; the tile follows the pointer.
    dragTo(0, {400, 200});
    EXPECT_EQ(tile(0)->Color(), w->pressedColor());
    ASSERT_FALSE(engines.calls.empty());
    EXPECT_EQ(engines.calls.back().op, "SpeakText");
    EXPECT_EQ(tile(0)->pos(), QPoint(400, 200));
    chordAndRelease(0);
    EXPECT_EQ(tile(0)->Color(), w->placedColor());
    EXPECT_TRUE(w->model().tile(0).placed);

    // A right press turns a tile of the hand about its centre.
    const QRect before = tile(2)->geometry();
    turn(2);
    EXPECT_TRUE(tile(2)->Vert());
    EXPECT_EQ(tile(2)->geometry().center(), before.center());
    // Tile 2 "tea" lies with its blank 't' on tile 0's 't' (cell 2), 4 pixels off: it snaps.
    const QPoint target = tile(0)->pos() + tile(0)->Cells()[2]->pos() - tile(2)->Cells()[0]->pos();
    ASSERT_EQ(tile(2)->Words(), " ea");
    layAt(2, target + QPoint(4, -4));
    EXPECT_EQ(tile(2)->pos(), target);
    EXPECT_EQ(tile(2)->Words(), "tea");
    EXPECT_EQ(tile(2)->Id(), 0);
    EXPECT_EQ(tile(2)->Color(), w->placedColor());
    EXPECT_EQ(grade(tile(2)->WordId()).toInt(), 1);
    EXPECT_EQ(w->statText(QStringLiteral("CurrNum")), "1");

    // A press on a placed tile pans every placed tile.
    const QPoint p0 = tile(0)->pos(), p2 = tile(2)->pos(), hand = tile(1)->pos();
    QTest::mousePress(cell(0, 1), Qt::LeftButton, {}, {3, 3});
    QTest::mouseMove(cell(0, 1), QPoint(3, 3) + QPoint(-20, 15));
    QTest::mouseRelease(cell(0, 1), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(tile(0)->pos(), p0 + QPoint(-20, 15));
    EXPECT_EQ(tile(2)->pos(), p2 + QPoint(-20, 15));
    EXPECT_EQ(tile(1)->pos(), hand);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(Window, OptionsRecolourResizeAndRefontTheTiles) {
    open({"cat", "hat", "tea"});
    w->sbNew()->click();
    layAt(0, {400, 200});
    turn(2);
    layAt(2, tile(0)->pos() + tile(0)->Cells()[2]->pos() - tile(2)->Cells()[0]->pos());
    ASSERT_TRUE(w->model().tile(2).placed);

    w->chooseColor = [](const QColor&) { return std::optional(QColor(0, 128, 0)); };
    w->btSel()->click();
    EXPECT_EQ(w->placedColor(), QColor(0, 128, 0));
    EXPECT_EQ(tile(0)->Color(), QColor(0, 128, 0));
    EXPECT_EQ(tile(1)->Color(), w->tableColor());
    EXPECT_EQ(w->edSel()->palette().color(QPalette::Base), QColor(0, 128, 0));
    w->chooseColor = [](const QColor&) { return std::nullopt; };
    w->btSel()->click();
    EXPECT_EQ(w->placedColor(), QColor(0, 128, 0));

    w->seSize()->setValue(45);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(tile(i)->Grade_Size(), 45);
    const QPoint cross0 = tile(0)->pos() + tile(0)->Cells()[2]->pos();
    const QPoint cross2 = tile(2)->pos() + tile(2)->Cells()[0]->pos();
    EXPECT_EQ(cross0, cross2);
    EXPECT_EQ(tile(0)->x(), (w->pBack()->width() - tile(0)->width()) / 2);

    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(24);
    w->chooseFont = [f](const QFont&) { return std::optional(f); };
    w->btFont()->click();
    EXPECT_EQ(w->edFont()->font().pixelSize(), 24);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(tile(i)->font().pixelSize(), 24);
        for (QWidget* c : tile(i)->Cells()) EXPECT_EQ(c->font().pixelSize(), 24) << i;
    }
}

TEST_F(Window, DelAsksTheMasteredQuestionForTheLastPressedTile) {
    open({"cat", "hat", "tea"});
    QAction* del = w->findChild<QAction*>(QStringLiteral("actAlready"));
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->shortcut(), QKeySequence(Qt::Key_Delete));
    del->trigger();  // nothing pressed yet
    EXPECT_TRUE(prompter.shown.empty());
    w->sbNew()->click();
    turn(1);
    const int id = tile(1)->WordId();
    prompter.answers = {Answer::No};
    del->trigger();
    EXPECT_EQ(prompter.lastText(), "是否将该单词的熟悉程度设为最高级？");
    EXPECT_EQ(prompter.shown.back().title, "提示...");
    EXPECT_FALSE(grade(id).isValid());
    prompter.answers = {Answer::Yes};
    del->trigger();
    EXPECT_EQ(grade(id).toInt(), 20);
}

// After a click in "边框：", a press on a tile takes the focus back to the game: Del reaches it
// through the window's shortcut instead of going to the box.
TEST_F(Window, APressOnTheTableTakesTheFocusFromTheSizeBox) {
    open({"cat", "hat", "tea"});
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->sbNew()->click();
    turn(1);
    auto inBox = [this] { return w->focusWidget() == w->seSize() || w->seSize()->isAncestorOf(w->focusWidget()); };
    QTest::mouseClick(w->seSize(), Qt::LeftButton, {}, {5, 5});
    ASSERT_TRUE(inBox());
    QTest::keyClick(w->focusWidget(), Qt::Key_Delete);  // an editing key of the box
    EXPECT_TRUE(prompter.shown.empty());
    turn(2);
    EXPECT_FALSE(inBox());
    prompter.answers = {Answer::No};
    QTest::keyClick(w->focusWidget() ? w->focusWidget() : w.data(), Qt::Key_Delete);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.lastText(), "是否将该单词的熟悉程度设为最高级？");
}

TEST_F(Window, TheLastLayingAsksToPlayOnAndNoClosesTheWindow) {
    open({"aa"});  // every tile " a" with its blank 'a'
    w->sbNew()->click();
    for (int i = 6; i < 25; ++i) w->sbFetch()->click();
    EXPECT_TRUE(prompter.shown.empty());
    w->sbFetch()->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "提示..");
    EXPECT_EQ(prompter.shown[0].text, "牌已摸完！");

    // A chain of rows, each new tile's 'a' on the open blank of the one before.
    layAt(0, {900, 100});
    for (int i = 1; i < 25; ++i) {
        if (i == 24) prompter.answers = {Answer::Yes};
        layAt(i, tile(i - 1)->pos() - QPoint(32, 0));
        if (i < 24) {
            ASSERT_TRUE(w->model().tile(i).placed) << i;  // the 24th starts a new deal
        }
    }
    EXPECT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.lastText(), "是否继续新游戏？");
    EXPECT_EQ(prompter.shown.back().title, "游戏结束");
    EXPECT_EQ(grade(tile(0)->WordId()).toInt(), 20);  // 24 right answers for the one word, capped
    // Yes: a new deal.
    EXPECT_EQ(w->model().dealCount(), 6);
    EXPECT_EQ(w->model().handCount(), 6);
    EXPECT_FALSE(tile(6)->isVisible());

    for (int i = 6; i < 25; ++i) w->sbFetch()->click();
    layAt(0, {900, 300});
    for (int i = 1; i < 25; ++i) {
        if (i == 24) prompter.answers = {Answer::No};
        layAt(i, tile(i - 1)->pos() - QPoint(32, 0));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

}  // namespace
