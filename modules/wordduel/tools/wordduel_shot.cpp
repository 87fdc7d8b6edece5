// Writes pictures of the duel window mid-game and of the second-player dialog (fightinter.png beside
// it, fightinter-1024.png on the desktop), for tools/screenshot-wordduel.sh.
//   wordduel_shot <launcher-dir> <png>   (Words/ck.db gets users "demo" and "demo2")
#include "ChildUnit.h"
#include "FightInter.h"
#include "qvtest/shot.h"
#include "db/db.h"
#include "ui/pacer.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char** argv) {
    return qvtest::runShot(argc, argv, "wordduel_shot <launcher-dir> <png>", [](const qvtest::Shot& shot) {
        qv::db::Connection& conn = shot.conn;
        const QString dialogPng = shot.sibling(QStringLiteral("fightinter"));
        qv::shared::Systems s = qvtest::demoSystems(conn);
        s.HeadName = QStringLiteral("Head001");
        const QString name2 = qvtest::shotName(QStringLiteral("小红"));
        qv::db::exec(
            conn, QStringLiteral("INSERT INTO TUser (UserNumber, UserName, headName) VALUES ('demo2', :n, 'Head006')"),
            {{"n", name2}});
        const int two = qv::db::scalar(conn, QStringLiteral("SELECT max(UserID) FROM TUser")).toInt();

        qv::ui::FakePacer pacer;  // the judgement's waits return at once
        bool written = true;
        {
            qv::shared::TFightInterFrm d(s);
            d.show();
            d.edNumber->setText(QStringLiteral("demo2"));
            d.edNumberExit();
            QApplication::processEvents();
            written &= shot.write(d, dialogPng);
        }
        {
            qv::wordduel::TChildFrm w;
            w.qv::shared::ModuleFrame::ApplySystems(s);
            w.applyPlayers({two, QStringLiteral("demo2"), name2, QStringLiteral("Head006"), 0});
            qvtest::showWindow(w);
            w.sbNew()->click();
            // One judged question (counts beside the rows), then the players at work on the next.
            w.Label5MouseMove(w.model().correctRow());
            w.Label5Click();
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(&w, &enter);
            w.Label5MouseMove(2);
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            for (int i = 0; i < 4; ++i) QCoreApplication::sendEvent(&w, &down);
            w.tMoveTimer();
            QApplication::processEvents();
            written &= shot.write(w, shot.picture());
            w.tMove().stop();
        }
        return shot.result(written);
    });
}
