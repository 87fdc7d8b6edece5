#include "ChildUnit.h"
#include "qvtest/app.h"
#include "qvtest/fakes.h"
#include "qvtest/paint.h"
#include "tsPublic.h"
#include "ui/fonts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

using qv::learn::DrillModel;
using qv::learn::TChildFrm;
using qv::ui::Answer;

namespace {

struct Window : ::testing::Test, qvtest::WindowFakes {
    Window() : WindowFakes(7) {}
    int user = 0;
    TChildFrm* w = nullptr;

    void SetUp() override {
        qvtest::app("learn_tests");
        user = db.addUser({QStringLiteral("u1"), QStringLiteral("小明")});
        const char* words[][2] = {{"nation", "国家"}, {"station", "车站"}, {"motion", "运动"}, {"lotion", "洗液"},
                                  {"potion", "药水"}, {"notion", "概念"},  {"cat", "猫"}};
        for (auto& p : words) db.addWord({QString::fromUtf8(p[0]), QString::fromUtf8(p[1]), 1, 4});
        w = new TChildFrm;
        w->ApplySystems(qvtest::studySystems(db.connection(), user));
        w->show();
    }
    void TearDown() override { delete w; }

    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier, QObject* to = nullptr) {
        QKeyEvent e(QEvent::KeyPress, k, m);
        QCoreApplication::sendEvent(to ? to : w, &e);
    }
    void click(int tag) {
        QLabel* r = w->row(tag);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), r->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(r, &release);
    }
    QVariant grade(int wordId) {
        return qv::db::scalar(db.connection(),
                              QStringLiteral("SELECT Grade FROM TUserStatus WHERE UserID = :u AND WordID = :w"),
                              {{"u", user}, {"w", wordId}});
    }
    // White pixels of a word drawn in `font`.
    static int ink(const QFont& font) {
        QImage img(800, 140, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("nation"));
        p.end();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += qRed(img.pixel(x, y)) > 128;
        return n;
    }
    int wrongRow() const { return w->model().correctRow() == 0 ? 1 : 0; }
    bool highlighted(int tag) const { return w->row(tag)->palette().color(QPalette::Window) == Qt::white; }
    // A row's colours: white with navy text when picked, navy with white text otherwise.
    bool looks(int tag, bool picked) const {
        const QPalette& p = w->row(tag)->palette();
        const QColor back = picked ? Qt::white : Qt::darkBlue, text = picked ? Qt::darkBlue : Qt::white;
        return p.color(QPalette::Window) == back && p.color(QPalette::WindowText) == text;
    }
    void mouse(QWidget* target, QEvent::Type type, QPointF at = QPointF(5, 5)) {
        QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    }
};

// The pointer moving from row to row: the row under it is drawn picked, and every row it left,
// "不认识" first of all, returns to its normal look.
TEST_F(Window, ARowThePointerLeftReturnsToItsNormalLook) {
    w->sbNew()->click();
    ASSERT_TRUE(looks(DrillModel::kRowNo, true));
    for (int to : {2, 4, DrillModel::kRowMastered, 0, DrillModel::kRowNo, 5}) {
        mouse(w->row(to), QEvent::MouseMove);
        for (int tag = DrillModel::kRowNo; tag <= DrillModel::kRowMastered; ++tag)
            EXPECT_TRUE(looks(tag, tag == to)) << "row " << tag << " after moving to " << to;
    }
}

// A press on a row answers only when it is released over that row: released beside it, or over
// another row (the pressed row gets the release), it answers nothing.
TEST_F(Window, APressReleasedOutsideTheRowAnswersNothing) {
    w->sbNew()->click();
    const int id = w->model().curWordId();
    const int correct = w->model().correctRow();
    QLabel* r = w->row(correct);
    for (QPointF at : {QPointF(5, -3), QPointF(5, r->height() + 3), QPointF(-3, 5), QPointF(r->width() + 3, 5),
                       QPointF(5, 2.5 * r->height())}) {
        mouse(r, QEvent::MouseButtonPress);
        mouse(r, QEvent::MouseButtonRelease, at);
        EXPECT_TRUE(w->tMove().isActive()) << at.x() << ", " << at.y();
        EXPECT_EQ(w->model().curWordId(), id);
        EXPECT_FALSE(grade(id).isValid());
    }
    mouse(r, QEvent::MouseButtonPress);
    mouse(r, QEvent::MouseButtonRelease);  // released over the row: answered
    EXPECT_EQ(grade(id).toInt(), 1);
}

TEST_F(Window, NewGameShowsAQuestionWithSixChoices) {
    EXPECT_FALSE(w->Panel2()->isVisible());
    EXPECT_FALSE(w->sbStop()->isEnabled());
    EXPECT_TRUE(highlighted(DrillModel::kRowNo));
    w->sbNew()->click();
    ASSERT_TRUE(prompter.shown.empty()) << prompter.lastText().toStdString();
    EXPECT_TRUE(w->Panel2()->isVisible());
    EXPECT_TRUE(w->sbStop()->isEnabled());
    EXPECT_TRUE(w->tMove().isActive());
    EXPECT_FALSE(w->lWord()->text().isEmpty());
    EXPECT_EQ(w->lWord()->font().pointSize(), 36);
    for (int tag = 0; tag < 6; ++tag) EXPECT_FALSE(w->row(tag)->text().isEmpty()) << tag;
    EXPECT_EQ(w->row(DrillModel::kRowNo)->text(), "不认识");
    EXPECT_EQ(w->row(DrillModel::kRowMastered)->text(), "将该单词熟悉程度设为最高级");
    EXPECT_EQ(w->lWord()->property("Tag").toInt(), w->model().correctRow());
    EXPECT_FALSE(w->statText(QStringLiteral("TotNum")).isEmpty());
    // The word is spoken as it is asked.
    ASSERT_FALSE(engines.calls.empty());
    EXPECT_EQ(engines.calls.back().op, "SpeakText");
}

TEST_F(Window, KeyboardPicksAndEnterJudgesARightAnswer) {
    w->sbNew()->click();
    const int id = w->model().curWordId();
    for (int i = -1; i < w->model().correctRow(); ++i) key(Qt::Key_Down, Qt::NoModifier, w->cbSel());
    EXPECT_TRUE(highlighted(w->model().correctRow()));
    EXPECT_EQ(w->cbSel()->currentIndex(), 0);  // the key went to the drill, not the list
    key(Qt::Key_Return);
    EXPECT_EQ(grade(id).toInt(), 1);
    ASSERT_EQ(pacer.waits.size(), 1u);
    EXPECT_EQ(pacer.waits[0].ms, 1000);
    EXPECT_NE(w->model().curWordId(), id);
}

// The second a right answer stays on screen does not freeze the window: it paints (a resize is
// served), but clicks, keys, the buttons, Del and the clock change nothing and a close waits; then
// the next question comes as before, and the close after it.
TEST_F(Window, TheJudgedSecondPaintsButTakesNoInput) {
    w->sbNew()->click();
    const int id = w->model().curWordId();
    const int question = w->model().questionNo();
    const int correct = w->model().correctRow();
    auto press = [](QWidget* target, QEvent::Type type, Qt::MouseButton button = Qt::LeftButton) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QMouseEvent e(type, at, target->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    };
    bool held = false;
    pacer.onPump = [&](int ms) {
        held = true;
        EXPECT_EQ(ms, DrillModel::kJudgedWaitMs);
        EXPECT_TRUE(w->model().judging());
        EXPECT_FALSE(w->tMove().isActive());
        const QSize size = w->size();
        qvtest::PaintProbe probe(w);
        probe.settle();
        w->resize(size.width() - 40, size.height() - 30);
        EXPECT_FALSE(probe.painted().isEmpty());
        QCoreApplication::processEvents();
        EXPECT_EQ(w->size(), QSize(size.width() - 40, size.height() - 30));

        click(wrongRow());
        press(w->row(wrongRow()), QEvent::MouseMove);
        for (int k : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Return}) key(k);
        for (QPushButton* b : {w->sbStop(), w->sbNew(), w->quitButton()}) {
            press(b, QEvent::MouseButtonPress);
            press(b, QEvent::MouseButtonRelease);
        }
        press(w->lWord(), QEvent::MouseButtonPress, Qt::RightButton);
        QShortcutEvent del(QKeySequence(Qt::Key_Delete), false);
        QCoreApplication::sendEvent(w->findChild<QAction*>(QStringLiteral("actAlready")), &del);
        w->tMoveTimer();
        EXPECT_FALSE(w->close());
        EXPECT_TRUE(w->isVisible());

        EXPECT_TRUE(prompter.shown.empty()) << prompter.lastText().toStdString();
        EXPECT_EQ(w->model().questionNo(), question);
        EXPECT_EQ(w->model().pick(), correct);
        EXPECT_EQ(w->sbStop()->text(), "暂停");
        EXPECT_FALSE(w->tMove().isActive());
        EXPECT_EQ(grade(id).toInt(), 1);
    };
    click(correct);
    ASSERT_TRUE(held);
    pacer.onPump = nullptr;
    EXPECT_FALSE(w->model().judging());
    EXPECT_EQ(w->model().questionNo(), question + 1);
    EXPECT_TRUE(w->tMove().isActive());
    EXPECT_EQ(grade(id).toInt(), 1);
    EXPECT_TRUE(w->isVisible());
    QCoreApplication::processEvents();  // the close asked for while the answer was held
    EXPECT_FALSE(w->isVisible());
    QPointer<TChildFrm> alive(w);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    w = nullptr;
}

// Three nouns of other books marked for the custom book, "用户词库" alone ticked: the rows repeat the
// answer ("n. 爸爸, n. 父亲, n. 母亲, n. 爸爸, ..."). A repeat is as right as the row the answer was put
// in, and the panel counts the three words.
TEST_F(Window, TheCustomBookAloneCountsItsMarkedWordsAndARepeatedAnswerIsRight) {
    const int father = db.addWord({QStringLiteral("father"), QStringLiteral("n. 父亲"), 1, 3, true});
    db.addWord({QStringLiteral("mother"), QStringLiteral("n. 母亲"), 1, 5, true});
    const int dad = db.addWord({QStringLiteral("dad"), QStringLiteral("n. 爸爸"), 1, 2, true});
    qv::shared::Systems s = qvtest::studySystems(db.connection(), user);
    s.DefBook = QStringLiteral("18");
    s.OrderMode = qv::shared::woAlphabet;  // "dad" first
    delete w;
    w = new TChildFrm;
    w->ApplySystems(s);
    w->show();
    w->sbNew()->click();
    ASSERT_EQ(w->model().curWordId(), dad) << prompter.lastText().toStdString();
    EXPECT_EQ(w->statText(QStringLiteral("TotNum")), "3");
    EXPECT_EQ(w->statText(QStringLiteral("TotGrade")), "60");
    const int correct = w->model().correctRow();
    int repeat = -1;
    for (int tag = 0; tag < 6; ++tag)
        if (tag != correct && w->row(tag)->text() == w->row(correct)->text()) repeat = tag;
    ASSERT_NE(repeat, -1);
    click(repeat);
    EXPECT_EQ(grade(dad).toInt(), 1);
    EXPECT_FALSE(w->model().waiting());
    EXPECT_EQ(w->model().curWordId(), father);
    EXPECT_EQ(w->statText(QStringLiteral("CurrNum")), "1");
    EXPECT_EQ(w->statText(QStringLiteral("CurrGrade")), "1");
}

TEST_F(Window, TimeOutRecordsAWrongAnswer) {
    w->sbNew()->click();
    const int id = w->model().curWordId();
    for (int i = 0; i < 49; ++i) w->tMoveTimer();
    EXPECT_EQ(w->statusPanel(0)->text(), "剩余可操作时间：1");
    w->tMoveTimer();
    EXPECT_EQ(grade(id).toInt(), -1);
    EXPECT_FALSE(w->iError()->isVisible());
}

TEST_F(Window, WrongClickWaitsAndPauseDoesNothingMeanwhile) {
    w->sbNew()->click();
    const int id = w->model().curWordId();
    click(wrongRow());
    EXPECT_TRUE(w->iError()->isVisible());
    EXPECT_TRUE(w->iRight()->isVisible());
    EXPECT_EQ(w->iRight()->y(), w->row(w->model().correctRow())->y());
    EXPECT_EQ(w->statusPanel(0)->text(), " 等待点击、回车出牌");
    EXPECT_EQ(grade(id).toInt(), -1);
    w->sbStop()->click();
    EXPECT_EQ(w->sbStop()->text(), "暂停");
    EXPECT_FALSE(w->tMove().isActive());
    EXPECT_TRUE(w->pSign()->isEnabled());
    click(w->model().correctRow());
    EXPECT_NE(w->model().curWordId(), id);
    EXPECT_EQ(grade(id).toInt(), -1);  // the correction writes nothing
    EXPECT_FALSE(w->iError()->isVisible());
}

TEST_F(Window, PauseTogglesCaptionClockAndRows) {
    w->sbNew()->click();
    w->sbStop()->click();
    EXPECT_EQ(w->sbStop()->text(), "继续");
    EXPECT_FALSE(w->tMove().isActive());
    EXPECT_FALSE(w->pSign()->isEnabled());
    w->sbNew()->click();  // a new game is not paused
    EXPECT_EQ(w->sbStop()->text(), "暂停");
    EXPECT_TRUE(w->pSign()->isEnabled());
}

TEST_F(Window, DeleteAndRightClickOnTheWordAskToMarkItLearnt) {
    w->sbNew()->click();
    const int id = w->model().curWordId();
    prompter.answers = {Answer::No};
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), w->lWord()->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->lWord(), &right);
    EXPECT_EQ(prompter.lastText(), "是否将该单词记入已学习单词？");
    EXPECT_FALSE(grade(id).isValid());
    prompter.answers = {Answer::Yes};
    w->findChild<QAction*>(QStringLiteral("actAlready"))->trigger();
    EXPECT_EQ(grade(id).toInt(), 20);
    EXPECT_TRUE(w->tMove().isActive());  // the countdown runs on
}

TEST_F(Window, ChineseToEnglishUsesTheChosenSizeOnTheRows) {
    w->cbSel()->setCurrentIndex(1);
    w->comWordFont()->setCurrentText(QStringLiteral("24"));
    w->sbNew()->click();
    EXPECT_EQ(w->lWord()->font().pointSize(), 16);
    EXPECT_EQ(w->row(0)->font().pointSize(), 24);
    // 48 points do not fit the rows' height: they get the largest size that does, never clipped.
    w->comWordFont()->setCurrentText(QStringLiteral("48"));
    for (int tag = 0; tag < 6; ++tag) {
        const QLabel* r = w->row(tag);
        EXPECT_LE(QFontMetrics(r->font()).height(), r->height()) << tag;
        QFont bigger = r->font();
        bigger.setPointSize(bigger.pointSize() + 1);
        EXPECT_GT(QFontMetrics(bigger).height(), r->height()) << tag;
    }
    EXPECT_LT(w->row(0)->font().pointSize(), 48);
    EXPECT_EQ(w->lWord()->font().pointSize(), 16);
}

TEST_F(Window, TheQuestionWordStaysBoldAtEverySize) {
    qv::ui::setupFonts();  // the program's own faces
    w->sbNew()->click();
    for (int i = w->comWordFont()->count() - 1; i >= 0; --i) {
        w->comWordFont()->setCurrentIndex(i);
        const QString size = w->comWordFont()->currentText();
        EXPECT_EQ(w->lWord()->font().pointSize(), size.toInt()) << size.toStdString();
        // Drawn bold, not only asked for: a bold made up from a face without one is lost at large sizes.
        QFont regular = w->lWord()->font();
        regular.setBold(false);
        EXPECT_GT(ink(w->lWord()->font()), ink(regular) * 1.15) << size.toStdString();
    }
}

TEST_F(Window, QuitStopsTheClockAndClosesWithoutAnotherWrite) {
    w->sbNew()->click();
    const int id = w->model().curWordId();
    prompter.answers = {Answer::No};
    w->quitButton()->click();
    EXPECT_TRUE(w->tMove().isActive());  // No: the countdown goes on
    prompter.answers = {Answer::Yes};
    w->quitButton()->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->tMove().isActive());
    EXPECT_FALSE(w->model().timerRunning());
    EXPECT_FALSE(grade(id).isValid());
    QPointer<TChildFrm> alive(w);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    w = nullptr;
}

TEST_F(Window, UnattendedDrillMastersNothingAfterOneMasteryClick) {
    w->sbNew()->click();
    std::vector<int> asked{w->model().curWordId()};
    click(DrillModel::kRowMastered);
    EXPECT_TRUE(highlighted(DrillModel::kRowNo));
    for (int q = 0; q < 3; ++q) {
        asked.push_back(w->model().curWordId());
        for (int i = 0; i < 50; ++i) w->tMoveTimer();
    }
    EXPECT_EQ(grade(asked[0]).toInt(), 20);
    for (size_t i = 1; i < asked.size(); ++i) EXPECT_EQ(grade(asked[i]).toInt(), -1) << i;
}

TEST_F(Window, WriteErrorMidDrillLeavesItIdleAndNewGameWorks) {
    w->sbNew()->click();
    const int id = w->model().curWordId();
    qv::db::exec(db.connection(), QStringLiteral("PRAGMA query_only = 1"));  // as a read-only file
    for (int i = 0; i < 49; ++i) w->tMoveTimer();
    EXPECT_THROW(w->tMoveTimer(), qv::db::DbError);  // the application's error box reports it
    EXPECT_FALSE(w->tMove().isActive());
    EXPECT_FALSE(w->Panel2()->isVisible());
    EXPECT_FALSE(w->sbStop()->isEnabled());
    EXPECT_EQ(w->sbStop()->text(), "暂停");
    EXPECT_FALSE(w->iRight()->isVisible());
    // Nothing judges the question again into a second error.
    EXPECT_NO_THROW(w->sbStopClick());
    EXPECT_FALSE(w->tMove().isActive());
    EXPECT_NO_THROW(key(Qt::Key_Return));
    EXPECT_NO_THROW(click(0));
    qv::db::exec(db.connection(), QStringLiteral("PRAGMA query_only = 0"));
    EXPECT_FALSE(grade(id).isValid());
    w->sbNew()->click();
    EXPECT_TRUE(w->tMove().isActive());
    EXPECT_TRUE(w->Panel2()->isVisible());
    const int next = w->model().curWordId();
    for (int i = 0; i < 50; ++i) w->tMoveTimer();
    EXPECT_EQ(grade(next).toInt(), -1);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(Window, NoClassTickedStartsNothing) {
    w->clbClass()->item(1)->setCheckState(Qt::Unchecked);
    w->sbNew()->click();
    EXPECT_EQ(prompter.lastText(), "请选择词类！");
    EXPECT_FALSE(w->Panel2()->isVisible());
    EXPECT_FALSE(w->tMove().isActive());
}

// The drill's keys go to the drill; the editing keys typed in "单词刷新速度：" go to the box.
TEST_F(Window, EditingKeysInTheSpeedBoxEditIt) {
    QSpinBox* box = w->seSpeed();
    auto type = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& text = {}) {
        QKeyEvent e(QEvent::KeyPress, k, m, text);
        QCoreApplication::sendEvent(box, &e);
    };
    type(Qt::Key_End);
    type(Qt::Key_Backspace);
    type(Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
    EXPECT_EQ(box->value(), 2);
    type(Qt::Key_A, Qt::ControlModifier);
    type(Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
    EXPECT_EQ(box->value(), 7);
    type(Qt::Key_Home);
    type(Qt::Key_Delete);
    type(Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
    EXPECT_EQ(box->value(), 3);
    w->sbNew()->click();
    type(Qt::Key_Down);  // while a question runs: the drill's key
    EXPECT_EQ(w->model().pick(), 0);
    EXPECT_EQ(box->value(), 3);
    EXPECT_TRUE(prompter.shown.empty());
}

// A countdown tick changes the countdown and repaints nothing else: not the rows, not the question.
TEST_F(Window, ACountdownTickRepaintsOnlyTheCountdown) {
    w->sbNew()->click();
    w->tMoveTimer();  // the countdown's first text may still grow the status bar
    qvtest::PaintProbe probe(w);
    probe.settle();
    w->tMoveTimer();
    const QRegion painted = probe.painted();
    EXPECT_FALSE(painted.isEmpty());
    const QRegion beyond = painted - probe.placeOf(w->statusPanel(0));
    EXPECT_TRUE(beyond.isEmpty()) << "repainted beyond the countdown: " << beyond.boundingRect().width() << "x"
                                  << beyond.boundingRect().height();
}

// Opening and closing the drill, a game played each time, keeps nothing. The style's pictures of a
// window's controls are cached under keys made from the window's own palettes, so no later window
// finds them again: they go with the window. Under LeakSanitizer every object a window made is freed.
TEST_F(Window, OpenAndCloseCyclesKeepNothing) {
    delete w;
    w = nullptr;
    for (int cycle = 0; cycle < 10; ++cycle) {
        auto* frm = new TChildFrm;
        frm->setAttribute(Qt::WA_DeleteOnClose);
        frm->ApplySystems(qvtest::studySystems(db.connection(), user));
        frm->show();
        frm->sbNew()->click();
        QCoreApplication::processEvents();
        for (int i = 0; i < 3; ++i) frm->tMoveTimer();
        w = frm;
        click(w->model().correctRow());
        w = nullptr;
        QCoreApplication::processEvents();
        // A picture cached while the window is open, as the style caches its controls' pictures.
        const QString probe = QStringLiteral("probe%1").arg(cycle);
        QPixmap picture(8, 8);
        picture.fill(Qt::red);
        ASSERT_TRUE(QPixmapCache::insert(probe, picture));
        QPointer<TChildFrm> closed(frm);
        frm->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(closed.isNull());
        EXPECT_FALSE(QPixmapCache::find(probe, &picture)) << cycle;
    }
    EXPECT_TRUE(prompter.shown.empty()) << prompter.lastText().toStdString();
}

}  // namespace
