// Writes pictures of the drill window with a question on screen, for tools/screenshot-learn.sh: at
// the default word size, and at 48 points (<png>-48.png), where the word must stay bold and whole.
//   learn_shot <launcher-dir> <png>   (the directory holds Words/ck.db, which gets a user "demo")
#include "ChildUnit.h"
#include "qvtest/shot.h"

#include <QComboBox>
#include <QPushButton>

int main(int argc, char** argv) {
    qvtest::Shot shot(argc, argv);
    qv::learn::TChildFrm w;
    w.ApplySystems(shot.systems());
    w.resize(1280, 800);
    w.show();
    w.sbNew()->click();
    w.tMoveTimer();
    shot.save(w);
    w.comWordFont()->setCurrentText(QStringLiteral("48"));
    shot.save(w, QStringLiteral("-48"));
    w.tMove().stop();
    return shot.done();
}
