#include "ui/prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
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

// A box with a short text is still as wide as its title needs beside a window manager's icon and
// buttons, so the title is not cut to "…".
TEST(Prompter, ABoxIsAtLeastAsWideAsItsTitleNeeds) {
    struct Case {
        const char* title;
        const char* text;
    };
    for (Case c : {Case{"提示", "接口错误"}, Case{"提示...", "错误！"}, Case{"游戏结束", "是否继续新游戏？"}}) {
        const QString title = QString::fromUtf8(c.title);
        int width = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            width = box->width();
            box->buttons().front()->click();
        });
        prompter().ask(nullptr, title, QString::fromUtf8(c.text), Buttons::Ok, Icon::Critical);
        QFont bold = QApplication::font("QMdiSubWindowTitleBar");
        bold.setBold(true);
        EXPECT_GE(width, QFontMetrics(bold).horizontalAdvance(title) + 100) << c.title;
    }
}
