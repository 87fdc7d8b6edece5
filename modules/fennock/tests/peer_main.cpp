// One hand game in a process of its own for the two-process test: hosts or joins on 127.0.0.1 at the
// given port, plays the scripted steps and prints what it saw, one line per step.
//   fennock_peer host|join <port>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>

#include "Fennock.h"
#include "MainUnit.h"
#include "db/testdb.h"
#include "link.h"
#include "mediapak/mediapak.h"
#include "ui/prompter.h"
#include "win/window.h"

using namespace qv::fennock;

namespace {

// Polls `done` while running the event loop in slices of up to 10 ms with a 2 ms sleep between
// them, and returns false once `boundMs` has passed. With a condition that never holds, it works
// as a plain pause of `boundMs`.
bool waitFor(const std::function<bool()>& done, int boundMs = 15000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > boundMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Each line is flushed at once, because the parent test reads the host's first line while this
// process keeps running.
void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

}  // namespace

// Exit codes are 2 for wrong arguments, 3 without a game window and 4 to 10 for the step that
// timed out. The parent test expects 0.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) return 2;
    const bool host = QByteArray(argv[1]) == "host";
    tobrin::link::setGamePort(quint16(QByteArray(argv[2]).toInt()));
    qv::testdb::TempDatabase db;
    db.addWords(40, QStringLiteral("w"), 0);
    db.addWords(40, QStringLiteral("v"), 5);
    qv::media::setLauncherDir(db.dir());
    // The two sides store different options, so the "playing" line each side prints shows whose
    // options the round used.
    OptionFile(db.dir()).writeOptions(host ? GameOpt{2000, QStringLiteral("0"), 2}
                                           : GameOpt{9000, QStringLiteral("5"), 4});
    qv::ui::ScriptedPrompter boxes;
    QObject launcher;
    bool closed = false;
    TGameLaunchInfo info =
        qv::shared::MakeGameLaunchInfo(1, host ? QStringLiteral("hoster") : QStringLiteral("joiner"), &db.connection(),
                                       RegisterWindow(&launcher, [&closed](UINT msg, WPARAM, LPARAM) -> LRESULT {
                                           // Records that the game told the launcher its window
                                           // had closed.
                                           closed |= msg == WM_GAMECLOSED;
                                           return 0;
                                       }));
    InitGame(&info);
    TMainForm* w = gameWindow();
    if (!w) return 3;
    auto chat = [w](const char* text) { return w->RichViewEdit->toPlainText().contains(QString::fromUtf8(text)); };

    if (host) {
        say("listening");
        // The press is queued, so it runs inside waitFor's event loop instead of before it.
        QTimer::singleShot(0, w, [w] { w->suiImageButton2Click(); });
        if (!waitFor([w] { return w->isHost(); })) return 4;
        say("linked as host");
        // The host gets ready as soon as it is linked, while the client presses only once it sees
        // the host ready.
        w->StartButtonClick();
    } else {
        w->IPEdit->setText(QStringLiteral("127.0.0.1"));
        // A join that fails (the host's link not quite ready) is tried again.
        for (int i = 0; i < 50 && !w->SendButton->isEnabled(); ++i) {
            QTimer::singleShot(0, w, [w] { w->LinkButton1Click(); });
            waitFor([w] { return w->SendButton->isEnabled() || w->LinkButton->isEnabled(); }, 3000);
            QCoreApplication::processEvents();
            if (!w->SendButton->isEnabled()) QThread::msleep(100);
        }
        if (!w->SendButton->isEnabled()) return 4;
        say("linked as client");
        if (!waitFor([w] { return w->peerReady(); })) return 5;
        w->StartButtonClick();
    }
    if (!waitFor([w] { return w->round().playing(); })) return 6;
    std::printf("playing %d %s %d\n", w->roundOptions().intervalMs, qPrintable(w->roundOptions().grades),
                w->roundOptions().repeat);
    std::fflush(stdout);
    if (!waitFor([w] { return w->peerBoards() > 0; })) return 7;
    say("board seen");
    w->ChatEdit->setText(host ? QStringLiteral("hello from host") : QStringLiteral("hello from client"));
    w->SendButtonClick();
    // The line arrives with the peer's launch name in front, as "<name> 说:<text>".
    if (!waitFor([&] { return chat(host ? "joiner 说:hello from client" : "hoster 说:hello from host"); })) return 8;
    say("chat received");
    if (host) {
        // The host's win comes from the client giving up in the other branch.
        if (!waitFor([w] { return w->round().won() == 1; })) return 9;
        say("won");
        // Send turns disabled once the client has closed its window and the link is gone.
        if (!waitFor([w] { return !w->SendButton->isEnabled(); })) return 10;
        say("peer gone");
        w->close();
    } else {
        waitFor([] { return false; }, 300);  // the host's chat check has run
        // Giving up ends the client's round as a loss.
        w->ReStartButtonClick();
        say(w->round().lost() == 1 ? "lost" : "not lost");
        waitFor([] { return false; }, 300);
        w->close();
    }
    // Waits up to 5 s for WM_GAMECLOSED to reach the launcher window.
    waitFor([&] { return closed; }, 5000);
    say(closed ? "closed" : "not closed");
    return 0;
}
