// Writes a picture of the hand game mid-round with the opponent's board shown, for
// tools/screenshot-fennock.sh.
//   fennock_shot <launcher-dir> <png>   (the directory holds Words/ck.db)
#include <QApplication>
#include <QLineEdit>
#include <QThread>
#include <QTimer>

#include <cstdio>

#include "Fennock.h"
#include "MainUnit.h"
#include "mediapak/mediapak.h"
#include "qvtest/shot.h"
#include "tobrin/tobrin.h"
#include "text/qgb2312.h"
#include "tsPublic.h"
#include "ui/fonts.h"
#include "win/window.h"

using namespace qv::fennock;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: fennock_shot <launcher-dir> <png>\n");
        return 2;
    }
    qv::ui::setupFonts();
    const QString dir = QString::fromLocal8Bit(argv[1]);
    qv::shared::SetLauncherDir(dir);
    qv::media::setLauncherDir(dir);
    qv::db::Connection conn(qv::shared::WordDatabasePath());
    OptionFile(dir).writeOptions(GameOpt{15000, QStringLiteral("0,1"), 3});

    qv::ui::ScriptedPrompter boxes;
    QObject launcher;
    TGameLaunchInfo info = qv::shared::MakeGameLaunchInfo(
        1, QStringLiteral("小张"), &conn, RegisterWindow(&launcher, [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; }));
    InitGame(&info);
    TMainForm* w = gameWindow();
    if (!w) return 1;
    // The launcher calls Idle whenever its loop is about to wait; the picture's waits only process
    // events, so a timer stands in and the field follows the window manager's placement.
    QTimer idle;
    QObject::connect(&idle, &QTimer::timeout, [] { Idle(); });
    idle.start(15);
    auto notify = [w](int code, LPARAM data) { SendMessage(w->handle(), WM_GAMENOTIFY, WPARAM(code), data); };
    notify(GN_ACCEPTED, 0);
    const QByteArray hello = "小明 进入了房间.";
    notify(GN_PEER_TALK, LPARAM(qv::text::toGb2312(QString::fromUtf8(hello)).constData()));
    w->StartButtonClick();
    notify(GN_PEER_READY, 1);
    notify(GN_GAME_DATA_SENT, 0);
    RoundModel& round = w->round();
    for (int i = 0; i < 4; ++i) round.dealNow();
    round.pointerAt(2 * RoundModel::kCardWidth + 10);
    round.take();
    round.take();
    for (int i = 0; i < 30 && round.offset() < 0; ++i) {
        QThread::msleep(20);
        round.tick();
    }
    std::int32_t kinds[91] = {};
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 3 + (c * 7) % 5; ++r) kinds[15 * c + r] = (c + r) % 2 ? kBoardCardWord : kBoardCardMeaning;
    kinds[90] = 2;
    notify(GN_PEER_BOARD, LPARAM(kinds));
    w->ChatEdit->setText(QStringLiteral("加油!"));
    w->SendButtonClick();
    round.redraw();
    w->present();
    QApplication::processEvents();
    const int rc = qvtest::saveShot(*w, argv[2], boxes);
    w->close();
    QApplication::processEvents();
    return rc;
}
