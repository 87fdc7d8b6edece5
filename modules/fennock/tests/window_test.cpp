// The hand game's window in this process: the entry, the notifications of the link (sent to the
// window as the link sends them), the option dialog's rules, the word books of a round, and what the
// play field and the side panel show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryFile>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <climits>
#include <cstring>
#include <stdexcept>

#include "Fennock.h"
#include "MainUnit.h"
#include "OptUnit.h"
#include "game_data.h"
#include "mediapak/mediapak.h"
#include "qvtest/app.h"
#include "db/testdb.h"
#include "text/qgb2312.h"
#include "tobrin/tobrin.h"
#include "ui/fonts.h"
#include "ui/prompter.h"
#include "win/window.h"

using namespace qv::fennock;

namespace {

// The tests' desktop is 1280 x 1024, where the game window fits with room to centre it.
const bool kDesktop = [] {
    // Static, so the file and its name outlive the lambda while the platform reads it when the
    // application is created.
    static QTemporaryFile config;
    if (!config.open()) return false;
    // One screen of 1280 x 1024 at 96 dpi with a pixel ratio of 1, so the widget coordinates the
    // tests use are also pixel coordinates.
    config.write(R"({"screens":[{"name":"desk","x":0,"y":0,"width":1280,"height":1024,)"
                 R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    config.flush();
    // Takes effect only if set before the application object exists; being a namespace-scope
    // initializer, it runs before any test's SetUp creates the app.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    // SetUp asserts this value, so a config file that cannot be written fails every test rather
    // than running on another desktop.
    return true;
}();

// Fixed thresholds on the channels; magenta also needs a nonzero alpha, so fully transparent
// pixels never count as magenta.
bool reddish(QRgb c) { return qRed(c) > 120 && qGreen(c) < 70 && qBlue(c) < 90; }
bool magenta(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) > 200 && qAlpha(c) > 0; }

int count(const QImage& image, const QRect& area, bool (*is)(QRgb)) {
    // QRect's right and bottom are inclusive, so the loops cover exactly the area; the area must
    // lie within the image.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += is(image.pixel(x, y));
    return n;
}

// The launcher's main window as the game sees it: counts its WM_GAMECLOSED notices.
struct Launcher {
    QObject object;
    int closed = 0;
    // Only WM_GAMECLOSED is counted; any other message passes through and answers 0.
    HWND hwnd = RegisterWindow(&object, [this](UINT msg, WPARAM, LPARAM) -> LRESULT {
        closed += msg == WM_GAMECLOSED;
        return 0;
    });
};

struct Window : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(kDesktop);
        qvtest::app("fennock_tests");
        qv::ui::setupFonts();
        // The media lookup is pointed at the test database's directory; TearDown resets it to an
        // empty path.
        qv::media::setLauncherDir(db.dir());
        // Words go into two database books: the job words into the one position 12 maps to, and
        // the low words into another, so the card texts show which book a round drew from.
        db.addWords(30, QStringLiteral("job"), 16);  // the database's book for 职称B
        db.addWords(30, QStringLiteral("low"), 12);
        // The host's own options choose 职称B.
        OptionFile(db.dir()).writeOptions(GameOpt{15000, QStringLiteral("12"), 3});
        info = qv::shared::MakeGameLaunchInfo(3, QStringLiteral("小张"), &db.connection(), launcher.hwnd);
        InitGame(&info);
        form = gameWindow();
        // Every test needs the window, so a missing one stops the test here.
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override {
        // Closing the window and flushing deferred deletes lets the next InitGame find no window
        // left over.
        if (gameWindow()) gameWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        qv::media::setLauncherDir(QString());
    }
    LRESULT notify(int code, const void* data = nullptr) {
        // Goes through SendMessage, so the window has handled the notification before notify
        // returns, and each expectation can follow it directly.
        return SendMessage(form->handle(), WM_GAMENOTIFY, WPARAM(code), LPARAM(data));
    }
    // For plain values such as the ready flag; the LPARAM(1) casts choose this overload.
    LRESULT notify(int code, LPARAM value) { return SendMessage(form->handle(), WM_GAMENOTIFY, WPARAM(code), value); }
    // Links, presses start and marks the peer ready; the host then sends its options and waits for
    // GN_GAME_DATA_SENT, while a client waits for GN_GAME_DATA.
    void readyBoth(bool asHost) {
        notify(asHost ? GN_ACCEPTED : GN_CONNECTED);
        form->StartButtonClick();
        notify(GN_PEER_READY, LPARAM(1));
    }
    // The play field as the screen shows it after the launcher's idle call.
    QImage field() {
        QCoreApplication::processEvents();
        // The launcher's idle call draws the field, so without it the grab would not show the
        // latest state.
        Idle();
        return form->MainPanel->grab().toImage();
    }
    // This player's ready picture at the field's bottom right (green).
    bool readyShown() {
        const QImage f = field();
        // More than 100 greenish pixels in the 90 x 20 area counts as the ready picture being
        // shown.
        return count(f, QRect(680, 675, 90, 20), [](QRgb c) { return qGreen(c) > 150 && qRed(c) < 160; }) > 100;
    }
    void press(QEvent::Type type, Qt::MouseButton button) {
        // 20 pixels into the fourth column, low on the field.
        const QPointF at(3 * RoundModel::kCardWidth + 20, 600);
        QMouseEvent e(type, at, form->MainPanel->mapToGlobal(at), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(form->MainPanel, &e);
        // Every press is followed by a release at the same point with no buttons held, as a real
        // click would be.
        QMouseEvent up(QEvent::MouseButtonRelease, at, form->MainPanel->mapToGlobal(at), button, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(form->MainPanel, &up);
    }

    qv::testdb::TempDatabase db;
    Launcher launcher;
    // Records each box the window shows, in order, so the tests read boxes.shown instead of
    // waiting on a dialog.
    qv::ui::ScriptedPrompter boxes;
    // Zeroed, then filled by MakeGameLaunchInfo; tests that need another player name rebuild it.
    TGameLaunchInfo info{};
    TMainForm* form = nullptr;
};

TEST_F(Window, ClosingTheWindowPostsOneNoticeToTheLauncher) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quorvel - Tarrowind"));
    // The close deletes the window later, so deferred deletes and posted events are run before the
    // notice is counted.
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(gameWindow(), nullptr);
    EXPECT_EQ(launcher.closed, 1);
}

TEST_F(Window, CreationFailingHalfwayPostsExactlyOneNotice) {
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // The first window's close has already posted a notice, so the count starts again from 0.
    launcher.closed = 0;
    // The hook throws after the window is made: InitGame must still post exactly one notice, show
    // the error box and leave no window.
    g_afterCreate = [](TMainForm&) { throw std::runtime_error("half made"); };
    InitGame(&info);
    // Reset at once, so the TearDown and later tests create windows normally.
    g_afterCreate = nullptr;
    QCoreApplication::processEvents();
    EXPECT_EQ(launcher.closed, 1);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back().text, QStringLiteral("启动游戏出现错误."));
    EXPECT_EQ(gameWindow(), nullptr);
}

TEST_F(Window, TheClientStartsWithTheHostsClampedOptionsAndItsBooksMapped) {
    readyBoth(false);
    // Out-of-range values: the round starts on 1000 and 6 instead of 500 and 40.
    const QByteArray data = gameData("12", 500, 40);  // position 12 is 职称B, book 16
    notify(GN_GAME_DATA, data.constData());
    ASSERT_TRUE(form->round().playing());
    EXPECT_EQ(form->roundOptions(), (GameOpt{1000, QStringLiteral("12"), 6}));
    // Label4 shows the 1000 as whole seconds.
    EXPECT_EQ(form->Label4->text(), QStringLiteral("1秒/层"));
    // No card in row 0 may come from the low words, so position 12 was mapped to its book rather
    // than taken as a book number.
    for (int c = 0; c < kBoardColumns; ++c) {
        const QString t = qv::text::fromGb2312(form->round().text(c, 0));
        EXPECT_FALSE(t.startsWith(QStringLiteral("low"))) << t.toStdString();
    }
    // A second game data while playing starts nothing new.
    const BoardCard* first = form->round().card(0, 0);
    notify(GN_GAME_DATA, data.constData());
    EXPECT_EQ(form->round().card(0, 0), first);
}

TEST_F(Window, GameDataAndItsAnswerActOnlyWhereTheyBelong) {
    const QByteArray data = gameData("1", 3000, 2);
    // With no link, the data starts nothing.
    notify(GN_GAME_DATA, data.constData());  // not linked
    EXPECT_FALSE(form->round().playing());
    notify(GN_ACCEPTED);
    notify(GN_GAME_DATA, data.constData());  // the host never takes options from the client
    notify(GN_GAME_DATA_SENT);               // nothing was sent
    EXPECT_FALSE(form->round().playing());
    form->StartButtonClick();
    // Only once both sides are ready does the host send its options, so only the GN_GAME_DATA_SENT
    // after that starts the round.
    notify(GN_PEER_READY, LPARAM(1));  // now the game data goes out
    notify(GN_GAME_DATA_SENT);
    EXPECT_TRUE(form->round().playing());
}

TEST_F(Window, AClientThatCannotStartTellsTheHostWhichThenDoesNotStart) {
    // The client side: no words in the host's books.
    readyBoth(false);
    EXPECT_TRUE(form->ReadyImage->isVisible());
    EXPECT_TRUE(readyShown());
    // Position 0 gives no words in this database, so the client cannot start on these options.
    const QByteArray data = gameData("0", 3000, 2);
    notify(GN_GAME_DATA, data.constData());
    EXPECT_FALSE(form->round().playing());
    EXPECT_FALSE(form->ownReady());
    EXPECT_TRUE(form->StartButton->isEnabled());
    EXPECT_FALSE(form->ReadyImage->isVisible());
    // Only the host can change the books: the client reads why in the chat, and no box asks it to act.
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(
        form->RichViewEdit->toPlainText().contains(QStringLiteral("主控端所选的词库中没有单词，无法开始游戏.")));
    EXPECT_FALSE(readyShown());

    // The host side: the peer's lost round before the start cancels it, and both ready marks go.
    notify(GN_PEER_GONE);
    readyBoth(true);
    // The client's lost round arrives before the host's data is confirmed, so the confirmation
    // that follows must not start a round.
    notify(GN_PEER_LOST);
    notify(GN_GAME_DATA_SENT);
    EXPECT_FALSE(form->round().playing());
    EXPECT_TRUE(form->StartButton->isEnabled());
    EXPECT_FALSE(form->ReadyImage->isVisible());
    EXPECT_FALSE(readyShown());
    EXPECT_TRUE(form->RichViewEdit->toPlainText().contains(QStringLiteral("对方无法开始游戏.")));
    // The next press waits for the client to be ready again: no round alone.
    form->StartButtonClick();
    // The peer is no longer ready, so sending is confirmed without a round starting.
    notify(GN_GAME_DATA_SENT);
    EXPECT_FALSE(form->round().playing());
    notify(GN_PEER_READY, LPARAM(1));
    notify(GN_GAME_DATA_SENT);
    EXPECT_TRUE(form->round().playing());
}

TEST_F(Window, ThePeersLossOrDepartureWinsTheRound) {
    // Each notification is tried on a fresh link; GN_PEER_GONE at the end of each pass clears it
    // for the next.
    for (int code : {GN_PEER_LOST, GN_PEER_GONE}) {
        readyBoth(true);
        notify(GN_GAME_DATA_SENT);
        ASSERT_TRUE(form->round().playing());
        const int won = form->round().won();
        // One word card in the first cell and all else zero, including a score of 0.
        const std::int32_t kinds[91] = {kBoardCardWord};
        // Sent first because, as the session cases show, a loss only wins once the peer has dealt.
        notify(GN_PEER_BOARD, kinds);  // the peer's round is under way
        notify(code);
        EXPECT_FALSE(form->round().playing());
        EXPECT_EQ(form->round().won(), won + 1);
        // After the loop no link remains, so chat sending is off and linking is possible again.
        notify(GN_PEER_GONE);
    }
    EXPECT_FALSE(form->SendButton->isEnabled());
    EXPECT_TRUE(form->LinkButton->isEnabled());
}

TEST_F(Window, AStartThatFailsOnEitherSideScoresNoRound) {
    // The joiner started on the host's options; the host, without words for them, could not.
    readyBoth(false);
    const QByteArray data = gameData("12", 3000, 2);
    notify(GN_GAME_DATA, data.constData());
    ASSERT_TRUE(form->round().playing());
    notify(GN_PEER_LOST);
    EXPECT_FALSE(form->round().playing());
    // The round ended without being scored: both counts stay at zero.
    EXPECT_EQ(form->Label12->text(), QStringLiteral("0 胜 0 负"));
    EXPECT_FALSE(form->ReStartButton->isVisible());
    EXPECT_TRUE(form->StartButton->isEnabled());
    EXPECT_TRUE(form->RichViewEdit->toPlainText().contains(QStringLiteral("对方无法开始游戏.")));
    const QImage f = field();
    // No near-yellow pixel anywhere in the field: no result picture was drawn for the unscored
    // round.
    EXPECT_EQ(count(f, f.rect(), [](QRgb c) { return qRed(c) > 230 && qGreen(c) > 190 && qBlue(c) < 90; }), 0)
        << "a result picture";

    // The host's side: its own books give no words, so it is told, and counts nothing either.
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Position 0 gives no words here, so this new host cannot start on its own options.
    OptionFile(db.dir()).writeOptions(GameOpt{15000, QStringLiteral("0"), 3});
    InitGame(&info);
    form = gameWindow();
    ASSERT_NE(form, nullptr);
    readyBoth(true);
    std::int32_t dealt[91] = {};
    // One word card at the start of each column's run of 15 entries.
    for (int c = 0; c < kBoardColumns; ++c) dealt[15 * c] = kBoardCardWord;
    notify(GN_PEER_BOARD, dealt);  // the joiner's first row
    notify(GN_GAME_DATA_SENT);
    EXPECT_FALSE(form->round().playing());
    EXPECT_EQ(form->Label12->text(), QStringLiteral("0 胜 0 负"));
    const QImage view = form->Image3->pixmap().toImage();
    // No bright pixel in the opponent's view, so the board that came before the failed start is
    // not shown.
    EXPECT_EQ(count(view, view.rect(), [](QRgb c) { return qRed(c) + qGreen(c) + qBlue(c) > 450; }), 0)
        << "the joiner's ended round";
    // The box is posted, so it appears only after events are processed.
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("所选的词库中没有单词，无法开始游戏."));

    // When the joiner could not start on those books, the host is told they give no words.
    boxes.shown.clear();
    form->StartButtonClick();
    notify(GN_PEER_READY, LPARAM(1));
    // The client reported a lost round before the start; since these options give this host no
    // words either, it gets the no-words box, not the chat line.
    notify(GN_PEER_LOST);
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("所选的词库中没有单词，无法开始游戏."));
    EXPECT_FALSE(form->RichViewEdit->toPlainText().contains(QStringLiteral("对方无法开始游戏.")));
}

TEST_F(Window, ChatIsPlainTextOfCappedLengthAndAFailedJoinBoxWaitsForTheHandler) {
    notify(GN_CONNECTED);
    // Markup followed by 2000 characters, to test both how the line is shown and how long it may
    // be.
    const QByteArray talk = "<b>bold</b>" + QByteArray(2000, 'x');
    notify(GN_PEER_TALK, talk.constData());
    const QString shown = form->RichViewEdit->toPlainText();
    // The tags appear as literal text, so the chat line was not read as rich text.
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>bold</b>")));
    EXPECT_LE(shown.size(), TMainForm::kMaxChatChars + 40 + 1);

    notify(GN_CONNECT_FAILED);
    // The failed-join box is not shown inside the notification; it appears only once the event
    // loop runs.
    EXPECT_TRUE(boxes.shown.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("无法连接到指定的游戏."));
}

TEST_F(Window, BothLinkButtonsAreDisabledWhileLinked) {
    auto linkButtons = [this] { return std::pair{form->HostButton->isEnabled(), form->LinkButton->isEnabled()}; };
    EXPECT_EQ(linkButtons(), std::pair(true, true));
    for (int code : {GN_ACCEPTED, GN_CONNECTED}) {
        notify(code);
        // The code is streamed with a failure so it shows which link kind left a button on.
        EXPECT_EQ(linkButtons(), std::pair(false, false)) << code;
        notify(GN_PEER_GONE);
        EXPECT_EQ(linkButtons(), std::pair(true, true)) << code;
    }
    readyBoth(true);
    notify(GN_GAME_DATA_SENT);
    ASSERT_TRUE(form->round().playing());
    // Both buttons stay off while a round is running.
    EXPECT_EQ(linkButtons(), std::pair(false, false));
    // Their handlers do nothing either: no waiting dialog over the running board.
    int dialogs = 0;
    // Any modal dialog the clicks open is counted and closed by the timer, so a stray dialog
    // cannot block the test.
    QTimer::singleShot(0, [&] {
        if (auto* d = QApplication::activeModalWidget()) {
            ++dialogs;
            d->close();
        }
    });
    form->suiImageButton2Click();
    form->LinkButton1Click();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(form->round().playing());
}

TEST_F(Window, LongNamesAreElidedWithinTheChat) {
    // 50-character nicknames reach the game cut to 32 bytes, the peer's as well as this player's.
    for (const QString& name : {QString(50, u'W'), QString(50, u'名')}) {
        form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        info = qv::shared::MakeGameLaunchInfo(3, name, &db.connection(), launcher.hwnd);
        InitGame(&info);
        form = gameWindow();
        ASSERT_NE(form, nullptr);
        notify(GN_ACCEPTED);
        // The name as the launch info carries it, already cut, which is also what the peer's lines
        // would carry.
        const QByteArray cut(info.UserName);
        for (const QByteArray& peerLine : {cut + qv::text::toGb2312(QStringLiteral(" 进入了房间.")),
                                           cut + qv::text::toGb2312(QStringLiteral(" 说:你好"))})
            notify(GN_PEER_TALK, peerLine.constData());
        form->ChatEdit->setText(QStringLiteral("加油"));
        form->SendButtonClick();
        QCoreApplication::processEvents();

        QTextDocument* chat = form->RichViewEdit->document();
        // The width available to text: the viewport less the document margin on each side.
        const int textWidth = form->RichViewEdit->viewport()->width() - 2 * int(chat->documentMargin());
        int lines = 0;
        for (QTextBlock b = chat->begin(); b.isValid(); b = b.next()) {
            if (b.text().isEmpty()) continue;
            ++lines;
            // Called for its side effect of laying the block out, so that lineAt(0) exists below.
            chat->documentLayout()->blockBoundingRect(b);  // lays the block out
            const QTextLine first = b.layout()->lineAt(0);
            // Only the first visual line is checked: it must hold the cut name, the ellipsis and
            // the rest of the prefix.
            const QString row = b.text().left(first.textLength());
            EXPECT_TRUE(b.text().startsWith(name.left(4))) << b.text().toStdString();
            EXPECT_TRUE(row.contains(u'…')) << row.toStdString();
            EXPECT_TRUE(row.contains(QStringLiteral(" 说:")) || row.endsWith(QStringLiteral(" 进入了房间.")))
                << row.toStdString();
            EXPECT_LE(first.naturalTextWidth(), textWidth) << row.toStdString();
        }
        // Three non-empty blocks: the peer's announcement, the peer's talk and this player's own
        // line.
        EXPECT_EQ(lines, 3);
        // What goes to the peer keeps the whole name.
        EXPECT_EQ(qv::text::fromGb2312(cut).size(), name.front() == u'W' ? 32 : 16);
    }
    // The chat box itself must still fit inside the window after the rebuilds.
    EXPECT_TRUE(form->rect().contains(form->RichViewEdit->geometry()));
}

TEST_F(Window, TheOptionDialogIsOnlyForAnIdleHost) {
    notify(GN_CONNECTED);
    // A client cannot open the options: the call shows a box instead of the dialog.
    form->OptButtonClick();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("只能在游戏的主控端进行游戏设置."));
    notify(GN_PEER_GONE);
    notify(GN_ACCEPTED);
    form->StartButtonClick();
    // A host that has pressed start is refused as well, with a second box.
    form->OptButtonClick();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("游戏进行中或准备后，不能进行设置，请在结束游戏以后再试."));
}

TEST_F(Window, TheOpponentsBoardAndScoreAreShown) {
    notify(GN_ACCEPTED);
    std::int32_t kinds[91] = {};
    kinds[0] = kBoardCardWord;
    kinds[15] = 48;  // fading: an empty cell
    // Index 90 carries the score that Label6 shows after this player's own 0.
    kinds[90] = 4;
    notify(GN_PEER_BOARD, kinds);
    EXPECT_EQ(form->round().opponentScore(), 4);
    EXPECT_EQ(form->Label6->text(), QStringLiteral("0 / 4"));
}

TEST_F(Window, EveryPressTakesTheDoubleClickToo) {
    readyBoth(true);
    notify(GN_GAME_DATA_SENT);
    ASSERT_TRUE(form->round().playing());
    // Deals three times so that there are cards under the press point.
    for (int i = 0; i < 3; ++i) form->round().dealNow();
    press(QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(form->round().handCount(), 1);
    // A double-click event counts as another press rather than being dropped as part of the first
    // click.
    press(QEvent::MouseButtonDblClick, Qt::LeftButton);
    EXPECT_EQ(form->round().handCount(), 2);
    // The right press changes the hand first, and the double-click after it leaves one card.
    press(QEvent::MouseButtonPress, Qt::RightButton);
    press(QEvent::MouseButtonDblClick, Qt::LeftButton);
    EXPECT_EQ(form->round().handCount(), 1);
}

TEST_F(Window, TheWindowIsCentredOnTheDesktop) {
    QCoreApplication::processEvents();
    const QRect desk = form->screen()->availableGeometry();
    const QRect frame = form->frameGeometry();
    EXPECT_EQ(desk.size(), QSize(1280, 1024));
    // One pixel of slack for halving odd sizes.
    EXPECT_LE(std::abs(frame.center().x() - desk.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - desk.center().y()), 1);
    // When the window is larger than the area, the result is the area's corner, never a negative
    // position.
    EXPECT_EQ(TMainForm::centredOn(QRect(0, 0, 800, 600), QSize(1020, 750)), QPoint(0, 0));
}

TEST_F(Window, EveryControlLiesWithinTheClientArea) {
    // The window has a fixed size, which the containment checks below depend on.
    EXPECT_EQ(form->size(), QSize(1016, 729));
    for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Top-level windows have their own geometry, so only widgets inside the form are checked.
        if (w->isWindow()) continue;
        // The name and text are printed so a failure shows which control sticks out.
        EXPECT_TRUE(form->rect().contains(w->geometry()))
            << qPrintable(w->objectName()) << " " << qPrintable(w->property("text").toString());
    }
}

TEST_F(Window, TheOptionDialogShowsEveryBookWhole) {
    TOptForm dialog(GameOpt{15000, QStringLiteral("13"), 3}, form);
    dialog.show();
    QCoreApplication::processEvents();
    QListWidget* books = dialog.CheckListBox1;
    // Each book is one row of the list, and each row must fit inside the viewport without
    // clipping.
    ASSERT_EQ(books->count(), 14);
    for (int i = 0; i < books->count(); ++i)
        EXPECT_TRUE(books->viewport()->rect().contains(books->visualItemRect(books->item(i)))) << i;
}

TEST_F(Window, TheLastFrameIsPresentedAgainWhereverTheWindowMoves) {
    // Rows of the field: the red band, a row above it, and one near the bottom.
    const int band = 662, above = 640, bottom = 717;
    QImage f = field();
    EXPECT_TRUE(reddish(f.pixel(400, band)));
    EXPECT_FALSE(reddish(f.pixel(400, above)));
    // After the move the frame must be drawn again in full: the band is in place and no area is
    // left black.
    form->move(form->pos() + QPoint(40, 30));
    f = field();
    EXPECT_TRUE(reddish(f.pixel(400, band)));
    EXPECT_FALSE(reddish(f.pixel(400, above)));
    EXPECT_NE(f.pixel(400, bottom), qRgb(0, 0, 0));
    EXPECT_NE(f.pixel(10, 5), qRgb(0, 0, 0));
}

TEST_F(Window, PicturesBesideTheFieldAreDrawnKeyed) {
    notify(GN_ACCEPTED);
    std::int32_t kinds[91] = {};
    // Alternating kinds fill all 90 cells of the opponent's board.
    for (int i = 0; i < 90; ++i) kinds[i] = i % 2 ? kBoardCardWord : kBoardCardMeaning;
    notify(GN_PEER_BOARD, kinds);
    notify(GN_PEER_READY, LPARAM(1));
    ASSERT_TRUE(form->ReadyImage->isVisible());
    const QImage view = form->Image3->grab().toImage();
    // No magenta left in either picture: the key colour was made transparent, as the transparent
    // top-left pixel of the ready picture also shows.
    EXPECT_EQ(count(view, view.rect(), magenta), 0);
    const QImage ready = form->ReadyImage->pixmap().toImage();
    EXPECT_EQ(count(ready, ready.rect(), magenta), 0);
    EXPECT_EQ(qAlpha(ready.pixel(0, 0)), 0);
}

TEST_F(Window, TheOpponentsSmallBoardKeepsItsLinesAndCardFrames) {
    notify(GN_ACCEPTED);
    const auto light = [](QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); };
    // The empty board: the field's column lines, one every card width, still show.
    QImage view = form->Image3->pixmap().toImage();
    for (int k = 1; k < kBoardColumns; ++k) {
        // A column line at k card widths across the field, scaled into the view by its width over
        // 816.
        const int x = k * RoundModel::kCardWidth * view.width() / 816;
        int brightest = 0;
        for (int dx = -1; dx <= 1; ++dx)
            brightest = std::max(brightest, light(view.pixel(x + dx, 80)) - light(view.pixel(x - 3, 80)));
        EXPECT_GE(brightest, 4) << "line " << k;
    }
    // A full board: every card keeps its frame, so neighbours stay apart.
    std::int32_t kinds[91] = {};
    for (int i = 0; i < 90; ++i) kinds[i] = kBoardCardWord;
    notify(GN_PEER_BOARD, kinds);
    view = form->Image3->pixmap().toImage();
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 14; ++i) {
            // Each card takes 30 x 12 pixels in the small view; its right and bottom edges must be
            // darker than its centre by more than 60.
            const int centre = light(view.pixel(30 * j + 15, 12 * i + 6));
            EXPECT_LT(light(view.pixel(30 * j + 29, 12 * i + 6)), centre - 60) << "right edge " << j << "," << i;
            EXPECT_LT(light(view.pixel(30 * j + 15, 12 * i + 11)), centre - 60) << "bottom edge " << j << "," << i;
        }
}

TEST_F(Window, APeersScoreStaysWithinItsLabel) {
    notify(GN_ACCEPTED);
    std::int32_t kinds[91] = {};
    // The largest score the link can carry; the label must show the cap and still fit.
    kinds[90] = INT_MAX;
    notify(GN_PEER_BOARD, kinds);
    EXPECT_EQ(form->Label6->text(), QStringLiteral("0 / %1").arg(SessionModel::kMaxPeerScore));
    EXPECT_LE(QFontMetrics(form->Label6->font()).horizontalAdvance(form->Label6->text()), form->Label6->width());
}

TEST_F(Window, ACardsTextKeepsClearOfItsEdges) {
    // Column 0 and 4, row 0, with nobody playing: no highlight, base marker or hand.
    form->round().placeForTest(0, 0, 1, kBoardCardMeaning, qv::text::toGb2312(QStringLiteral("adj. 轻的；n. 灯；光")));
    form->round().placeForTest(4, 0, 2, kBoardCardWord, "international");
    form->round().redrawIdle();
    const QImage f = field();
    auto ink = [](QRgb c) { return qRed(c) < 30 && qGreen(c) < 30 && qBlue(c) < 30; };
    for (int x0 : {0, 4 * RoundModel::kCardWidth}) {
        const QRect card(x0, 0, RoundModel::kCardWidth, RoundModel::kCardHeight);
        EXPECT_GT(count(f, card, ink), 20) << x0;  // the text is there
        // Strips 7 pixels wide at the left and right edges of each card hold no dark ink.
        EXPECT_EQ(count(f, QRect(x0, 0, 7, RoundModel::kCardHeight), ink), 0) << x0;
        EXPECT_EQ(count(f, QRect(x0 + RoundModel::kCardWidth - 7, 0, 7, RoundModel::kCardHeight), ink), 0) << x0;
    }
}

TEST_F(Window, TheLinkDialogsAreWideEnoughForTheirCaptions) {
    QStringList seen;
    // The check runs from the event loop of the modal dialog opened next, then rejects it so the
    // click returns.
    auto inspect = [&] {
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            QFont title = QApplication::font();
            title.setBold(true);
            seen << d->windowTitle();
            // The dialog must be at least 120 pixels wider than its title set in bold.
            EXPECT_GE(d->width(), QFontMetrics(title).horizontalAdvance(d->windowTitle()) + 120) << d->width();
            d->reject();
        });
    };
    inspect();
    form->suiImageButton2Click();
    // An address must be set first, or there is no connecting dialog to open.
    form->IPEdit->setText(QStringLiteral("127.0.0.1"));
    inspect();
    form->LinkButton1Click();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("等待游戏连接"), QStringLiteral("正在连接")}));
    // After the connecting dialog is rejected, linking is possible again.
    EXPECT_TRUE(form->LinkButton->isEnabled());
}

TEST_F(Window, TheLocalAddressIsNotALoopbackOne) {
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The address sources are replaced only for this InitGame and restored at once, so later tests
    // are not affected.
    const auto saved = g_localAddresses;
    g_localAddresses = {[] { return QStringList{QStringLiteral("127.0.1.1")}; },
                        [] {
                            return QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("10.77.0.1")};
                        }};
    InitGame(&info);
    g_localAddresses = saved;
    ASSERT_NE(gameWindow(), nullptr);
    // Both loopback forms are skipped, so the first other entry is the one shown.
    EXPECT_EQ(gameWindow()->Label10->text(), QStringLiteral("本机地址:10.77.0.1"));
}

}  // namespace
