// The launcher closed while the real drill holds a judged answer: the drill's code runs on after the
// hold and may open a box, so Learn.so goes only once that box has returned into it.
#include "launcher_fixture.h"
#include "ui/pacer.h"

#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

using lintrel::test::LauncherTest;
using qv::ui::Answer;

// A loop run for a while inside a handler, as a box runs until the user answers it.
void runLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The parameter: when the launcher is closed, in ms after the tenth answer (the hold lasts 1000 ms).
class CloseDuringTheHold : public LauncherTest, public ::testing::WithParamInterface<int> {};

// Every word class unticked, a group of ten: after the hold of the tenth answer the drill asks for
// the next group and shows "请选择词类！" from inside its own code.
TEST_P(CloseDuringTheHold, UnloadsLearnOnlyAfterTheBoxThatFollowsAndEndsAsUsual) {
    db.addWords(30, QStringLiteral("w"), 4, 1);
    // The drill looks for the word database beside the running program.
    qvtest::app("learn_close_tests");
    const QString words = QCoreApplication::applicationDirPath() + QStringLiteral("/Words");
    ASSERT_TRUE(QDir(words).removeRecursively() && QDir().mkpath(words));
    ASSERT_TRUE(QFile::copy(db.path(), words + QStringLiteral("/ck.db")));
    startLauncher("learn_close_tests", QStringLiteral("Learn"));
    frm->spNum->setValue(10);
    startFromTree(QStringLiteral("单机游戏"), QStringLiteral("Quillstead"));
    const QList<QWidget*> shown = qvtest::windowsTitled(QStringLiteral("Quillstead"));
    ASSERT_EQ(shown.size(), 1);
    QPointer<QWidget> drill = shown.front();
    drill->findChild<QPushButton*>(QStringLiteral("sbNew"))->click();
    auto* classes = drill->findChild<QListWidget*>(QStringLiteral("clbClass"));
    for (int i = 0; i < classes->count(); ++i) classes->item(i)->setCheckState(Qt::Unchecked);
    auto enter = [&drill] {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(drill, &e);
    };
    {
        qv::ui::FakePacer quick;  // the first nine holds pass at once
        for (int i = 0; i < 9; ++i) enter();
        ASSERT_EQ(quick.waits.size(), 9u);
    }
    ASSERT_TRUE(boxes.shown.empty()) << boxes.lastText().toStdString();

    // Copies: a module's own texts go with its library.
    QStringList asked;
    bool loadedAsTheBoxCloses = false;
    boxes.onAsk = [&](const qv::ui::ScriptedPrompter::Shown& box) {
        asked << QString(box.text.constData(), box.text.size());
        runLoop(100);  // longer than the launcher's poll of a close put off
        if (box.text == QStringLiteral("请选择词类！")) loadedAsTheBoxCloses = frm->ModuleHandles.handle(1) != nullptr;
    };
    QEventLoop top;  // the program's own loop, as main() runs it
    int ended = 0;
    QObject::connect(frm.get(), &lintrel::TMainFrm::closedForGood, &top, [&] {
        ++ended;
        top.quit();
    });
    frm->show();
    QTimer::singleShot(0, drill, enter);  // the tenth, with the real one-second hold
    QTimer::singleShot(GetParam(), frm.get(), [this] {
        boxes.answers = {Answer::Ok};
        frm->close();
    });
    QTimer::singleShot(10000, &top, &QEventLoop::quit);
    top.exec();
    boxes.onAsk = nullptr;

    EXPECT_EQ(asked, (QStringList{QStringLiteral("你确定要退出系统吗？"), QStringLiteral("请选择词类！")}));
    EXPECT_TRUE(loadedAsTheBoxCloses);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(drill.isNull());
    EXPECT_EQ(frm->ModuleHandles.handle(1), nullptr);
    EXPECT_FALSE(QFile::exists(frm->musicFile()));
}

INSTANTIATE_TEST_SUITE_P(Moments, CloseDuringTheHold, ::testing::Values(30, 900),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "At" + std::to_string(info.param) + "ms";
                         });

}  // namespace
