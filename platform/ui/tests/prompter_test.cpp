#include "ui/prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace qv::ui;

TEST(Prompter, ScriptedFakeRecordsBoxesAndAnswersInOrder) {
    ScriptedPrompter fake;
    fake.answers = {Answer::No};
    EXPECT_FALSE(prompter().confirm(nullptr, QStringLiteral("提示..."), QStringLiteral("你确定要退出系统吗？")));
    EXPECT_TRUE(prompter().confirm(nullptr, QStringLiteral("提示..."), QStringLiteral("again")));
    prompter().inform(nullptr, QStringLiteral("提示"), QStringLiteral("请选择词库！"));
    ASSERT_EQ(fake.shown.size(), 3u);
    EXPECT_EQ(fake.shown[0].title, QStringLiteral("提示..."));
    EXPECT_EQ(fake.lastText(), QStringLiteral("请选择词库！"));
    EXPECT_EQ(fake.shown[2].buttons, Buttons::Ok);
}

// A window can go while its question waits (its module unloaded): the box goes with it, and the
// question reads as its escape answer.
TEST(Prompter, ABoxWhoseParentIsDeletedReturnsItsEscapeAnswer) {
    auto* parent = new QWidget;
    QTimer::singleShot(0, parent, [parent] { delete parent; });
    EXPECT_EQ(prompter().ask(parent, QStringLiteral("游戏结束"), QStringLiteral("是否继续新游戏？"), Buttons::YesNo,
                             Icon::Question),
              Answer::No);
}

// A box asked for with an empty title shows a blank one: given nothing, the platform would put the
// program's name there.
TEST(Prompter, EmptyTitleStaysBlankOnScreen) {
    QString seen = QStringLiteral("unset");
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = box->windowTitle();
        box->buttons().front()->click();
    });
    qv::ui::prompter().inform(nullptr, QString(), QStringLiteral("输入用户！"));
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_TRUE(seen.trimmed().isEmpty()) << seen.toStdString();
}

// A box with one Yes button shows just "是" and answers Yes.
TEST(Prompter, YesBoxHasOneYesButton) {
    QStringList captions;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons()) captions << b->text();
        box->buttons().front()->click();
    });
    EXPECT_EQ(prompter().ask(nullptr, QStringLiteral("系统提示"), QStringLiteral("连接服务器失败!"), Buttons::Yes,
                             Icon::Warning),
              Answer::Yes);
    EXPECT_EQ(captions, QStringList{QStringLiteral("是")});
}
