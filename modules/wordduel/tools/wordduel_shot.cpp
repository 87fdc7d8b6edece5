// Writes pictures of the duel window mid-game and of the second-player dialog (fightinter.png beside
// it), for tools/screenshot-wordduel.sh.
//   wordduel_shot <launcher-dir> <png>   (Words/ck.db gets users "demo" and "demo2")
#include "ChildUnit.h"
#include "FightInter.h"
#include "qvtest/shot.h"
#include "db/db.h"
#include "tsPublic.h"
#include "ui/fonts.h"
#include "ui/pacer.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: wordduel_shot <launcher-dir> <png>\n");
        return 2;
    }
    const QByteArray dialogPng =
        (QFileInfo(QString::fromLocal8Bit(argv[2])).absolutePath() + QStringLiteral("/fightinter.png")).toLocal8Bit();
    qv::ui::setupFonts();
    qv::shared::SetLauncherDir(QString::fromLocal8Bit(argv[1]));
    qv::db::Connection conn(qv::shared::WordDatabasePath());
    qv::shared::Systems s = qvtest::demoSystems(conn);
    s.HeadName = QStringLiteral("Head001");
    qv::db::exec(conn, QStringLiteral("INSERT INTO TUser (UserNumber, UserName, headName) VALUES ('demo2', '小红', 'Head006')"));
    const int two = qv::db::scalar(conn, QStringLiteral("SELECT max(UserID) FROM TUser")).toInt();

    qv::ui::ScriptedPrompter boxes;
    qv::ui::FakePacer pacer;  // the judgement's waits return at once
    int rc = 0;
    {
        qv::shared::TFightInterFrm d(s);
        d.show();
        d.edNumber->setText(QStringLiteral("demo2"));
        d.edNumberExit();
        QApplication::processEvents();
        rc |= qvtest::saveShot(d, dialogPng.constData(), boxes);
    }
    {
        qv::wordduel::TChildFrm w;
        w.qv::shared::ModuleFrame::ApplySystems(s);
        w.applyPlayers({two, QStringLiteral("demo2"), QStringLiteral("小红"), QStringLiteral("Head006"), 0});
        w.resize(1280, 800);
        w.show();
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
        rc |= qvtest::saveShot(w, argv[2], boxes);
        w.tMove().stop();
    }
    return rc;
}
