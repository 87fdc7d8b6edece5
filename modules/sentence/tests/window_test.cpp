// The sentence window offscreen: the lesson tree, the buttons, speech through the fake engine, and
// sentences rebuilt with the mouse.
#include "ChildUnit.h"
#include "qvtest/app.h"
#include "qvtest/fakes.h"
#include "tsPublic.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

using qv::sentence::Board;
using qv::sentence::TChildFrm;

namespace {

// Filled with a two-digit lesson to form a book-two lesson key.
const char* const kBook2 = "新概念第二册第%1课";

struct Window : ::testing::Test, qvtest::WindowFakes {
    Window() : WindowFakes(7) {}
    TChildFrm* w = nullptr;

    void SetUp() override {
        qvtest::app("sentence_tests");
        // Lessons 1, 9 and 10 each get the same first two sentences; the third sentence's meaning
        // names its lesson, so tests can tell which lesson is showing.
        for (int lesson : {1, 9, 10}) {
            const QString key = QString::fromUtf8(kBook2).arg(lesson, 2, 10, QChar(u'0'));
            db.addSentence({key, QStringLiteral("I am a boy."), QStringLiteral("我是个男孩。")});
            db.addSentence({key, QStringLiteral("I think I can."), QStringLiteral("我想我能。")});
            db.addSentence(
                {key, QStringLiteral("Yes, lesson %1 is here.").arg(lesson), QStringLiteral("第%1课").arg(lesson)});
        }
        // The window is given its settings, shown, then reset for entry, the same order the
        // speech-less test below uses.
        w = new TChildFrm;
        qv::shared::Systems s;
        s.UserID = 1;
        s.DefBook = QStringLiteral("4");
        s.DefClass = QStringLiteral("5");
        s.Connection = &db.connection();
        s.Speak = true;
        w->ApplySystems(s);
        w->show();
        w->ResetOnEntry();
    }
    void TearDown() override { delete w; }

    const Board& board() const { return w->model().board(); }
    static void mouse(QWidget* to, QEvent::Type type, Qt::MouseButton button) {
        // The button state holds the button only on press and none on release, as Qt reports real
        // clicks; sendEvent delivers the event at once, so effects are visible on return.
        QMouseEvent e(type, QPointF(5, 5), to->mapToGlobal(QPointF(5, 5)), button,
                      type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons(Qt::NoButton),
                      Qt::NoModifier);
        QCoreApplication::sendEvent(to, &e);
    }
    // A press then a release; the tests check this pair acts only once.
    static void click(QWidget* to, Qt::MouseButton button = Qt::LeftButton) {
        mouse(to, QEvent::MouseButtonPress, button);
        mouse(to, QEvent::MouseButtonRelease, button);
    }
    // A tile still on the board whose piece belongs in `slot`.
    int tileFor(int slot) const {
        // Matches by tag, so for a repeated word any tile holding it counts.
        for (int t = 0; t <= board().lastIndex(); ++t)
            if (board().tile(t).shown && !board().tile(t).caption.isEmpty() &&
                board().tile(t).tag == board().slot(slot).tag)
                return t;
        return -1;
    }
    int speakCount() const {
        int n = 0;
        // Only SpeakText calls recorded by the fake engine are counted, not StopSpeaking.
        for (const auto& c : engines.calls) n += c.op == QLatin1String("SpeakText");
        return n;
    }
    int waitsOf(int ms) const {
        int n = 0;
        // In these tests a 200 ms wait follows a piece flying back from a wrong slot, and a 500 ms
        // wait a completed sentence.
        for (const auto& wt : pacer.waits) n += wt.ms == ms;
        return n;
    }
    // Walks the tree one level per text, starting from the top-level items; null as soon as a step
    // has no matching child.
    QTreeWidgetItem* node(const QStringList& path) const {
        QTreeWidgetItem* item = nullptr;
        for (const QString& text : path) {
            QTreeWidgetItem* found = nullptr;
            const int n = item ? item->childCount() : w->trvBook()->topLevelItemCount();
            for (int i = 0; i < n && !found; ++i) {
                QTreeWidgetItem* c = item ? item->child(i) : w->trvBook()->topLevelItem(i);
                if (c->text(0) == text) found = c;
            }
            if (!found) return nullptr;
            item = found;
        }
        return item;
    }
};

TEST_F(Window, StartsIdleWithTheDefaultLessonAndTheLessonTree) {
    EXPECT_EQ(w->windowTitle(), "对句子");
    EXPECT_EQ(w->sbNew()->text(), "开始");
    EXPECT_TRUE(w->sbNew()->isEnabled());
    EXPECT_FALSE(w->btnRecite()->isEnabled());
    EXPECT_FALSE(w->sbStop()->isVisible());
    EXPECT_EQ(w->quitButton()->objectName(), "spQuit");
    for (int i = 0; i < qv::sentence::kBoardSize; ++i) {
        EXPECT_FALSE(w->slotPanel(i)->isVisible());
        EXPECT_FALSE(w->tilePanel(i)->isVisible());
    }
    ASSERT_NE(node({"新概念", "第二册", "第96课"}), nullptr);
    ASSERT_NE(node({"新概念", "第三册", "第60课"}), nullptr);
    ASSERT_NE(node({"新概念", "第四册", "第48课"}), nullptr);
    // The lesson node stores its id in UserRole, e.g. 1114048 for book four, lesson 48.
    EXPECT_EQ(node({"新概念", "第四册", "第48课"})->data(0, Qt::UserRole).toInt(), 1114048);
    // The radio list holds the keys but is not seen.
    EXPECT_EQ(w->radio(0)->text(), QString::fromUtf8(kBook2).arg(QStringLiteral("01")));
    EXPECT_FALSE(w->radio(3)->isVisibleTo(w));

    w->sbNew()->click();
    EXPECT_TRUE(prompter.shown.empty());
    // An empty prompter list means start raised no box.
    EXPECT_EQ(w->Memo1()->text(), "您当前学习的是新概念第二册第01课!本课共有3句,当前是第1句!");
    EXPECT_EQ(w->memMeaning()->toPlainText(), "我是个男孩。");
    EXPECT_TRUE(w->btnRecite()->isEnabled());
    // "I am a boy.": four tiles, "boy" on the last one, "a" reading "A".
    QStringList shown;
    for (int t = 0; t < 4; ++t) {
        EXPECT_TRUE(w->tilePanel(t)->isVisible());
        EXPECT_TRUE(w->slotPanel(t)->isVisible());
        EXPECT_FALSE(w->slotPicture(t)->isVisible());
        // Word returns the text the tile shows, which is why "a" reads "A" here.
        shown << w->tilePicture(t)->Word();
    }
    EXPECT_EQ(shown.last(), "boy");
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"A", "I", "am", "boy"}));
    EXPECT_FALSE(w->tilePanel(4)->isVisible());
}

TEST_F(Window, TreeBookNodesDisableStartAndALessonNodeEnablesIt) {
    w->trvBookClick(node({"新概念", "第二册"}));
    EXPECT_FALSE(w->sbNew()->isEnabled());
    EXPECT_FALSE(w->btnRecite()->isEnabled());
    w->trvBookClick(node({"新概念", "第二册", "第10课"}));
    EXPECT_TRUE(w->sbNew()->isEnabled());
    EXPECT_EQ(w->model().lessonKey(), "新概念第二册第10课");
    w->sbNew()->click();
    EXPECT_EQ(w->Memo1()->text(), "您当前学习的是新概念第二册第10课!本课共有3句,当前是第1句!");
    // An empty lesson.
    w->trvBookClick(node({"新概念", "第三册", "第05课"}));
    w->sbNew()->click();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, "系统提示");
    EXPECT_EQ(prompter.shown[0].text, "系统内没有数据可供使用!");
    EXPECT_EQ(prompter.shown[0].icon, qv::ui::Icon::Information);
}

TEST_F(Window, ReciteSpeaksTheWholeSentenceAndPickingSpeaksTheWord) {
    w->sbNew()->click();
    engines.calls.clear();
    w->btnRecite()->click();
    ASSERT_EQ(engines.calls.size(), 2u);
    EXPECT_EQ(engines.calls[0].op, "StopSpeaking");
    // Recite first stops any speech, then speaks the sentence text.
    EXPECT_EQ(engines.calls[1], (qv::speech::FakeEngines::Call{"SpeakText", "I am a boy ", {}, 129}));
    click(w->tilePicture(3));
    EXPECT_EQ(engines.calls.back(), (qv::speech::FakeEngines::Call{"SpeakText", "boy", {}, 129}));
}

TEST_F(Window, SentenceAndLessonButtons) {
    w->sbNew()->click();
    // suiButton(1) and (2) step to the previous and next sentence, (3) and (4) to the previous and
    // next lesson.
    w->suiButton(1)->click();
    EXPECT_EQ(prompter.lastText(), "当前已经是第一句了!");
    w->suiButton(2)->click();
    w->suiButton(2)->click();
    EXPECT_EQ(w->memMeaning()->toPlainText(), "第1课");
    w->suiButton(2)->click();
    EXPECT_EQ(prompter.lastText(), "当前已经是最后一句了!");
    w->suiButton(1)->click();
    EXPECT_EQ(w->memMeaning()->toPlainText(), "我想我能。");

    w->trvBookClick(node({"新概念", "第二册", "第09课"}));
    w->sbNew()->click();
    w->suiButton(4)->click();
    EXPECT_EQ(w->model().lessonKey(), "新概念第二册第10课");
    EXPECT_EQ(w->Memo1()->text(), "您当前学习的是第10课!本课共有3句,当前是第1句!");
    w->suiButton(3)->click();
    EXPECT_EQ(w->model().lessonKey(), "新概念第二册第09课");
    w->suiButton(4)->click();
    // Lesson 10 is the last stored one: the second press shows the box, yet the key moves on, so
    // the press that follows lands back on lesson 10.
    w->suiButton(4)->click();
    EXPECT_EQ(prompter.lastText(), "当前已经是最后一课了!");
    w->suiButton(3)->click();
    EXPECT_EQ(w->model().lessonKey(), "新概念第二册第10课");
    EXPECT_EQ(w->memMeaning()->toPlainText(), "我是个男孩。");
}

TEST_F(Window, AWholeSentenceRebuiltWithTheMouseLoadsTheNext) {
    w->sbNew()->click();
    // A wrong slot first: the word flies back after 200 ms and stays picked.
    const int boy = 3;
    click(w->tilePicture(boy));
    ASSERT_TRUE(w->pnlMove()->isVisible());
    EXPECT_EQ(w->movePicture()->Word(), "boy");
    click(w->slotPanel(0));
    EXPECT_EQ(board().wrongCount(), 1);
    EXPECT_EQ(w->wrongCountLabel()->text(), "1");
    EXPECT_EQ(waitsOf(200), 1);
    EXPECT_TRUE(w->tilePanel(boy)->isVisible());
    EXPECT_TRUE(w->pnlMove()->isVisible());
    // Once flown back, the moving panel sits over the tile it came from.
    EXPECT_EQ(w->pnlMove()->pos(), w->tilePanel(boy)->pos());
    // Then every word into its slot, "I" read as "I" and "a" as "a".
    const QStringList placed = {"I", "am", "a", "boy"};
    for (int slot = 0; slot < 4; ++slot) {
        const int t = tileFor(slot);
        ASSERT_GE(t, 0);
        click(w->tilePicture(t));
        click(w->slotPicture(slot));  // the picture of an empty slot is hidden, but a click reaches it
        // The last drop completes the sentence and the next one is dealt at once, so only the
        // first three slots are checked here.
        if (slot < 3) {
            EXPECT_TRUE(w->slotPicture(slot)->isVisible());
            EXPECT_EQ(w->slotPicture(slot)->Word(), placed[slot]);
            EXPECT_FALSE(w->tilePanel(t)->isVisible());
        }
    }
    EXPECT_EQ(board().rightCount(), 4);
    EXPECT_EQ(w->rightCountLabel()->text(), "4");
    EXPECT_EQ(waitsOf(500), 1);
    // The next sentence is dealt: "I think I can.", where either "I" fits slot 0 and slot 2.
    EXPECT_EQ(w->memMeaning()->toPlainText(), "我想我能。");
    EXPECT_EQ(w->Memo1()->text(), "您当前学习的是新概念第二册第01课!本课共有3句,当前是第2句!");
    std::vector<int> iTiles;
    for (int t = 0; t < 4; ++t)
        if (w->tilePicture(t)->Word() == "I") iTiles.push_back(t);
    ASSERT_EQ(iTiles.size(), 2u);
    // The tiles go into the slots in reverse order, the second "I" into slot 2 and the first into
    // slot 0, and both fit; rightCount reaches 6 because it carries four from the first sentence.
    click(w->tilePicture(iTiles[1]));
    click(w->slotPanel(2));
    click(w->tilePicture(iTiles[0]));
    click(w->slotPanel(0));
    EXPECT_EQ(board().rightCount(), 6);
    EXPECT_EQ(board().wrongCount(), 1);
}

// A press acts once; the click that follows it does not act again.
TEST_F(Window, OnePressIsOneAction) {
    w->sbNew()->click();
    const int before = speakCount();
    click(w->tilePicture(0));
    // A left click on a tile picks it and speaks it once.
    EXPECT_EQ(speakCount(), before + 1);
    // The right button drops into the first empty slot, once.
    click(w->tilePicture(3), Qt::RightButton);
    // A right click picks "boy" and drops it straight into the first empty slot; exactly one right
    // or wrong is counted.
    EXPECT_EQ(board().rightCount() + board().wrongCount(), 1);
    EXPECT_EQ(speakCount(), before + 2);
    // Clicking the moving tile over a picked tile picks that tile again, once.
    click(w->tilePicture(1));
    click(w->movePicture());
    // Picking tile 1 speaks once and clicking the moving picture picks again and speaks once more,
    // without dropping.
    EXPECT_EQ(speakCount(), before + 4);
    EXPECT_EQ(board().rightCount() + board().wrongCount(), 1);
}

TEST_F(Window, ARightPressFillsTheFirstEmptySlot) {
    w->sbNew()->click();
    // Slot 0 wants "I", so the right press places it there.
    const int first = tileFor(0);
    click(w->tilePicture(first), Qt::RightButton);
    EXPECT_EQ(board().rightCount(), 1);
    EXPECT_EQ(w->slotPicture(0)->Word(), "I");
    click(w->tilePicture(3), Qt::RightButton);  // "boy" into slot 1: wrong, it flies back
    EXPECT_EQ(board().wrongCount(), 1);
    EXPECT_TRUE(w->tilePanel(3)->isVisible());
}

// Blank pieces are left out, so such a sentence can be completed; a sentence of more than
// 36 words is dealt as its first 36.
TEST_F(Window, BlankPiecesAndLongSentencesStillComplete) {
    QStringList words;
    for (int i = 0; i < 40; ++i) words << QStringLiteral("w%1").arg(i);
    const QString key = QStringLiteral("新概念第四册第01课");
    db.addSentence({key, QStringLiteral("Well ,  then ok."), QStringLiteral("好吧")});
    db.addSentence({key, words.join(u' ') + u'.', QStringLiteral("长句")});
    w->trvBookClick(node({"新概念", "第四册", "第01课"}));
    w->sbNew()->click();
    // "Well ,  then ok." cuts to "Well ", "then " and "ok": the lone comma and the double blank
    // yield no piece.
    ASSERT_EQ(board().lastIndex(), 2);
    for (int slot = 0; slot < 3; ++slot) {
        click(w->tilePicture(tileFor(slot)));
        click(w->slotPanel(slot));
    }
    EXPECT_EQ(w->memMeaning()->toPlainText(), "长句");
    ASSERT_EQ(board().lastIndex(), 35);
    for (int i = 0; i < 36; ++i) EXPECT_TRUE(w->tilePanel(i)->isVisible());
    for (int slot = 0; slot < 36; ++slot) {
        // Right presses fill the first empty slot in order, so taking each slot's own tile never
        // misses.
        click(w->tilePicture(tileFor(slot)), Qt::RightButton);
        ASSERT_EQ(board().wrongCount(), 0) << slot;
    }
    EXPECT_EQ(w->memMeaning()->toPlainText(), "好吧");  // complete: the lesson starts again
}

// Kept on purpose: a repeated start zeroes the words left, the board keeps its sentence, and after
// the next fitting word nothing new is dealt.
TEST_F(Window, ARepeatedStartKeepsTheBoard) {
    w->sbNew()->click();
    click(w->tilePicture(tileFor(0)));
    click(w->slotPanel(0));
    w->ResetOnEntry();
    // The reset zeroes words left and the right-count label, but the first placed word stays in
    // its slot.
    EXPECT_EQ(board().wordsLeft(), 0);
    EXPECT_EQ(w->rightCountLabel()->text(), "0");
    EXPECT_TRUE(w->slotPicture(0)->isVisible());
    click(w->tilePicture(tileFor(1)));
    click(w->slotPanel(1));
    // The next fit still counts as a completion wait, yet nothing new is dealt: the meaning and
    // the third tile are unchanged.
    EXPECT_EQ(waitsOf(500), 1);
    EXPECT_EQ(w->memMeaning()->toPlainText(), "我是个男孩。");
    EXPECT_TRUE(w->slotPicture(1)->isVisible());
    EXPECT_TRUE(w->tilePanel(tileFor(2))->isVisible());
}

TEST_F(Window, TheSplitLineCrossesTheWholePlayArea) {
    auto* split = w->pnlClient()->findChild<QWidget*>(QStringLiteral("pnlSpilt"));
    ASSERT_NE(split, nullptr);
    for (const QSize size : {QSize(1280, 800), QSize(1024, 768), QSize(1600, 1000)}) {
        w->resize(size);
        // Processing events lets the resize reach the layout before the geometry is read.
        QCoreApplication::processEvents();
        // For each window size the "pnlSpilt" line must sit at y 335, 4 pixels high, across the
        // full client width.
        EXPECT_EQ(split->geometry(), QRect(0, 335, w->pnlClient()->width(), 4)) << size.width();
    }
}

TEST_F(Window, WithoutSpeechTheGameStillRuns) {
    // With no speech engine the window still plays: recite and a right press on tile 3 run without
    // error, and that press counts exactly one drop.
    engines.noEngine = true;
    TChildFrm silent;
    qv::shared::Systems s;
    s.Connection = &db.connection();
    s.Speak = true;
    silent.ApplySystems(s);
    silent.show();
    silent.ResetOnEntry();
    silent.sbNew()->click();
    silent.btnReciteClick();
    silent.pnlBot00MouseDown(3, Qt::RightButton);
    EXPECT_EQ(silent.model().board().rightCount() + silent.model().board().wrongCount(), 1);
}

}  // namespace
