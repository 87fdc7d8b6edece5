// Writes a picture of two game windows playing each other over loopback, side by side (on the
// desktop: the first one), for tools/screenshot-cobbleton.sh.
//   cobbleton_shot <launcher-dir> <png>   (the directory holds Words/ck.db, which gets two users)
#include "BoardView.h"
#include "ChildUnit.h"
#include "Ports.h"
#include "db/db.h"
#include "../tests/loopback.h"
#include "qvtest/shot.h"
#include "ui/pacer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QTcpServer>
#include <QThread>

#include <algorithm>

namespace {

// Spins the event loop for at least ms milliseconds, handling events for up to 10 ms per pass and
// sleeping 2 ms between passes. This lets the loopback socket traffic and repaints between the two
// windows be handled before the next step.
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

// Inserts a TUser row with head 'Head001', book '0' and class '5'. It then reads back max(UserID)
// as the new user's id, which relies on the new row holding the highest id.
int addUser(qv::db::Connection& conn, const QString& number, const QString& name) {
    qv::db::exec(conn,
                 QStringLiteral("INSERT INTO TUser (UserNumber, UserName, headName, defBook, defClass) "
                                "VALUES (:n, :m, 'Head001', '0', '5')"),
                 {{"n", number}, {"m", name}});
    return qv::db::scalar(conn, QStringLiteral("SELECT max(UserID) FROM TUser")).toInt();
}

}  // namespace

int main(int argc, char** argv) {
    return qvtest::runShot(argc, argv, "cobbleton_shot <launcher-dir> <png>", [](const qvtest::Shot& shot) {
        qv::db::Connection& conn = shot.conn;
        using qv::cobbleton::loopback::freePort;
        // Points the game at three free loopback ports so the two windows do not meet anything
        // already listening.
        qv::cobbleton::ports() = {freePort(), freePort(), freePort(), true};
        qv::ui::FakePacer pacer;  // the slide and burst frames are not what the picture shows

        // Each window gets its own new user, with the same DefBook and DefClass that addUser
        // stored, and is shown at 1060 by 760.
        auto open = [&](const QString& number, const QString& name) {
            auto* w = new qv::cobbleton::TChildFrm;
            qv::shared::Systems s;
            s.UserID = addUser(conn, number, name);
            s.UserNumber = number;
            s.UserName = name;
            s.DefBook = QStringLiteral("0");
            s.DefClass = QStringLiteral("5");
            s.GroupSize = 30;
            s.Connection = &conn;
            w->ApplySystems(s);
            qvtest::showWindow(*w, QSize(1060, 760));
            return w;
        };
        auto* server = open(QStringLiteral("1001"), QStringLiteral("小明"));
        auto* client = open(QStringLiteral("1002"), QStringLiteral("小红"));
        // The server must be listening before the client connects; the 300 ms settle lets the
        // connection finish before the new game starts.
        server->btnCreaServClick();
        client->connectToServer(QStringLiteral("127.0.0.1"), false);
        settle(300);
        server->sbNewClick();
        settle(200);
        // Steps each window's move timer by hand four times instead of waiting for the timer to
        // fire.
        for (int i = 0; i < 4; ++i) {
            server->tMoveTimer();
            client->tMoveTimer();
        }
        // Sends a move and then a press to pBack at (column * kCellW + 30, 100) in pBack's own
        // coordinates, with the global point mapped from it. The move comes first, so the view
        // sees the pointer there before the press.
        auto press = [](qv::cobbleton::TChildFrm* w, int column, Qt::MouseButton b) {
            const QPointF at(column * qv::cobbleton::kCellW + 30, 100);
            QMouseEvent move(QEvent::MouseMove, at, w->pBack()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(w->pBack(), &move);
            QMouseEvent down(QEvent::MouseButtonPress, at, w->pBack()->mapToGlobal(at), b, b, Qt::NoModifier);
            QCoreApplication::sendEvent(w->pBack(), &down);
        };
        press(server, 1, Qt::LeftButton);
        press(server, 1, Qt::LeftButton);
        press(server, 3, Qt::NoButton);
        press(client, 4, Qt::LeftButton);
        settle(400);

        bool written = false;
        if (qvtest::onDesktop()) {
            // On the desktop the first player's window, as its player sees it.
            written = shot.write(*server, shot.picture());
        } else {
            // Both windows go side by side with an 8-pixel dark grey gap, as tall as the taller
            // one. Two 1060-wide grabs give a picture 2128 wide.
            const QImage left = server->grab().toImage(), right = client->grab().toImage();
            QImage both(left.width() + right.width() + 8, std::max(left.height(), right.height()),
                        QImage::Format_RGB32);
            both.fill(Qt::darkGray);
            {
                // The painter is scoped so it has ended before the image is saved.
                QPainter p(&both);
                p.drawImage(0, 0, left);
                p.drawImage(left.width() + 8, 0, right);
            }
            written = both.save(shot.picture());
            if (!written) std::fprintf(stderr, "cannot write %s\n", shot.png);
        }
        // The server's own notice is part of the game; any other box is a fault.
        std::erase_if(shot.boxes.shown, [](const auto& b) { return b.text == QStringLiteral("创建服务器成功!"); });
        const int rc = shot.result(written);
        // The move timers are stopped before the windows are deleted, the client before the
        // server.
        server->tMove().stop();
        client->tMove().stop();
        delete client;
        delete server;
        return rc;
    });
}
