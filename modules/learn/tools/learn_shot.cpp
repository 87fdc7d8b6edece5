// Writes a picture of the drill window with a question on screen, for tools/screenshot-learn.sh.
//   learn_shot <launcher-dir> <png>   (the directory holds Words/ck.db, which gets a user "demo")
#include "ChildUnit.h"
#include "qvtest/shot.h"

#include <QPushButton>

int main(int argc, char** argv) {
    qvtest::Shot shot(argc, argv);
    qv::learn::TChildFrm w;
    w.ApplySystems(shot.systems());
    w.resize(1280, 800);
    w.show();
    w.sbNew()->click();
    w.tMoveTimer();
    const int rc = shot.save(w);
    w.tMove().stop();
    return rc;
}
