// Writes a picture of the window against the computer with its tile gliding onto the table, for
// tools/screenshot-tileduel.sh. The player lets each turn run out, so the computer lays the first
// tile and then answers turn after turn; the last move is caught halfway through its glide.
//   tileduel_shot <launcher-dir> <png>   (the directory holds Words/ck.db, which gets a user "demo")
#include "ChildUnit.h"
#include "qvtest/shot.h"
#include "ui/clock.h"
#include "ui/fonts.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

using qv::tileduel::TChildFrm;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tileduel_shot <launcher-dir> <png>\n");
        return 2;
    }
    qv::ui::setupFonts();
    qv::shared::SetLauncherDir(QString::fromLocal8Bit(argv[1]));
    qv::db::Connection conn(qv::shared::WordDatabasePath());
    qv::shared::Systems demo = qvtest::demoSystems(conn);
    demo.HeadName = QStringLiteral("Head001");  // the picture the demo user signed up with

    qv::ui::ScriptedPrompter boxes;  // nothing may block; any box is reported below
    qv::ui::SeededRandom random(7);
    int rc = 0;
    {
        TChildFrm w;
        w.ApplySystems(demo);
        qvtest::showWindow(w);
        QApplication::processEvents();
        w.sbNew()->click();
        auto runOut = [&w] {
            for (int i = 0; i < 60 && w.model().turn() == qv::tileduel::Turn::Player; ++i) w.tMoveTimer();
        };
        auto step = [&w] {
            w.tStep()->stop();
            w.stepTimer();
        };
        int moves = 0;
        for (; moves < 3 && boxes.shown.empty(); ++moves) {
            runOut();
            for (int i = 0; i < 1000 && w.tStep()->isActive(); ++i) step();
        }
        // One more move, stopped with the tile on its way.
        runOut();
        for (int i = 0; i < 5 && w.tStep()->isActive(); ++i) step();
        w.tMoveTimer();
        std::fprintf(stderr, "computer moves %d, gliding %d\n", moves, int(w.model().computerMoving()));
        QApplication::processEvents();
        const bool caught = w.model().computerScore() >= 3 && w.model().computerMoving();
        rc = qvtest::saveShot(w, argv[2], boxes);
        if (!caught) rc = 1;
    }
    return rc;
}
