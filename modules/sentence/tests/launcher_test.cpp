// The real launcher window starting the real Sentence.so from its tree node "对句子".
#include "qvtest/launcher.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Collects every top-level window titled "对句子"; counting them shows whether a second start opened
// another window or reused the first.
QList<QWidget*> sentenceWindows() { return qvtest::windowsTitled(QStringLiteral("对句子")); }

// SetUp stores two sentences under one lesson key before the launcher starts, so the window can
// find that lesson and its status reports two sentences.
struct Launcher : qvtest::LauncherTest {
    void SetUp() override {
        db.addSentence(
            {QStringLiteral("新概念第二册第01课"), QStringLiteral("I am a boy."), QStringLiteral("我是个男孩。")});
        db.addSentence(
            {QStringLiteral("新概念第二册第01课"), QStringLiteral("She is a girl."), QStringLiteral("她是个女孩。")});
        startLauncher("sentence_launcher_tests", QStringLiteral("Sentence"));
    }
    template <class T>
    static T* child(QWidget* w, const char* name) {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
};

TEST_F(Launcher, TheTreeNodeStartsOneSentenceWindowAndARepeatedStartResetsTheLesson) {
    startFromTree(QStringLiteral("单机游戏"), QStringLiteral("对句子"));
    ASSERT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    ASSERT_EQ(sentenceWindows().size(), 1);
    // A QPointer clears itself when its widget is deleted, which the check after closeLauncher
    // relies on to prove the window went away with the module.
    QPointer<QWidget> w = sentenceWindows().front();
    // The handle kept at index 8 must be set while the module runs; the same index is expected to
    // be null again after exit.
    EXPECT_NE(frm->ModuleHandles.handle(8), nullptr);
    EXPECT_EQ(child<QRadioButton>(w, "Radi001")->text(), "新概念第二册第01课");
    EXPECT_NE(child<QTreeWidget>(w, "trvBook"), nullptr);

    child<QPushButton>(w, "sbNew")->click();
    EXPECT_EQ(child<QLabel>(w, "Memo1")->text(), "您当前学习的是新概念第二册第01课!本课共有2句,当前是第1句!");
    child<QPushButton>(w, "suiButton2")->click();
    EXPECT_EQ(child<QLabel>(w, "Memo1")->text(), "您当前学习的是新概念第二册第01课!本课共有2句,当前是第2句!");

    // A second start raises the same window and closes the lesson: "下一句" opens it afresh.
    startFromTree(QStringLiteral("单机游戏"), QStringLiteral("对句子"));
    ASSERT_EQ(sentenceWindows().size(), 1);
    EXPECT_EQ(sentenceWindows().front(), w.data());
    child<QPushButton>(w, "suiButton2")->click();
    // The status repeats the one seen before the second start: reopening begins on the first row
    // and the click moves one on. Had the lesson stayed open at sentence 2, the click would have
    // shown the last-sentence box, which the next line rules out.
    EXPECT_EQ(child<QLabel>(w, "Memo1")->text(), "您当前学习的是新概念第二册第01课!本课共有2句,当前是第2句!");
    EXPECT_TRUE(boxes.shown.empty());

    // Exit unloads the module with its window.
    EXPECT_TRUE(closeLauncher());
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(frm->ModuleHandles.handle(8), nullptr);
}

}  // namespace
