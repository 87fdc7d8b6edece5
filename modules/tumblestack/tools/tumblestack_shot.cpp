// Writes a picture of the falling-word window with words falling and one pair bursting, for
// tools/screenshot-tumblestack.sh.
//   tumblestack_shot <launcher-dir> <png>   (the directory holds Words/ck.db, which gets a user "demo")
#include "ChildUnit.h"
#include "qvtest/shot.h"
#include "db/db.h"
#include "tsPublic.h"
#include "ui/clock.h"
#include "ui/fonts.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QPushButton>

#include <algorithm>
#include <cstdio>

using qv::tumblestack::VisibleRows;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tumblestack_shot <launcher-dir> <png>\n");
        return 2;
    }
    qv::ui::setupFonts();
    qv::ui::SeededRandom random(5);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    qv::shared::SetLauncherDir(dir);
    qv::db::Connection conn(qv::shared::WordDatabasePath());
    const qv::shared::Systems s = qvtest::demoSystems(conn);

    qv::ui::ScriptedPrompter boxes;  // nothing may block; any box is reported below
    int rc = 0;
    {
        qv::tumblestack::TChildFrm w;
        w.ApplySystems(s);
        w.resize(1280, 800);
        w.show();
        w.sbNew()->click();
        while (w.board().turning()) w.tTurnTimer();
        // Four words landed, the fifth halfway down.
        while (w.board().fallSlot() < 4) w.tMoveTimer();
        for (int i = 0; i < 40; ++i) w.tMoveTimer();
        // Pair the second landed word with its meaning: the burst's second frame pair.
        const int id = w.board().slot(1).wordId;
        w.actClickExecute(w.view(1, 1));
        for (int r = 0; r < VisibleRows; ++r)
            if (w.board().meaningLabel(r).wordId == id) w.actClickExecute(w.view(r, 0));
        w.tBurstLTimer();
        w.tBurstLTimer();
        QApplication::processEvents();
        if (!w.board().bursting()) {
            std::fprintf(stderr, "no burst on screen\n");
            rc = 1;
        }
        rc = std::max(rc, qvtest::saveShot(w, argv[2], boxes));
    }
    return rc;
}
