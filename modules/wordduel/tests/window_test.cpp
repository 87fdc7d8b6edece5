// The duel window offscreen: the second-player sign-in, the mouse and keyboard players, the grades
// of each user and the per-question clock.
#include "ChildUnit.h"
#include "qvtest/duel_window.h"
#include "qvtest/paint.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>

#include <vector>

#include <gtest/gtest.h>

using qv::wordduel::DuelModel;
using qv::wordduel::TChildFrm;

namespace {

struct Window : qvtest::DuelWindowTest<TChildFrm> {
    void SetUp() override {
        addPlayers("wordduel_tests");
        const char* words[][2] = {{"nation", "国家"}, {"station", "车站"}, {"motion", "运动"}, {"lotion", "洗液"},
                                  {"potion", "药水"}, {"notion", "概念"},  {"cat", "猫"}};
        for (auto& p : words) db.addWord({QString::fromUtf8(p[0]), QString::fromUtf8(p[1]), 1, 4});
    }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier, QObject* to = nullptr) {
        QKeyEvent e(QEvent::KeyPress, k, m);
        QCoreApplication::sendEvent(to ? to : static_cast<QObject*>(w.get()), &e);
    }
    void mouse(QObject* target, QEvent::Type type, QPointF at = QPointF(5, 5)) {
        QMouseEvent e(type, at, at, Qt::LeftButton, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    }
};

TEST_F(Window, ACancelledSignInOpensNoWindow) { EXPECT_FALSE(cancelOpen()); }

// Nicknames of 50 characters (login ids left as nicknames) stay within the players' columns, elided
// with the whole name in the tooltip, and the window still fits the smallest desktop.
TEST_F(Window, LongNamesAreElidedAndTheWindowFits) { expectLongNamesFit(); }

TEST_F(Window, MouseAndKeyboardPlayersAnswerIntoTheirOwnRows) {
    ASSERT_TRUE(open());
    EXPECT_EQ(w->UserL()->text(), "小明");
    EXPECT_EQ(w->UserR()->text(), "小红");
    EXPECT_EQ(w->mouseUser(), one);
    EXPECT_EQ(w->keyboardUser(), two);
    w->sbNew()->click();
    ASSERT_TRUE(w->model().playing()) << prompter.lastText().toStdString();
    EXPECT_TRUE(w->tMove().isActive());
    const int correct = w->model().correctRow();
    const int word = w->model().curWordId();

    // The mouse player hovers and clicks the right row.
    mouse(w->row(correct), QEvent::MouseMove);
    EXPECT_EQ(w->lLeft()->y(), w->row(correct)->y());
    mouse(w->row(correct), QEvent::MouseButtonRelease);
    EXPECT_TRUE(w->model().side(DuelModel::Mouse).committed);
    // The keyboard player: keypad 2 moves down from "不认识" to row 0 (keypad modifier), then Enter.
    key(Qt::Key_2, Qt::KeypadModifier);
    EXPECT_EQ(w->model().side(DuelModel::Keyboard).cursor, 0);
    EXPECT_EQ(w->lRight()->y(), w->row(0)->y());
    key(Qt::Key_2);  // the 2 above the letters is no game key
    EXPECT_EQ(w->model().side(DuelModel::Keyboard).cursor, 0);
    const int keyRow = correct == 0 ? 1 : 0;
    if (keyRow == 1) key(Qt::Key_Down);
    key(Qt::Key_Return);
    // Judged and on to the next question.
    EXPECT_NE(w->model().curWordId(), word);
    EXPECT_EQ(pacer.waits.size(), 2u);
    EXPECT_EQ(w->counter(0, 0)->text(), "1");
    EXPECT_EQ(w->counter(1, 1)->text(), "1");
    EXPECT_EQ(w->counter(1, 2)->text(), "-1");
    auto gradeOf = [&](int user) { return grade(user, word); };
    EXPECT_EQ(gradeOf(one), 1);
    EXPECT_EQ(gradeOf(two), -1);
    EXPECT_FALSE(w->statText(QStringLiteral("CurrNum"), 0).isEmpty());
    EXPECT_FALSE(w->statText(QStringLiteral("CurrNum"), 1).isEmpty());
}

TEST_F(Window, WithTheSignedInUserOnTheKeyboardTheGradesFollowTheKeyboardSide) {
    ASSERT_TRUE(open(1));
    EXPECT_EQ(w->mouseUser(), two);
    EXPECT_EQ(w->keyboardUser(), one);
    EXPECT_EQ(w->UserL()->text(), "小明");  // the left panel still shows the signed-in user
    w->sbNew()->click();
    const int correct = w->model().correctRow();
    key(Qt::Key_8, Qt::KeypadModifier);  // from "不认识" up wraps to row 5
    EXPECT_EQ(w->model().side(DuelModel::Keyboard).cursor, 5);
    key(Qt::Key_Down);  // and down from 5 back to "不认识"
    for (int i = 0; i <= correct; ++i) key(Qt::Key_Down);
    key(Qt::Key_Return);
    // The keyboard side is right; the mouse never moved and is judged "不认识" at the time-out.
    const int word = w->model().curWordId();
    const bool keyRight = true;
    for (int i = 0; i < 15; ++i) w->tMoveTimer();
    EXPECT_NE(w->model().curWordId(), word);
    auto gradeOf = [&](int user) { return grade(user, word); };
    EXPECT_EQ(gradeOf(two), -1);  // the mouse player
    EXPECT_EQ(gradeOf(one), keyRight ? 1 : -1);
    EXPECT_EQ(w->counter(0, 1)->text(), "0");  // "不认识": wrong, but no count
}

// The mouse player commits with a click on a row or on the bar: a press released beside it, or over
// another row (the pressed one gets the release), commits nothing.
TEST_F(Window, APressReleasedOutsideTheRowOrTheBarCommitsNothing) {
    ASSERT_TRUE(open());
    w->sbNew()->click();
    const int correct = w->model().correctRow();
    mouse(w->row(correct), QEvent::MouseMove);
    for (QWidget* target : {static_cast<QWidget*>(w->row(correct)), static_cast<QWidget*>(w->lLeft())}) {
        for (QPointF at : {QPointF(5, -3), QPointF(5, target->height() + 3), QPointF(-3, 5),
                           QPointF(target->width() + 3, 5), QPointF(5, 2.5 * target->height())}) {
            mouse(target, QEvent::MouseButtonPress);
            mouse(target, QEvent::MouseButtonRelease, at);
            EXPECT_FALSE(w->model().side(DuelModel::Mouse).committed)
                << target->objectName().toStdString() << " " << at.x() << ", " << at.y();
        }
    }
    mouse(w->lLeft(), QEvent::MouseButtonPress);
    mouse(w->lLeft(), QEvent::MouseButtonRelease);  // released over the bar: committed
    EXPECT_TRUE(w->model().side(DuelModel::Mouse).committed);
    EXPECT_EQ(w->model().side(DuelModel::Mouse).pick, correct);
}

// The custom book ("用户词库") alone, holding one noun of another book marked for it: every row shows
// its meaning, so any row the players pick is right, and both panels count the word.
TEST_F(Window, TheCustomBookAloneCountsItsMarkedWordAndEveryRowShowingTheAnswerIsRight) {
    const int dad = db.addWord({QStringLiteral("dad"), QStringLiteral("n. 爸爸"), 1, 3, true});
    ASSERT_TRUE(open(0, QStringLiteral("18")));
    w->sbNew()->click();
    ASSERT_TRUE(w->model().playing()) << prompter.lastText().toStdString();
    EXPECT_EQ(w->statText(QStringLiteral("TotNum")), "1");
    EXPECT_EQ(w->statText(QStringLiteral("TotGrade")), "20");
    const int correct = w->model().correctRow();
    for (int tag = 0; tag < 6; ++tag) ASSERT_EQ(w->row(tag)->text(), "n. 爸爸") << tag;
    const int other = correct == 5 ? 4 : 5;
    mouse(w->row(other), QEvent::MouseMove);
    mouse(w->row(other), QEvent::MouseButtonRelease);
    for (int i = 0; i < 3; ++i) key(Qt::Key_Down);  // row 2
    // The first hold shows every row that holds the answer as the correct one.
    std::vector<QColor> held;
    pacer.onPump = [&](int) {
        if (!held.empty()) return;
        for (int tag = 0; tag < 6; ++tag) held.push_back(w->row(tag)->palette().color(QPalette::Window));
    };
    key(Qt::Key_Return);
    ASSERT_EQ(held.size(), 6u);
    for (int tag = 0; tag < 6; ++tag) EXPECT_EQ(held[size_t(tag)], QColor(Qt::black)) << "row " << tag;
    EXPECT_EQ(grade(one, dad), 1);
    EXPECT_EQ(grade(two, dad), 1);
    EXPECT_EQ(w->counter(0, 0)->text(), "1");
    EXPECT_EQ(w->counter(1, 0)->text(), "1");
    for (int set : {0, 1}) {
        EXPECT_EQ(w->statText(QStringLiteral("CurrNum"), set), "1") << set;
        EXPECT_EQ(w->statText(QStringLiteral("CurrGrade"), set), "1") << set;
        EXPECT_EQ(w->statText(QStringLiteral("Cell"), set), "5.000%") << set;
    }
}

// The judgement's two holds do not freeze the window: each paints (a resize is served) while the
// players' pointer, clicks and keys, the buttons and the clock change nothing; then the next
// question comes as before.
TEST_F(Window, TheJudgementsHoldsPaintButTakeNoInput) {
    ASSERT_TRUE(open());
    w->sbNew()->click();
    const int question = w->model().questionNo();
    const int word = w->model().curWordId();
    const int correct = w->model().correctRow();
    const int other = correct == 0 ? 1 : 0;
    mouse(w->row(correct), QEvent::MouseMove);
    mouse(w->row(correct), QEvent::MouseButtonRelease);
    int holds = 0;
    pacer.onPump = [&](int ms) {
        ++holds;
        EXPECT_EQ(ms, DuelModel::kJudgedWaitMs);
        EXPECT_TRUE(w->model().judging());
        EXPECT_FALSE(w->tMove().isActive());
        const DuelModel::Score mouseSide = w->model().side(DuelModel::Mouse);
        const DuelModel::Score keySide = w->model().side(DuelModel::Keyboard);
        const QString counters = w->counter(0, 0)->text() + w->counter(1, 1)->text();
        qvtest::PaintProbe probe(w.get());
        probe.settle();
        w->resize(w->width() - 40 * holds, w->height());
        EXPECT_FALSE(probe.painted().isEmpty());

        mouse(w->row(other), QEvent::MouseMove);
        mouse(w->row(other), QEvent::MouseButtonPress);
        mouse(w->row(other), QEvent::MouseButtonRelease);
        for (int k : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Return}) key(k);
        for (QPushButton* b : {w->sbNew(), w->quitButton()}) {
            mouse(b, QEvent::MouseButtonPress);
            mouse(b, QEvent::MouseButtonRelease);
        }
        w->tMoveTimer();

        EXPECT_TRUE(prompter.shown.empty()) << prompter.lastText().toStdString();
        EXPECT_EQ(w->model().questionNo(), question);
        for (auto [now, then] : {std::pair{w->model().side(DuelModel::Mouse), mouseSide},
                                 std::pair{w->model().side(DuelModel::Keyboard), keySide}}) {
            EXPECT_EQ(now.pick, then.pick);
            EXPECT_EQ(now.cursor, then.cursor);
            EXPECT_EQ(now.right, then.right);
            EXPECT_EQ(now.wrong, then.wrong);
            EXPECT_EQ(now.mark, then.mark);
        }
        EXPECT_EQ(w->counter(0, 0)->text() + w->counter(1, 1)->text(), counters);
        EXPECT_FALSE(w->tMove().isActive());
    };
    key(Qt::Key_Down);
    if (other == 1) key(Qt::Key_Down);
    key(Qt::Key_Return);  // the keyboard player commits the other row: judged
    EXPECT_EQ(holds, 2);
    pacer.onPump = nullptr;
    EXPECT_FALSE(w->model().judging());
    EXPECT_EQ(w->model().questionNo(), question + 1);
    EXPECT_TRUE(w->tMove().isActive());
    EXPECT_EQ(grade(one, word), 1);
    EXPECT_EQ(grade(two, word), -1);
    EXPECT_EQ(w->counter(0, 0)->text(), "1");
    EXPECT_EQ(w->counter(1, 1)->text(), "1");
}

// Each question starts its one-second clock afresh: a tick overdue after the judgement's waits
// cannot take a second off the next question.
TEST_F(Window, EachQuestionRestartsItsClock) {
    ASSERT_TRUE(open());
    w->sbNew()->click();
    for (int i = 0; i < 15; ++i) w->tMoveTimer();
    EXPECT_EQ(w->model().ticks(), 15);
    EXPECT_TRUE(w->tMove().isActive());
    EXPECT_GT(w->tMove().remainingTime(), 900);
    EXPECT_EQ(w->counter(0, 3)->text(), "15");
}

// A tick changes the two seconds counters and repaints nothing else: not the rows, not the question.
TEST_F(Window, ATickRepaintsOnlyTheSecondsLeft) {
    ASSERT_TRUE(open());
    w->show();
    w->sbNew()->click();
    qvtest::PaintProbe probe(w.get());
    probe.settle();
    w->tMoveTimer();
    const QRegion painted = probe.painted();
    EXPECT_FALSE(painted.isEmpty());
    const QRegion beyond = painted - probe.placeOf(w->counter(0, 3)) - probe.placeOf(w->counter(1, 3));
    EXPECT_TRUE(beyond.isEmpty()) << "repainted beyond the seconds left: " << beyond.boundingRect().width() << "x"
                                  << beyond.boundingRect().height();
}

// What stands before the game keeps its place when the first question shows: the players' columns
// and their counters, at the maximized size on the smallest desktop and at a larger one.
TEST_F(Window, TheFirstQuestionMovesNeitherPlayerNorCounter) {
    for (const QSize size : {QSize(1024, 740), QSize(1400, 900)}) {
        SCOPED_TRACE(size.width());
        ASSERT_TRUE(open());
        w->resize(size);
        auto places = [&] {
            QCoreApplication::processEvents();
            std::vector<QPoint> at;
            for (QWidget* c : std::initializer_list<QWidget*>{w->iUserL(), w->iUserR(), w->UserL(), w->UserR()})
                at.push_back(c->mapTo(w.get(), QPoint()));
            for (int side : {0, 1})
                for (int which = 0; which < 4; ++which) at.push_back(w->counter(side, which)->mapTo(w.get(), QPoint()));
            return at;
        };
        const std::vector<QPoint> before = places();
        w->sbNew()->click();
        ASSERT_TRUE(w->model().playing()) << prompter.lastText().toStdString();
        const std::vector<QPoint> after = places();
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i], before[i]) << "widget " << i << " moved from (" << before[i].x() << ", "
                                           << before[i].y() << ") to (" << after[i].x() << ", " << after[i].y() << ")";
    }
}

// The lists are selected at the window's first game: classes chosen later reach the statistics of the
// next game, not its words. Here the nouns stay the questions and the choices after the verbs took
// their place in the class list.
TEST_F(Window, ALaterGameReplaysTheListsWhileTheStatisticsFollowTheTicks) {
    QStringList verbs;
    for (const char* v : {"v. 国有化", "v. 提名", "v. 激励"}) {
        verbs << QString::fromUtf8(v);
        db.addWord({QStringLiteral("nationalise"), verbs.back(), 0, 4});
    }
    ASSERT_TRUE(open());
    w->sbNew()->click();
    ASSERT_TRUE(w->model().playing()) << prompter.lastText().toStdString();
    EXPECT_EQ(w->statText(QStringLiteral("TotNum")), "7");
    w->clbClass()->item(0)->setCheckState(Qt::Checked);
    w->clbClass()->item(1)->setCheckState(Qt::Unchecked);
    w->sbNew()->click();
    EXPECT_EQ(w->model().question(), "nation");  // the first word of the same list
    EXPECT_EQ(w->statText(QStringLiteral("TotNum")), "3");
    for (const QString& row : w->model().rows()) EXPECT_FALSE(verbs.contains(row)) << row.toStdString();
    EXPECT_TRUE(prompter.shown.empty());
}

// A pacer that really blocks, as the judgement's waits do.
struct BlockingPacer : qv::ui::Pacer {
    int ms;
    explicit BlockingPacer(int m) : ms(m) { qv::ui::setPacer(this); }
    ~BlockingPacer() override { qv::ui::setPacer(nullptr); }
    void blockingWait(int) override { QThread::msleep(ulong(ms)); }
    void pumpingWait(int) override { QThread::msleep(ulong(ms)); }
    bool busy() const override { return false; }
};

// With one second per question, a tick that fell due while the judgement blocked the window would
// judge the next question at once; the clock starts afresh instead.
TEST_F(Window, ATickOverdueAfterTheJudgementDoesNotJudgeTheNextQuestion) {
    ASSERT_TRUE(open());
    w->seSpeed()->setValue(1);
    w->sbNew()->click();
    constexpr int kInterval = 400;
    w->tMove().setInterval(kInterval);
    BlockingPacer blocking(kInterval + 100);
    w->tMoveTimer();  // time-out: judged (blocking twice), then the next question
    const int question = w->model().questionNo();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->model().questionNo(), question);
    EXPECT_EQ(w->model().ticks(), 1);
}

}  // namespace
