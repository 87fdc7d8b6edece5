// Writes a picture of the dominoes window with several crossed tiles on the table, for
// tools/screenshot-dominoes.sh. The tiles are laid with the game's own mouse protocol.
//   dominoes_shot <launcher-dir> <png>   (the directory holds Words/ck.db, which gets a user "demo")
#include "ChildUnit.h"
#include "qvtest/shot.h"
#include "ui/clock.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include <cstdio>

using qv::dominoes::DominoTable;
using qv::dominoes::TChildFrm;
using qv::dominoes::Tile;
using qv::dominoes::kTileCount;
namespace tile = qv::shared::tile;

namespace {

void mouse(QWidget* on, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at) {
    QMouseEvent e(type, at, on->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(on, &e);
}

// Turns tile s if needed, drags it by its first cell onto `to` and lays it with the chord.
void lay(TChildFrm& w, int s, bool vert, QPoint to) {
    QWidget* cell = w.tile(s)->Cells()[0];
    const QPoint grab(4, 4);
    if (w.tile(s)->Vert() != vert) {
        mouse(cell, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, grab);
        mouse(cell, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, grab);
    }
    mouse(cell, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, grab);
    mouse(cell, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, grab + to - w.tile(s)->pos());
    mouse(cell, QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton, grab);
    mouse(cell, QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, grab);
    mouse(cell, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, grab);
}

// A place for hand tile s that fills an open blank or its own, crossing one placed tile and
// touching no other; false when there is none.
bool findPlace(const TChildFrm& w, int s, bool& vert, QPoint& to) {
    const DominoTable& t = w.model().table();
    const Tile& S = t[s];
    const int cell = t.cellSize();
    const QRect table(QPoint(0, 0), w.pBack()->size());
    for (int p = 0; p < kTileCount; ++p) {
        const Tile& P = t[p];
        if (!P.placed) continue;
        for (int k = 0; k < P.cells(); ++k) {
            for (int j = 0; j < S.cells(); ++j) {
                const bool fillsP = P.id == k + 1 && S.id != j + 1 && qv::dominoes::SameChar(P.blankChar, S.words[j]);
                const bool fillsS = P.id != k + 1 && S.id == j + 1 && qv::dominoes::SameChar(S.blankChar, P.words[k]);
                if (!fillsP && !fillsS) continue;
                vert = !P.vert;
                to = t.posOnto(vert, j, p, k);
                const QRect r(to, tile::tileSize(cell, vert, S.cells()));
                bool clear = table.contains(r.adjusted(-10, -10, 10, 10));
                for (int q = 0; q < kTileCount && clear; ++q)
                    if (q != p && t[q].placed && r.adjusted(-2, -2, 2, 2).intersects(QRect(t[q].pos, t.tileSize(q))))
                        clear = false;
                if (clear) return true;
            }
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    return qvtest::runShot(argc, argv, "dominoes_shot <launcher-dir> <png>", [](const qvtest::Shot& shot) {
        qv::ui::SeededRandom random(11);
        TChildFrm w;
        w.ApplySystems(qvtest::demoSystems(shot.conn));
        qvtest::showWindow(w);
        QApplication::processEvents();
        // The deal's words come from the word books at random: deal again until enough tiles cross.
        const QSize table = w.pBack()->size();
        int laid = 0;
        for (int deal = 0; deal < 10 && laid < 4; ++deal) {
            w.sbNew()->click();
            laid = 1;
            lay(w, 0, false, QPoint(table.width() / 2 - 120, table.height() / 2 - 80));
            for (int round = 0; round < 40 && laid < 8; ++round) {
                bool found = false;
                for (int i = 0; i < w.model().dealCount() && !found; ++i) {
                    const Tile& S = w.model().tile(i);
                    bool vert = false;
                    QPoint to;
                    if (S.placed || !S.shown || !findPlace(w, i, vert, to)) continue;
                    lay(w, i, vert, to);
                    found = w.model().tile(i).placed;
                    laid += found;
                }
                if (!found && w.model().dealCount() < kTileCount) w.sbFetch()->click();
                if (!found && w.model().dealCount() >= kTileCount) break;
            }
        }
        std::fprintf(stderr, "laid %d tiles\n", laid);
        QApplication::processEvents();
        const int rc = shot.save(w);
        return laid < 4 ? 1 : rc;
    });
}
