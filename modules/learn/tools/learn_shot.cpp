// Writes a picture of the drill window with a question on screen, for tools/screenshot-learn.sh.
//   learn_shot <launcher-dir> <png>   (the directory holds Words/ck.db, which gets a user "demo")
#include "ChildUnit.h"
#include "qvtest/shot.h"
#include "db/db.h"
#include "tsPublic.h"
#include "ui/fonts.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: learn_shot <launcher-dir> <png>\n");
        return 2;
    }
    qv::ui::setupFonts();
    const QString dir = QString::fromLocal8Bit(argv[1]);
    qv::shared::SetLauncherDir(dir);
    qv::db::Connection conn(qv::shared::WordDatabasePath());
    const qv::shared::Systems s = qvtest::demoSystems(conn);

    qv::ui::ScriptedPrompter boxes;  // nothing may block; any box is reported below
    int rc = 0;
    {
        qv::learn::TChildFrm w;
        w.ApplySystems(s);
        w.resize(1280, 800);
        w.show();
        w.sbNew()->click();
        w.tMoveTimer();
        QApplication::processEvents();
        if (!w.grab().save(QString::fromLocal8Bit(argv[2]))) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            rc = 1;
        }
        // The largest word size as well: the word must stay bold and whole.
        w.comWordFont()->setCurrentText(QStringLiteral("48"));
        QApplication::processEvents();
        QString big = QString::fromLocal8Bit(argv[2]);
        big.replace(QStringLiteral(".png"), QStringLiteral("-48.png"));
        if (!w.grab().save(big)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(big));
            rc = 1;
        }
        for (const auto& b : boxes.shown) std::fprintf(stderr, "box: %s\n", qPrintable(b.text));
        if (!boxes.shown.empty()) rc = 1;
        w.tMove().stop();
    }
    return rc;
}
