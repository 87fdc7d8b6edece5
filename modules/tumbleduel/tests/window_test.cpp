// The duel window offscreen: the second-player sign-in, the mouse board by clicks, the keyboard
// board by synthesised key events (keypad included), each user's grades.
#include "ChildUnit.h"
#include "mediapak/mediapak.h"
#include "qvtest/duel_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace qv::tumbleduel;
using qv::fallboard::CellHeight;
using qv::fallboard::VisibleRows;

namespace {

struct Window : qvtest::DuelWindowTest<TChildFrm> {
    void SetUp() override {
        addPlayers("tumbleduel_tests");
        db.begin();
        lastWord = db.addWords(40, QStringLiteral("w"), 4, 1) + 39;
        db.commit();
        // Player two knows one word already, so the two players' statistics differ.
        db.addStatus({two, lastWord, 3, 3, 0, QStringLiteral("2024-01-01 00:00:00")});
    }
    int lastWord = 0;
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget* to = w->focusWidget() ? w->focusWidget() : w.get();
        QKeyEvent e(QEvent::KeyPress, k, m);
        QCoreApplication::sendEvent(to, &e);
    }
    void clickAt(QWidget* panel, QPoint at) {
        QMouseEvent e(QEvent::MouseButtonRelease, at, panel->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &e);
    }
    int meaningRowOf(const FallBoard& b, int id) {
        for (int r = 0; r < VisibleRows; ++r)
            if (b.meaningLabel(r).wordId == id) return r;
        return -1;
    }
};

TEST_F(Window, ACancelledSignInOpensNoWindow) { EXPECT_FALSE(cancelOpen()); }

// Nicknames of 50 characters (login ids left as nicknames) stay within the centre column, elided with
// the whole name in the tooltip, and the window still fits the smallest desktop.
TEST_F(Window, LongNamesAreElidedAndTheWindowFits) { expectLongNamesFit(); }

// A long meaning is drawn inside its picture's rounded frame: the frame's band shows the picture alone.
TEST_F(Window, LongMeaningsStayInsideTheCellFrame) {
    qv::db::exec(db.connection(), QStringLiteral("UPDATE TWord SET 词意 = :m"),
                 {{"m", QStringLiteral("n. 国家，民族，国民的总称；v. 以……为基础；adj. 全国的")}});
    ASSERT_TRUE(open());
    w->sbNew()->click();
    ASSERT_TRUE(w->game().started()) << prompter.lastText().toStdString();
    for (BoardPanel* panel : {w->pLeft(), w->pRight()}) {
        const FallBoard& b = w->game().board(panel == w->pLeft() ? Mouse : Keyboard);
        const QImage img = panel->grab().toImage();
        const int left = panel->geometry().meaningLeft();
        for (int r = 0; r < VisibleRows; ++r) {
            if (!b.meaningShown(r)) continue;
            SCOPED_TRACE(r);
            const QImage pic =
                qv::media::jpegPicture(QString::fromLatin1(qv::fallboard::pictureName(b.meaningPicture(r))))
                    .toImage()
                    .convertToFormat(img.format());
            const int top = qv::fallboard::meaningTop(r);
            int differ = 0;
            for (int y = 0; y < CellHeight; ++y)
                for (int x = 0; x < qv::fallboard::CellWidth; ++x) {
                    const bool band = x < qv::fallboard::CellTextInsetX ||
                                      x >= qv::fallboard::CellWidth - qv::fallboard::CellTextInsetX;
                    if (band && img.pixel(left + x, top + y) != pic.pixel(x, y)) ++differ;
                }
            EXPECT_EQ(differ, 0);
        }
    }
}

TEST_F(Window, TheKeyboardPlaysByVirtualKeysAndTheMouseByClicks) {
    ASSERT_TRUE(open());
    EXPECT_EQ(w->UserR()->text(), "小红");
    key(Qt::Key_A);  // before the first start keys do nothing
    w->sbNew()->click();
    ASSERT_TRUE(w->game().started()) << prompter.lastText().toStdString();
    EXPECT_TRUE(w->tMove().isActive());
    for (int i = 0; i < 1000 && w->game().board(Keyboard).fallSlot() < 2; ++i) w->tMoveTimer();
    const FallBoard& kb = w->game().board(Keyboard);
    ASSERT_EQ(kb.fallSlot(), 2);

    // Word cursor: A (and keypad 1) up, Z (and F11) down, wrapping over the falling word's slot.
    key(Qt::Key_A);
    EXPECT_EQ(kb.selWord(), 1);
    key(Qt::Key_1, Qt::KeypadModifier);
    EXPECT_EQ(kb.selWord(), 2);
    key(Qt::Key_1);  // the 1 above the letters is no game key
    EXPECT_EQ(kb.selWord(), 2);
    key(Qt::Key_A);
    EXPECT_EQ(kb.selWord(), 0);
    key(Qt::Key_F11);
    EXPECT_EQ(kb.selWord(), 2);
    key(Qt::Key_Z);
    EXPECT_EQ(kb.selWord(), 1);
    // A held key repeats its key-down, and every repeat moves the cursor.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(w->focusWidget() ? w->focusWidget() : w.get(), &repeat);
    EXPECT_EQ(kb.selWord(), 2);
    // Meaning cursor: Up and keypad 8 up, Down and keypad 2 down, from row 5.
    key(Qt::Key_8, Qt::KeypadModifier);
    EXPECT_EQ(kb.selMeaning(), 6);
    key(Qt::Key_Down);
    key(Qt::Key_2, Qt::KeypadModifier);
    EXPECT_EQ(kb.selMeaning(), 4);
    const int word = kb.slot(2).wordId;
    const int row = meaningRowOf(kb, word);
    for (int i = 0; i < VisibleRows && kb.selMeaning() != row; ++i) key(Qt::Key_Up);
    key(Qt::Key_Return);
    EXPECT_TRUE(kb.bursting());
    EXPECT_TRUE(w->tBurst(Keyboard).isActive());
    EXPECT_EQ(grade(two, word), 1);  // the keyboard player is player two
    // Keys in an option control belong to the board too.
    w->spMove()->setFocus();
    const int interval = w->spMove()->value();
    key(Qt::Key_Up);
    EXPECT_EQ(w->spMove()->value(), interval);
    for (int i = 0; i < 10 && kb.bursting(); ++i) w->tBurstTimer(Keyboard);
    EXPECT_FALSE(w->tBurst(Keyboard).isActive());

    // The mouse board: click the falling word, then its meaning.
    const FallBoard& mb = w->game().board(Mouse);
    const BoardGeometry& g = w->pLeft()->geometry();
    const int slot = mb.fallSlot();
    const int mword = mb.slot(slot).wordId;
    clickAt(w->pLeft(), QPoint(g.wordLeft() + 5, mb.slot(slot).top + 5));
    EXPECT_EQ(mb.selWord(), slot);
    clickAt(w->pLeft(), QPoint(g.meaningLeft() + 5, qv::fallboard::meaningTop(meaningRowOf(mb, mword)) + 5));
    EXPECT_TRUE(mb.bursting());
    EXPECT_EQ(grade(one, mword), 1);
    // The keyboard board takes no clicks.
    const int before = kb.selWord();
    clickAt(w->pRight(), QPoint(w->pRight()->geometry().wordLeft() + 5, kb.slot(0).top + 5));
    EXPECT_EQ(kb.selWord(), before);
    // Each player's own statistics over the 40 words of book 4, class 1: the mouse player (one)
    // has one word at grade 1, the keyboard player (two) that word and its earlier one at grade 3.
    ASSERT_NE(word, lastWord);
    EXPECT_EQ(w->statText(QStringLiteral("TotNum")), "40");
    EXPECT_EQ(w->statText(QStringLiteral("TotGrade")), "800");
    EXPECT_EQ(w->statText(QStringLiteral("CurrNum"), 0), "1");
    EXPECT_EQ(w->statText(QStringLiteral("CurrGrade"), 0), "1");
    EXPECT_EQ(w->statText(QStringLiteral("Cell"), 0), "0.125%");
    EXPECT_EQ(w->statText(QStringLiteral("CurrNum"), 1), "2");
    EXPECT_EQ(w->statText(QStringLiteral("CurrGrade"), 1), "4");
    EXPECT_EQ(w->statText(QStringLiteral("Cell"), 1), "0.500%");
}

TEST_F(Window, WithInputModeOneTheKeyboardBoardGradesPlayerOne) {
    ASSERT_TRUE(open(1));
    EXPECT_EQ(w->keyboardUser(), one);
    EXPECT_EQ(w->mouseUser(), two);
    EXPECT_EQ(w->UserL()->text(), "小明");
    w->sbNew()->click();
    const FallBoard& kb = w->game().board(Keyboard);
    const int word = kb.slot(0).wordId;
    const int row = meaningRowOf(kb, word);
    for (int i = 0; i < VisibleRows && kb.selMeaning() != row; ++i) key(Qt::Key_Up);
    key(Qt::Key_Return);
    EXPECT_EQ(grade(one, word), 1);
}

// Both stacks full: the game-over question; "是" replays the list.
TEST_F(Window, TheGameEndsWhenBothBoardsAreFull) {
    ASSERT_TRUE(open());
    w->sbNew()->click();
    for (int i = 0; i < 20000 && prompter.shown.empty(); ++i) w->tMoveTimer();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "游戏结束");
    EXPECT_EQ(prompter.lastText(), "是否继续新游戏？");
    EXPECT_FALSE(w->game().over());
    EXPECT_EQ(w->game().board(Mouse).fallSlot(), 0);
    EXPECT_TRUE(w->tMove().isActive());
}

// The list is selected at the window's first game: classes chosen later reach the statistics of the
// next game, not its words. Here both boards replay the nouns after the verbs took their place in the
// class list.
TEST_F(Window, ALaterGameReplaysTheListWhileTheStatisticsFollowTheTicks) {
    const int firstVerb = db.addWords(20, QStringLiteral("v"), 4, 0);
    ASSERT_TRUE(open());
    w->sbNew()->click();
    ASSERT_TRUE(w->game().started()) << prompter.lastText().toStdString();
    EXPECT_EQ(w->statText(QStringLiteral("TotNum")), "40");
    w->clbClass()->item(0)->setCheckState(Qt::Checked);
    w->clbClass()->item(1)->setCheckState(Qt::Unchecked);
    w->sbNew()->click();
    ASSERT_TRUE(w->game().started());
    for (Side s : {Mouse, Keyboard})
        for (int r = 0; r < VisibleRows; ++r) {
            const int id = w->game().board(s).meaningLabel(r).wordId;
            EXPECT_TRUE(id > 0 && id < firstVerb) << "board " << s << " row " << r << ": " << id;
        }
    EXPECT_EQ(w->statText(QStringLiteral("TotNum")), "20");
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(Window, PauseStopsBothBoardsAndTheKeys) {
    ASSERT_TRUE(open());
    EXPECT_FALSE(w->sbStop()->isEnabled());
    w->sbNew()->click();
    w->sbStop()->click();
    EXPECT_FALSE(w->tMove().isActive());
    EXPECT_FALSE(w->pBack()->isEnabled());
    key(Qt::Key_A);
    EXPECT_EQ(w->game().board(Keyboard).selWord(), 0);
    w->sbStop()->click();
    EXPECT_TRUE(w->tMove().isActive());
}

}  // namespace
