// Writes a picture of the falling-word window with words falling and one pair bursting, for
// tools/screenshot-tumblestack.sh.
//   tumblestack_shot <launcher-dir> <png>   (the directory holds Words/ck.db, which gets a user "demo")
#include "ChildUnit.h"
#include "qvtest/shot.h"
#include "ui/clock.h"

#include <QApplication>
#include <QPushButton>

#include <algorithm>
#include <cstdio>

using qv::fallboard::VisibleRows;

int main(int argc, char** argv) {
    return qvtest::runShot(argc, argv, "tumblestack_shot <launcher-dir> <png>", [](const qvtest::Shot& shot) {
        qv::ui::SeededRandom random(5);
        qv::tumblestack::TChildFrm w;
        w.ApplySystems(qvtest::demoSystems(shot.conn));
        qvtest::showWindow(w);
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
        const bool bursting = w.board().bursting();
        if (!bursting) std::fprintf(stderr, "no burst on screen\n");
        return std::max(bursting ? 0 : 1, shot.save(w));
    });
}
