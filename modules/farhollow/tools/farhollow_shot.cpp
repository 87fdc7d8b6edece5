// Writes a picture of the card game in the diamond layout mid-game, with one pair fading, for
// tools/screenshot-farhollow.sh.
//   farhollow_shot <launcher-dir> <png>   (the directory holds Words/ck.db, which gets a user "demo")
#include "ChildUnit.h"
#include "qvtest/shot.h"
#include "ui/pacer.h"

#include <QApplication>
#include <QPushButton>

using namespace qv::farhollow;

int main(int argc, char** argv) {
    return qvtest::runShot(argc, argv, "farhollow_shot <launcher-dir> <png>", [](const qvtest::Shot& shot) {
        qv::shared::Systems s = qvtest::demoSystems(shot.conn);
        s.HeadName = QStringLiteral("Head001");
        qv::ui::FakePacer pacer;  // the timers are driven by hand below
        TChildFrm w;
        w.ApplySystems(s);
        qvtest::showWindow(w);
        QApplication::processEvents();
        w.sbNew()->click();
        while (w.tDeal().isActive()) w.tDealTimer();

        // One pair matched and a third of the way through its fade.
        const CardGame& g = w.game();
        auto find = [&](int id, int status) {
            for (int r = 0; r < CardGame::kRows; ++r)
                for (int c = 0; c < CardGame::kCols; ++c)
                    if (g.place(r, c).cell.WordId == id && g.place(r, c).cell.Status == status) return Point{r, c};
            return Point{-1, -1};
        };
        const int id = g.place(3, 3).cell.WordId;
        for (Point p : {find(id, kWordCard), find(id, kMeaningCard)}) {
            w.CardBackMouseDown(w.ArrBack(p.x, p.y));
            while (w.tTurn().isActive()) w.tTurnTimer();
        }
        while (w.tHint().isActive()) w.tHintTimer();
        for (int i = 0; i < 12; ++i) w.tFadeTimer();
        w.tFade().stop();
        QApplication::processEvents();
        return shot.save(w);
    });
}
