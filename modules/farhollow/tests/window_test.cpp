// The card game's window offscreen, its timers driven by hand.
#include "CardPaint.h"
#include "ChildUnit.h"
#include "mediapak/mediapak.h"
#include "qvtest/app.h"
#include "qvtest/fakes.h"
#include "qvtest/names.h"
#include "tsPublic.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QListWidget>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace qv::farhollow;
using qv::ui::Answer;

namespace {

// Fixture: each test gets a new window bound to one user and a book of ten words, and it advances
// the window's timers by calling their slots directly, so every step can be checked between ticks.
struct Window : ::testing::Test, qvtest::WindowFakes {
    Window() : WindowFakes(5) {}
    // The id that db.addUser returns in SetUp; grade() filters TUserStatus by it.
    int user = 0;
    // LongNameWindow replaces this in its constructor, which runs before SetUp, so ApplySystems
    // receives whichever name the fixture holds.
    QString userName = QStringLiteral("小明");
    // A QPointer, so a test can see the window deleted on its own
    // (ACloseDuringTheFadeWaitsForItsEnd checks isNull), and TearDown's delete then gets a null
    // pointer, which does nothing.
    QPointer<TChildFrm> w;

    void SetUp() override {
        qvtest::app("farhollow_tests");
        user = db.addUser({QStringLiteral("u1"), QStringLiteral("小明")});
        // Each entry pairs a word with its meaning; the meaning is the text that the meaning card
        // carries.
        const char* words[][2] = {{"apple", "苹果"},   {"river", "河流；江"}, {"mountain", "山；山脉"},
                                  {"teacher", "教师"}, {"window", "窗户"},    {"garden", "花园"},
                                  {"winter", "冬天"},  {"library", "图书馆"}, {"orange", "橙子"},
                                  {"bridge", "桥"}};
        // The literals are UTF-8 byte strings holding Chinese text, so they are decoded with
        // fromUtf8 rather than as Latin-1.
        for (auto& p : words) db.addWord({QString::fromUtf8(p[0]), QString::fromUtf8(p[1]), 1, 4});
        w = new TChildFrm;
        // The systems are built for this user's connection, and the name and head are set before
        // ApplySystems, which reads them when it applies them.
        qv::shared::Systems s = qvtest::studySystems(db.connection(), user);
        s.UserName = userName;
        s.HeadName = QStringLiteral("Head003");
        w->ApplySystems(s);
        w->show();
        w->resize(1280, 900);
        // Flushing the posted layout requests settles the widget sizes, so tests that compare
        // game().tableWidth() with BackPanel's width see the final width.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    void TearDown() override { delete w.data(); }

    const CardGame& game() const { return w->game(); }
    // Clicking sbNew must raise no prompt; AnEmptyGroupShowsTheBoxAndDealsNothing expects a
    // prompt, so it clicks the button itself instead of calling this.
    void newGame() {
        w->sbNew()->click();
        ASSERT_TRUE(prompter.shown.empty()) << prompter.lastText().toStdString();
    }
    void deal() {
        // Ticks the deal slot until the deal timer stops; the 1000-tick cap ends the loop if the
        // timer never stops.
        for (int i = 0; i < 1000 && w->tDeal().isActive(); ++i) w->tDealTimer();
    }
    // Sends a press at local point (5,5), with the matching global point, through sendEvent, so
    // the handler has run before press returns; the same button serves as both the button and the
    // buttons held.
    void press(QWidget* target, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), button, button,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    }
    // Presses a back and then ticks the turn until tTurn stops, returning the number of ticks (at
    // most 100).
    int turn(Point p) {
        press(w->ArrBack(p.x, p.y));
        int ticks = 0;
        for (; ticks < 100 && w->tTurn().isActive(); ++ticks) w->tTurnTimer();
        return ticks;
    }
    // Scans all 16 places for the card with this word id and status (kWordCard or kMeaningCard);
    // {-1, -1} when there is none.
    Point find(int wordId, int status) const {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (game().place(r, c).cell.WordId == wordId && game().place(r, c).cell.Status == status) return {r, c};
        return {-1, -1};
    }
    // The word and meaning places of the word lying at (0,0); one of the two is (0,0) itself.
    std::pair<Point, Point> pair() const {
        const int id = game().place(0, 0).cell.WordId;
        return {find(id, kWordCard), find(id, kMeaningCard)};
    }
    void fade() {
        for (int i = 0; i < 100 && w->tFade().isActive(); ++i) w->tFadeTimer();
    }
    void hint() {
        for (int i = 0; i < 100 && w->tHint().isActive(); ++i) w->tHintTimer();
    }
    // Reads the stored grade for this user and word; the mastery test expects an invalid value
    // before any answer is recorded.
    QVariant grade(int wordId) {
        return qv::db::scalar(db.connection(),
                              QStringLiteral("SELECT Grade FROM TUserStatus WHERE UserID = :u AND WordID = :w"),
                              {{"u", user}, {"w", wordId}});
    }
};

// Signed in with a nickname of 50 characters (a login id left as one).
struct LongNameWindow : Window {
    // Runs before Window::SetUp, so the long name is the one applied to the window.
    LongNameWindow() { userName = qvtest::longName(); }
};

// Before any game: a fixed title, no maximize button, the user's name and icon, default options,
// the diamond layout, and no card backs shown.
TEST_F(Window, OpensIdleWithTheUserAndTheOptions) {
    EXPECT_EQ(w->windowTitle(), "Cardmere");
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w->UserName()->text(), "小明");
    EXPECT_FALSE(w->UserIco()->pixmap().isNull());
    EXPECT_FALSE(w->sbStop()->isEnabled());
    EXPECT_TRUE(w->mHint()->toPlainText().startsWith("　游戏规则：点击开始按钮之后开始发牌"));
    EXPECT_EQ(w->spReNumber()->value(), 3);
    EXPECT_EQ(w->rgAlign()->checkedId(), 1);
    EXPECT_EQ(w->rgNew()->checkedId(), 0);
    EXPECT_EQ(w->rgInte()->checkedId(), 0);
    EXPECT_FALSE(w->spInte()->isEnabled());
    EXPECT_EQ(w->spHint()->value(), 10);
    EXPECT_EQ(w->tHint().interval(), 1);
    EXPECT_EQ(game().layout(), Layout::Diamond);
    EXPECT_EQ(game().tableWidth(), w->BackPanel()->width());
    // The logo sits 125 pixels in from the table's right edge;
    // AWiderTableMovesEveryCardAndShadowToItsNewPlace checks this again after a resize.
    EXPECT_EQ(w->lgImage()->x(), w->BackPanel()->width() - 125);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FALSE(w->ArrBack(r, c)->isVisible());
}

// The name stays within the user column, elided with the whole name in the tooltip, and the window still
// fits the smallest desktop.
TEST_F(LongNameWindow, ALongNameIsElidedAndTheWindowFits) {
    qvtest::expectFitsSmallDesktop(*w);
    qvtest::expectElided(w->UserName(), qvtest::longName());
}

TEST_F(Window, ANewGameDealsSixteenCardsFaceDownAndThenEnablesThem) {
    newGame();
    EXPECT_TRUE(w->sbStop()->isEnabled());
    EXPECT_TRUE(w->tDeal().isActive());
    // The deal ticks every 16 ms, and the backs stay disabled until the deal ends.
    EXPECT_EQ(w->tDeal().interval(), 16);
    EXPECT_FALSE(w->ArrBack(0, 0)->isEnabled());
    EXPECT_FALSE(w->statText(QStringLiteral("TotNum")).isEmpty());
    // After one tick the dealt card has left the logo's position; once the deal ends it is back
    // there.
    w->tDealTimer();
    EXPECT_NE(w->DealImage()->pos(), w->lgImage()->pos());  // on its way
    deal();
    EXPECT_FALSE(w->tDeal().isActive());
    EXPECT_EQ(w->DealImage()->pos(), w->lgImage()->pos());
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            TtsImage* back = w->ArrBack(r, c);
            TtsImage* face = w->ArrView(r, c);
            EXPECT_TRUE(back->isVisible() && back->isEnabled());
            EXPECT_TRUE(face->isVisible());
            EXPECT_EQ(back->objectName(), QStringLiteral("ArrBack%1%2").arg(r).arg(c));
            EXPECT_EQ(face->WordId(), game().place(r, c).cell.WordId);
            EXPECT_EQ(face->Word(), game().place(r, c).cell.Text);
            EXPECT_EQ(back->Status(), game().place(r, c).cell.Status);
            EXPECT_FALSE(face->pixmap().isNull());
            // Back and face share one rectangle, and the shadow sits 5 pixels right and down from
            // the face.
            EXPECT_EQ(back->geometry(), face->geometry());
            EXPECT_EQ(w->ArrShadow(r, c)->pos(), face->pos() + QPoint(5, 5));
            EXPECT_TRUE(w->ArrShadow(r, c)->isVisible());
        }
    // The back lies over the face.
    EXPECT_EQ(w->BackPanel()->childAt(w->ArrBack(1, 1)->geometry().center()), w->ArrBack(1, 1));
}

TEST_F(Window, AnEmptyGroupShowsTheBoxAndDealsNothing) {
    // With these classes checked no words match, so sbNew shows the notice, starts no deal and
    // leaves dealt() at 0.
    w->clbClass()->item(1)->setCheckState(Qt::Unchecked);
    w->clbClass()->item(3)->setCheckState(Qt::Checked);  // no adjectives in the book
    w->sbNew()->click();
    EXPECT_EQ(prompter.lastText(), "所选单词已学习完毕！请选择其它词类或或更高级别词库");
    EXPECT_FALSE(w->tDeal().isActive());
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FALSE(w->ArrBack(r, c)->isVisible());
    EXPECT_EQ(game().dealt(), 0);
}

// A press starts a 10 ms turn, shows the wait cursor and speaks the card's text, the last engine
// call carrying the number 10.
TEST_F(Window, ACardTurnsInTenTicksUnderTheHourglassAndSpeaksOrSounds) {
    newGame();
    deal();
    const auto [wp, mp] = pair();
    const Rect start = game().place(wp.x, wp.y).face.r;
    press(w->ArrBack(wp.x, wp.y));
    EXPECT_TRUE(w->tTurn().isActive());
    EXPECT_EQ(w->tTurn().interval(), 10);
    EXPECT_EQ(w->cursor().shape(), Qt::WaitCursor);
    ASSERT_FALSE(engines.calls.empty());
    EXPECT_EQ(engines.calls.back().op, "SpeakText");
    EXPECT_EQ(engines.calls.back().text, game().place(wp.x, wp.y).cell.Text);
    EXPECT_EQ(engines.calls.back().number, 10);
    // ticks starts at 1 to count the tick just below; after ten ticks the face is 120 by 60 at its
    // start corner, the back has height 0 and the cursor is restored.
    int ticks = 1;
    w->tTurnTimer();
    EXPECT_EQ(w->ArrView(wp.x, wp.y)->height(), 50);
    for (; w->tTurn().isActive(); ++ticks) w->tTurnTimer();
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(w->ArrView(wp.x, wp.y)->geometry(), QRect(start.x, start.y, 120, 60));
    EXPECT_EQ(w->ArrBack(wp.x, wp.y)->height(), 0);
    EXPECT_NE(w->cursor().shape(), Qt::WaitCursor);
}

// Matching a pair draws a red line, records grade 1 and a score of 1, shows the hint, and fades
// both faces away.
TEST_F(Window, AMatchDrawsTheRedLineHintsRecordsAndFadesThePair) {
    newGame();
    deal();
    const auto [wp, mp] = pair();
    const int id = game().place(wp.x, wp.y).cell.WordId;
    QImage atPump;
    std::optional<CardGame::Line> line;
    // Only the first pump is kept: it catches the bottom picture while the line is still drawn,
    // before the line is erased.
    pacer.onPump = [&](int) {
        if (atPump.isNull()) {
            atPump = w->iBottomPic()->pixmap().toImage();
            line = game().link();
        }
    };
    turn(wp);
    turn(mp);
    ASSERT_TRUE(line);
    // The line's midpoint is in table coordinates; toPicture maps it into the picture's pixels,
    // whose size may differ from the table's.
    const QPoint mid((line->from.x + line->to.x) / 2, (line->from.y + line->to.y) / 2);
    const Point pic = CardGame::toPicture({mid.x(), mid.y()}, game().tableWidth(), game().tableHeight(), atPump.width(),
                                          atPump.height());
    EXPECT_EQ(atPump.pixelColor(pic.x, pic.y), QColor(Qt::red));
    // The line is gone before the fade; the answer is recorded.
    EXPECT_NE(w->iBottomPic()->pixmap().toImage().pixelColor(pic.x, pic.y), QColor(Qt::red));
    EXPECT_EQ(grade(id).toInt(), 1);
    EXPECT_EQ(game().score(), 1);

    // The first hint is drawn at once.
    ASSERT_TRUE(w->tHint().isActive());
    // One hint tick draws the hint at once: 400 by 100, centred across the table and 15 pixels
    // from the top, e.g. x = 300 on a 1000-pixel table.
    w->tHintTimer();
    EXPECT_FALSE(w->tHint().isActive());
    EXPECT_TRUE(w->HintImage()->isVisible());
    EXPECT_EQ(w->HintImage()->geometry(), QRect((game().tableWidth() - 400) / 2, 15, 400, 100));

    // 32 frames of 40 ms: the faces take on the table under them.
    ASSERT_TRUE(w->tFade().isActive());
    EXPECT_EQ(w->tFade().interval(), 40);
    const QImage table =
        qv::media::bitmapPicture(QStringLiteral("Bottom")).scaled(game().tableWidth(), game().tableHeight()).toImage();
    const Rect fr = game().place(mp.x, mp.y).face.r;
    // After 31 of the 32 frames, the face's centre pixel (60,30) is within 12 of the table pixel
    // beneath it and the face is still shown; the 32nd frame hides both faces and a shadow, and
    // dealt() drops from 16 to 14.
    for (int i = 0; i < 31; ++i) w->tFadeTimer();
    const QColor seen = w->ArrView(mp.x, mp.y)->pixmap().toImage().pixelColor(60, 30);
    const QColor under = table.pixelColor(fr.x + 60, fr.y + 30);
    EXPECT_NEAR(seen.red(), under.red(), 12);
    EXPECT_NEAR(seen.green(), under.green(), 12);
    EXPECT_TRUE(w->ArrView(mp.x, mp.y)->isVisible());
    w->tFadeTimer();
    EXPECT_FALSE(w->tFade().isActive());
    EXPECT_FALSE(w->ArrView(mp.x, mp.y)->isVisible());
    EXPECT_FALSE(w->ArrView(wp.x, wp.y)->isVisible());
    EXPECT_FALSE(w->ArrShadow(wp.x, wp.y)->isVisible());
    EXPECT_EQ(game().dealt(), 14);
    EXPECT_EQ(w->statText(QStringLiteral("CurrGrade")), "1");
}

// Round 0 matches a pair and lets its hint and fade finish; round 1 checks how the second hint is
// drawn.
TEST_F(Window, LaterHintsSweepTenStripsFromTheRightBeforeTheText) {
    newGame();
    deal();
    for (int round = 0; round < 2; ++round) {
        Point a{-1, -1}, b{-1, -1};
        // Takes the first place that still holds a word with its back shown, then locates both
        // cards of that word.
        for (int r = 0; r < 4 && a.x < 0; ++r)
            for (int c = 0; c < 4 && a.x < 0; ++c)
                if (game().place(r, c).cell.WordId > 0 && game().place(r, c).back.shown) {
                    a = find(game().place(r, c).cell.WordId, kWordCard);
                    b = find(game().place(r, c).cell.WordId, kMeaningCard);
                }
        turn(a);
        turn(b);
        if (round == 0) {
            hint();
            fade();
            continue;
        }
        // For each tick, scans columns leftward from x = 400 while every pixel of the column is
        // the Highlight colour; the x where this stops is the right end of what is still drawn.
        const QColor back = w->palette().color(QPalette::Highlight);
        std::vector<int> clearedRight;
        while (w->tHint().isActive()) {
            w->tHintTimer();
            const QImage img = w->HintImage()->pixmap().toImage();
            int x = 400;
            while (x > 0) {
                bool plain = true;
                for (int y = 0; y < 100 && plain; ++y) plain = img.pixelColor(x - 1, y) == back;
                if (!plain) break;
                --x;
            }
            clearedRight.push_back(x);
        }
        // Each strip clears 40 more pixels from the right (at least: the text may not reach the
        // edge); the last tick draws the new text.
        ASSERT_EQ(clearedRight.size(), 12u);
        for (size_t i = 1; i + 1 < clearedRight.size(); ++i) EXPECT_LE(clearedRight[i], 400 - 40 * int(i)) << i;
        EXPECT_EQ(clearedRight[10], 0);
        EXPECT_GT(clearedRight[11], 0);
        // The new hint names the card turned in this round.
        EXPECT_EQ(game().hint().word, game().place(a.x, a.y).cell.Text);
    }
}

// Delete triggers actAlready, and with no card open it asks nothing.
TEST_F(Window, RightClickOnTheOpenFaceAndDelAskForMastery) {
    newGame();
    deal();
    QAction* del = w->findChild<QAction*>(QStringLiteral("actAlready"));
    EXPECT_EQ(del->shortcut(), QKeySequence(Qt::Key_Delete));
    del->trigger();
    EXPECT_TRUE(prompter.shown.empty());  // no open card
    const Point p{2, 1};
    // A right click on a back turns it as a left click does, and the turned place becomes cur().
    press(w->ArrBack(p.x, p.y), Qt::RightButton);  // a right click on a back turns it
    for (int i = 0; i < 100 && w->tTurn().isActive(); ++i) w->tTurnTimer();
    const int id = game().place(p.x, p.y).cell.WordId;
    EXPECT_EQ(game().cur(), p);
    // Answering No leaves the grade unrecorded; Delete answered with Yes sets grade 20, and the
    // card stays on the table.
    prompter.answers = {Answer::No};
    press(w->ArrView(p.x, p.y), Qt::RightButton);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.lastText(), "是否将该单词的熟悉程度设为最高级？");
    EXPECT_FALSE(grade(id).isValid());
    prompter.answers = {Answer::Yes};
    del->trigger();
    EXPECT_EQ(grade(id).toInt(), 20);
    EXPECT_TRUE(w->ArrView(p.x, p.y)->isVisible());  // the card stays
}

// Pausing mid-deal shows 继续, and the deal's end restores 暂停 and enables the backs; a later pause
// disables them, so a press starts no turn until play resumes.
TEST_F(Window, PauseDisablesTheCardsAndADealEndsIt) {
    newGame();
    w->tDealTimer();
    w->sbStop()->click();
    EXPECT_EQ(w->sbStop()->text(), "继续");
    deal();
    EXPECT_EQ(w->sbStop()->text(), "暂停");
    EXPECT_TRUE(w->ArrBack(0, 0)->isEnabled());
    w->sbStop()->click();
    EXPECT_FALSE(w->ArrBack(0, 0)->isEnabled());
    press(w->ArrBack(0, 0));
    EXPECT_FALSE(w->tTurn().isActive());
    w->sbStop()->click();
    EXPECT_TRUE(w->ArrBack(0, 0)->isEnabled());
}

TEST_F(Window, ChoosingTheRectangleStartsANewGameAtOnce) {
    newGame();
    deal();
    // Choosing the rectangle starts a new deal at once, with columns 140 pixels apart and rows 80
    // apart.
    w->rgAlign()->button(0)->click();
    EXPECT_EQ(game().layout(), Layout::Rectangle);
    EXPECT_TRUE(w->tDeal().isActive());
    deal();
    EXPECT_EQ(w->ArrBack(0, 1)->x() - w->ArrBack(0, 0)->x(), 140);
    EXPECT_EQ(w->ArrBack(1, 0)->y() - w->ArrBack(0, 0)->y(), 80);
}

TEST_F(Window, AWiderTableMovesEveryCardAndShadowToItsNewPlace) {
    newGame();
    deal();
    // The side column's width follows its scroll bar through a later layout pass: the table has
    // its settled width before it is widened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPoint before = w->ArrBack(0, 0)->pos();
    // 200 more pixels of width move card (0,0) right by 100, half of the added width.
    w->resize(1480, 900);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(game().tableWidth(), w->BackPanel()->width());
    EXPECT_EQ(w->ArrBack(0, 0)->pos(), before + QPoint(100, 0));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Each face sits at placeXY for its place, and each shadow 5 pixels right and down
            // from it.
            const Point p = game().placeXY(r, c);
            EXPECT_EQ(w->ArrView(r, c)->pos(), QPoint(p.x, p.y));
            EXPECT_EQ(w->ArrShadow(r, c)->pos(), QPoint(p.x + 5, p.y + 5));
        }
    EXPECT_EQ(w->lgImage()->x(), w->BackPanel()->width() - 125);

    // Dragging the splitter beside the table does the same.
    auto* split = qobject_cast<QSplitter*>(w->BackPanel()->parentWidget());
    ASSERT_NE(split, nullptr);
    const int width = w->BackPanel()->width();
    // Taking 100 pixels from the table moves card (0,0) back by 50, ending 50 right of where it
    // started.
    split->setSizes({224, split->sizes().at(1) - 100});
    EXPECT_EQ(w->BackPanel()->width(), width - 100);
    EXPECT_EQ(w->ArrBack(0, 0)->pos(), before + QPoint(50, 0));
}

// Quitting asks first: No keeps the window shown, Yes hides it.
TEST_F(Window, TheMenuItemAndTheButtonAskBeforeQuitting) {
    prompter.answers = {Answer::No};
    w->miQuit()->trigger();
    EXPECT_EQ(prompter.lastText(), "点击[是]回到主界面，[否]继续游戏！");
    EXPECT_TRUE(w->isVisible());
    prompter.answers = {Answer::Yes};
    w->miQuit()->trigger();
    EXPECT_FALSE(w->isVisible());
}

// With the leaving rule on and the least score not reached, close() is refused with a notice
// titled 提示; once the rule is off again, close() succeeds.
TEST_F(Window, TheLeavingRuleKeepsTheWindowOpenBelowTheLeastScore) {
    w->rgInte()->button(1)->click();
    EXPECT_TRUE(w->spInte()->isEnabled());
    EXPECT_FALSE(w->close());
    EXPECT_EQ(prompter.lastText(), "积分不够，不能退出游戏");
    EXPECT_EQ(prompter.shown.back().title, "提示");
    EXPECT_TRUE(w->isVisible());
    w->spInte()->setValue(5);
    w->rgInte()->button(0)->click();
    EXPECT_TRUE(w->close());
}

// The least-score box takes no input while "否" is chosen, and looks it: no white field, no black digits.
TEST_F(Window, TheLeastScoreBoxLooksDisabledWhileTheRuleIsOff) {
    // Samples the field colour a third of the way across, 3 pixels above the bottom edge, and the
    // darkest grey in the left third inside a 2-pixel border.
    auto look = [this] {
        const QImage img = w->spInte()->grab().toImage();
        const QColor field = img.pixelColor(img.width() / 3, img.height() - 3);
        int darkest = 255;
        for (int y = 2; y < img.height() - 2; ++y)
            for (int x = 2; x < img.width() / 3; ++x) darkest = std::min(darkest, qGray(img.pixel(x, y)));
        return std::pair{field, darkest};
    };
    ASSERT_FALSE(w->spInte()->isEnabled());
    auto [field, darkest] = look();
    EXPECT_NE(field, QColor(Qt::white));
    EXPECT_GT(darkest, 100);
    w->rgInte()->button(1)->click();
    std::tie(field, darkest) = look();
    EXPECT_EQ(field, QColor(Qt::white));
    EXPECT_LT(darkest, 40);
}

// A close asked for while a pair fades waits for the end of the fade.
TEST_F(Window, ACloseDuringTheFadeWaitsForItsEnd) {
    // Five frames into the fade, close() is refused and sbNew leaves the faces shown; when the
    // fade ends the window hides, and processing the deferred deletes deletes it.
    newGame();
    deal();
    const auto [wp, mp] = pair();
    turn(wp);
    turn(mp);
    ASSERT_TRUE(w->tFade().isActive());
    for (int i = 0; i < 5; ++i) w->tFadeTimer();
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    w->sbNew()->click();  // also waits
    EXPECT_TRUE(w->ArrView(wp.x, wp.y)->isVisible());
    fade();
    EXPECT_FALSE(w->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

}  // namespace
