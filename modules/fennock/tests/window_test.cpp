// The hand game's window in this process: the entry, the notifications of the link (sent to the
// window as the link sends them), the option dialog's rules and the word books of a round.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <cstring>
#include <stdexcept>

#include "Fennock.h"
#include "MainUnit.h"
#include "mediapak/mediapak.h"
#include "qvtest/app.h"
#include "db/testdb.h"
#include "text/qgb2312.h"
#include "tobrin/tobrin.h"
#include "ui/prompter.h"
#include "win/window.h"

using namespace qv::fennock;

namespace {

// The launcher's main window as the game sees it: counts its WM_GAMECLOSED notices.
struct Launcher {
    QObject object;
    int closed = 0;
    HWND hwnd = RegisterWindow(&object, [this](UINT msg, WPARAM, LPARAM) -> LRESULT {
        closed += msg == WM_GAMECLOSED;
        return 0;
    });
};

QByteArray gameData(const QByteArray& grades, std::int32_t interval, std::int32_t repeat) {
    QByteArray d = grades;
    d.append('\0');
    d.append(reinterpret_cast<const char*>(&interval), 4);
    d.append(reinterpret_cast<const char*>(&repeat), 4);
    return d;
}

struct Window : ::testing::Test {
    void SetUp() override {
        qvtest::app("fennock_tests");
        qv::media::setLauncherDir(db.dir());
        db.addWords(30, QStringLiteral("job"), 16);  // the database's book for 职称B
        db.addWords(30, QStringLiteral("low"), 12);
        // The host's own options choose 职称B.
        OptionFile(db.dir()).writeOptions(GameOpt{15000, QStringLiteral("12"), 3});
        info = qv::shared::MakeGameLaunchInfo(3, QStringLiteral("小张"), &db.connection(), launcher.hwnd);
        InitGame(&info);
        form = gameWindow();
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override {
        if (gameWindow()) gameWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        qv::media::setLauncherDir(QString());
    }
    LRESULT notify(int code, const void* data = nullptr) {
        return SendMessage(form->handle(), WM_GAMENOTIFY, WPARAM(code), LPARAM(data));
    }
    LRESULT notify(int code, LPARAM value) { return SendMessage(form->handle(), WM_GAMENOTIFY, WPARAM(code), value); }
    void readyBoth(bool asHost) {
        notify(asHost ? GN_ACCEPTED : GN_CONNECTED);
        form->StartButtonClick();
        notify(GN_PEER_READY, LPARAM(1));
    }

    qv::testdb::TempDatabase db;
    Launcher launcher;
    qv::ui::ScriptedPrompter boxes;
    TGameLaunchInfo info{};
    TMainForm* form = nullptr;
};

TEST_F(Window, ClosingTheWindowPostsOneNoticeToTheLauncher) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quorvel - Tarrowind"));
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
    launcher.closed = 0;
    g_afterCreate = [](TMainForm&) { throw std::runtime_error("half made"); };
    InitGame(&info);
    g_afterCreate = nullptr;
    QCoreApplication::processEvents();
    EXPECT_EQ(launcher.closed, 1);
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back().text, QStringLiteral("启动游戏出现错误."));
    EXPECT_EQ(gameWindow(), nullptr);
}

TEST_F(Window, TheClientStartsWithTheHostsClampedOptionsAndItsBooksMapped) {
    readyBoth(false);
    const QByteArray data = gameData("12", 500, 40);  // position 12 is 职称B, book 16
    notify(GN_GAME_DATA, data.constData());
    ASSERT_TRUE(form->round().playing());
    EXPECT_EQ(form->roundOptions(), (GameOpt{1000, QStringLiteral("12"), 6}));
    EXPECT_EQ(form->Label4->text(), QStringLiteral("1秒/层"));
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
    notify(GN_GAME_DATA, data.constData());  // not linked
    EXPECT_FALSE(form->round().playing());
    notify(GN_ACCEPTED);
    notify(GN_GAME_DATA, data.constData());  // the host never takes options from the client
    notify(GN_GAME_DATA_SENT);               // nothing was sent
    EXPECT_FALSE(form->round().playing());
    form->StartButtonClick();
    notify(GN_PEER_READY, LPARAM(1));  // now the game data goes out
    notify(GN_GAME_DATA_SENT);
    EXPECT_TRUE(form->round().playing());
}

TEST_F(Window, AClientThatCannotStartTellsTheHostWhichThenDoesNotStart) {
    // The client side: no words in the host's books.
    readyBoth(false);
    const QByteArray data = gameData("0", 3000, 2);
    notify(GN_GAME_DATA, data.constData());
    EXPECT_FALSE(form->round().playing());
    EXPECT_FALSE(form->ownReady());
    EXPECT_TRUE(form->StartButton->isEnabled());
    // The box comes after the handler returned.
    EXPECT_TRUE(boxes.shown.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown.size(), 1u);

    // The host side: the peer's lost round before the start cancels it.
    notify(GN_PEER_GONE);
    readyBoth(true);
    notify(GN_PEER_LOST);
    notify(GN_GAME_DATA_SENT);
    EXPECT_FALSE(form->round().playing());
    EXPECT_TRUE(form->StartButton->isEnabled());
}

TEST_F(Window, ThePeersLossOrDepartureWinsTheRound) {
    for (int code : {GN_PEER_LOST, GN_PEER_GONE}) {
        readyBoth(true);
        notify(GN_GAME_DATA_SENT);
        ASSERT_TRUE(form->round().playing());
        const int won = form->round().won();
        notify(code);
        EXPECT_FALSE(form->round().playing());
        EXPECT_EQ(form->round().won(), won + 1);
        notify(GN_PEER_GONE);
    }
    EXPECT_FALSE(form->SendButton->isEnabled());
    EXPECT_TRUE(form->LinkButton->isEnabled());
}

TEST_F(Window, ChatIsPlainTextOfCappedLengthAndAFailedJoinBoxWaitsForTheHandler) {
    notify(GN_CONNECTED);
    const QByteArray talk = "<b>bold</b>" + QByteArray(2000, 'x');
    notify(GN_PEER_TALK, talk.constData());
    const QString shown = form->RichViewEdit->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>bold</b>")));
    EXPECT_LE(shown.size(), TMainForm::kMaxChatChars + 40 + 1);

    notify(GN_CONNECT_FAILED);
    EXPECT_TRUE(boxes.shown.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("无法连接到指定的游戏."));
}

TEST_F(Window, TheOptionDialogIsOnlyForAnIdleHost) {
    notify(GN_CONNECTED);
    form->OptButtonClick();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("只能在游戏的主控端进行游戏设置."));
    notify(GN_PEER_GONE);
    notify(GN_ACCEPTED);
    form->StartButtonClick();
    form->OptButtonClick();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("游戏进行中或准备后，不能进行设置，请在结束游戏以后再试."));
}

TEST_F(Window, TheOpponentsBoardAndScoreAreShown) {
    notify(GN_ACCEPTED);
    std::int32_t kinds[91] = {};
    kinds[0] = kBoardCardWord;
    kinds[15] = 48;  // fading: an empty cell
    kinds[90] = 4;
    notify(GN_PEER_BOARD, kinds);
    EXPECT_EQ(form->round().opponentScore(), 4);
    EXPECT_EQ(form->Label6->text(), QStringLiteral("0 / 4"));
}

}  // namespace
