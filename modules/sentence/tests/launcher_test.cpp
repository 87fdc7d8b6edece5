// The real launcher window starting the real Sentence.so from its tree node "对句子".
#include "MainUnit.h"
#include "db/testdb.h"
#include "qvtest/app.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using lintrel::TInterFrm;
using lintrel::TMainFrm;
using qv::ui::Answer;

namespace {

QList<QWidget*> sentenceWindows() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QStringLiteral("对句子")) out << w;
    return out;
}

struct Launcher : ::testing::Test {
    qv::testdb::TempDatabase db;
    qv::ui::ScriptedPrompter boxes;
    std::unique_ptr<TMainFrm> frm;
    int userId = 0;

    void SetUp() override {
        qvtest::app("sentence_launcher_tests");
        userId = db.addUser({QStringLiteral("张三"), QStringLiteral("小张"), QStringLiteral("pw"),
                             QStringLiteral("Head005"), QStringLiteral("4"), QStringLiteral("1")});
        db.addSentence({QStringLiteral("新概念第二册第01课"), QStringLiteral("I am a boy."), QStringLiteral("我是个男孩。")});
        db.addSentence({QStringLiteral("新概念第二册第01课"), QStringLiteral("She is a girl."), QStringLiteral("她是个女孩。")});
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("QV_BIN_DIR") + QStringLiteral("/Sentence.so"),
                                db.dir() + QStringLiteral("/Sentence.so")));
        frm = std::make_unique<TMainFrm>(db.dir());
        frm->runSignIn = [this](TInterFrm&) {
            qvtest::signIn(frm->Systems, userId);
            return true;
        };
        ASSERT_TRUE(frm->FormCreate());
    }
    void TearDown() override {
        if (frm) {
            frm->show();
            boxes.answers = {Answer::Ok};
            frm->close();
        }
        frm.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void startFromTree() {
        QTreeWidgetItem* found = nullptr;
        for (int g = 0; g < frm->tvDll->topLevelItemCount(); ++g) {
            QTreeWidgetItem* group = frm->tvDll->topLevelItem(g);
            for (int i = 0; i < group->childCount(); ++i)
                if (group->child(i)->text(0) == QStringLiteral("对句子")) found = group->child(i);
        }
        ASSERT_NE(found, nullptr);
        frm->tvDll->setCurrentItem(found);
        frm->tvDllDblClick();
    }
    template <class T>
    static T* child(QWidget* w, const char* name) {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
};

TEST_F(Launcher, TheTreeNodeStartsOneSentenceWindowAndARepeatedStartResetsTheLesson) {
    startFromTree();
    ASSERT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();
    ASSERT_EQ(sentenceWindows().size(), 1);
    QPointer<QWidget> w = sentenceWindows().front();
    EXPECT_NE(frm->ModuleHandles.handle(8), nullptr);
    EXPECT_EQ(child<QRadioButton>(w, "Radi001")->text(), "新概念第二册第01课");
    EXPECT_NE(child<QTreeWidget>(w, "trvBook"), nullptr);

    child<QPushButton>(w, "sbNew")->click();
    EXPECT_EQ(child<QLabel>(w, "Memo1")->text(), "您当前学习的是新概念第二册第01课!本课共有2句,当前是第1句!");
    child<QPushButton>(w, "suiButton2")->click();
    EXPECT_EQ(child<QLabel>(w, "Memo1")->text(), "您当前学习的是新概念第二册第01课!本课共有2句,当前是第2句!");

    // A second start raises the same window and closes the lesson: "下一句" opens it afresh.
    startFromTree();
    ASSERT_EQ(sentenceWindows().size(), 1);
    EXPECT_EQ(sentenceWindows().front(), w.data());
    child<QPushButton>(w, "suiButton2")->click();
    EXPECT_EQ(child<QLabel>(w, "Memo1")->text(), "您当前学习的是新概念第二册第01课!本课共有2句,当前是第2句!");
    EXPECT_TRUE(boxes.shown.empty());

    // Exit unloads the module with its window.
    frm->show();
    boxes.answers = {Answer::Ok};
    EXPECT_TRUE(frm->close());
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(frm->ModuleHandles.handle(8), nullptr);
    frm.reset();
}

}  // namespace
