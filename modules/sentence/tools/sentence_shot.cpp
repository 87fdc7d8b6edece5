// Writes a picture of the sentence window with a sentence half rebuilt and a word picked up, for
// tools/screenshot-sentence.sh.
//   sentence_shot <launcher-dir> <png>   (the directory holds Words/ck.db)
#include "ChildUnit.h"
#include "qvtest/shot.h"
#include "ui/clock.h"
#include "ui/pacer.h"

#include <QApplication>
#include <QPushButton>

int main(int argc, char** argv) {
    return qvtest::runShot(argc, argv, "sentence_shot <launcher-dir> <png>", [](const qvtest::Shot& shot) {
        qv::ui::FakePacer pacer;  // the flights need not be watched
        qv::ui::SeededRandom random(3);
        qv::sentence::TChildFrm w;
        w.ApplySystems(qvtest::demoSystems(shot.conn));
        qvtest::showWindow(w);
        w.ResetOnEntry();
        w.sbNew()->click();
        // The first half of the words in place, then the next one picked up.
        const qv::sentence::Board& b = w.model().board();
        auto tileFor = [&b](int slot) {
            for (int t = 0; t <= b.lastIndex(); ++t)
                if (b.tile(t).shown && !b.tile(t).caption.isEmpty() && b.tile(t).tag == b.slot(slot).tag) return t;
            return -1;
        };
        const int half = (b.lastIndex() + 1) / 2;
        for (int slot = 0; slot < half; ++slot) w.pnlBot00MouseDown(tileFor(slot), Qt::RightButton);
        w.pnlBot00MouseDown(tileFor(half), Qt::LeftButton);
        QApplication::processEvents();
        return half > 0 ? shot.save(w) : 1;
    });
}
