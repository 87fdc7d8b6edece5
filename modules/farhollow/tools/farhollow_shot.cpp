// Writes a picture of the card game in the diamond layout mid-game, with one pair fading, for
// tools/screenshot-farhollow.sh.
//   farhollow_shot <launcher-dir> <png>   (the directory holds Words/ck.db, which gets a user "demo")
#include "ChildUnit.h"
#include "db/db.h"
#include "tsPublic.h"
#include "ui/fonts.h"
#include "ui/pacer.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QPushButton>

#include <cstdio>

using namespace qv::farhollow;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: farhollow_shot <launcher-dir> <png>\n");
        return 2;
    }
    qv::ui::setupFonts();
    const QString dir = QString::fromLocal8Bit(argv[1]);
    qv::shared::SetLauncherDir(dir);
    qv::db::Connection conn(qv::shared::WordDatabasePath());
    qv::db::exec(conn, QStringLiteral("INSERT INTO TUser (UserNumber, UserName, headName, defBook, defClass) "
                                      "VALUES ('demo', 'demo', 'Head004', '0', '5')"));
    const int user = qv::db::scalar(conn, QStringLiteral("SELECT max(UserID) FROM TUser")).toInt();

    qv::ui::ScriptedPrompter boxes;  // nothing may block; any box is reported below
    qv::ui::FakePacer pacer;         // the timers are driven by hand below
    int rc = 0;
    {
        TChildFrm w;
        qv::shared::Systems s;
        s.UserID = user;
        s.UserNumber = s.UserName = QStringLiteral("demo");
        s.HeadName = QStringLiteral("Head004");
        s.DefBook = QStringLiteral("0");
        s.DefClass = QStringLiteral("5");
        s.GroupSize = 30;
        s.Connection = &conn;
        w.ApplySystems(s);
        w.resize(1280, 800);
        w.show();
        QApplication::processEvents();
        w.sbNew()->click();
        while (w.tDeal().isActive()) w.tDealTimer();

        // One pair matched and a third of the way through its fade.
        const CardGame& g = w.game();
        auto find = [&](int id, int status) {
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    if (g.place(r, c).cell.WordId == id && g.place(r, c).cell.Status == status) return Point{r, c};
            return Point{-1, -1};
        };
        auto turn = [&](Point p) {
            w.CardBackMouseDown(w.ArrBack(p.x, p.y));
            while (w.tTurn().isActive()) w.tTurnTimer();
        };
        const int id = g.place(3, 3).cell.WordId;
        turn(find(id, kWordCard));
        turn(find(id, kMeaningCard));
        while (w.tHint().isActive()) w.tHintTimer();
        for (int i = 0; i < 12; ++i) w.tFadeTimer();
        w.tFade().stop();
        QApplication::processEvents();
        if (!w.grab().save(QString::fromLocal8Bit(argv[2]))) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            rc = 1;
        }
        for (const auto& b : boxes.shown) std::fprintf(stderr, "box: %s\n", qPrintable(b.text));
        if (!boxes.shown.empty()) rc = 1;
    }
    return rc;
}
