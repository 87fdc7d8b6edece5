// Writes a picture of the duel window mid-game, for tools/screenshot-tumbleduel.sh.
//   tumbleduel_shot <launcher-dir> <png>   (Words/ck.db gets users "demo" and "demo2")
#include "ChildUnit.h"
#include "qvtest/shot.h"
#include "db/db.h"
#include "ui/keys.h"
#include "ui/pacer.h"

#include <QApplication>
#include <QPushButton>

using namespace qv::tumbleduel;

int main(int argc, char** argv) {
    return qvtest::runShot(argc, argv, "tumbleduel_shot <launcher-dir> <png>", [](const qvtest::Shot& shot) {
        qv::db::Connection& conn = shot.conn;
        qv::shared::Systems s = qvtest::demoSystems(conn);
        s.HeadName = QStringLiteral("Head001");
        s.UserName = qvtest::shotName(QStringLiteral("小明"));
        const QString name2 = qvtest::shotName(QStringLiteral("小红"));
        qv::db::exec(
            conn, QStringLiteral("INSERT INTO TUser (UserNumber, UserName, headName) VALUES ('demo2', :n, 'Head006')"),
            {{"n", name2}});
        const int two = qv::db::scalar(conn, QStringLiteral("SELECT max(UserID) FROM TUser")).toInt();

        qv::ui::FakePacer pacer;  // the extra word's slide runs without waiting
        TChildFrm w;
        w.qv::shared::ModuleFrame::ApplySystems(s);
        w.applyPlayers({two, QStringLiteral("demo2"), name2, QStringLiteral("Head006"), 0});
        qvtest::showWindow(w);
        w.sbNew()->click();
        // Four words landed on each board, one more falling; the keyboard cursor on a word and a meaning.
        for (int i = 0; i < 2000 && w.game().board(Keyboard).fallSlot() < 4; ++i) w.tMoveTimer();
        for (int i = 0; i < 30; ++i) w.tMoveTimer();
        for (int vk : {qv::ui::vk::A, qv::ui::vk::Up}) w.FormKeyDown(vk);
        const FallBoard& mb = w.game().board(Mouse);
        w.actClickExecute(1, mb.fallSlot() - 2);
        QApplication::processEvents();
        const int rc = shot.save(w);
        w.tMove().stop();
        return rc;
    });
}
