// Writes a picture of the drill window with a question on screen, for tools/screenshot-learn.sh.
//   learn_shot <launcher-dir> <png>   (the directory holds Words/ck.db, which gets a user "demo")
#include "ChildUnit.h"
#include "qvtest/shot.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

int main(int argc, char** argv) {
    return qvtest::runShot(argc, argv, "learn_shot <launcher-dir> <png>", [](const qvtest::Shot& shot) {
        qv::learn::TChildFrm w;
        w.ApplySystems(qvtest::demoSystems(shot.conn));
        qvtest::showWindow(w);
        w.sbNew()->click();
        w.tMoveTimer();
        QApplication::processEvents();
        bool written = shot.write(w, shot.picture());
        // The largest word size as well: the word must stay bold and whole.
        w.comWordFont()->setCurrentText(QStringLiteral("48"));
        QApplication::processEvents();
        written = shot.write(w, shot.picture(QStringLiteral("-48"))) && written;
        w.tMove().stop();
        return shot.result(written);
    });
}
