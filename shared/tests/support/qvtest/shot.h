#pragma once
// What every module's screenshot tool (tools/screenshot-<name>.sh) does around its window:
//   <tool> <launcher-dir> <png>   (the directory holds Words/ck.db, which gets a user "demo")
// The program's fonts, the database with a new user "demo", the settings record a module gets for
// that user, and the window's picture written at the end; any message box asked for meanwhile is
// reported and fails the tool, since nothing may block.
#include "PubRecord.h"
#include "db/db.h"
#include "tsPublic.h"
#include "ui/fonts.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace qvtest {

class Shot {
public:
    Shot(int& argc, char** argv, const QString& head = QStringLiteral("Head001")) : app_(argc, argv), head_(head) {
        if (argc != 3) {
            std::fprintf(stderr, "usage: %s <launcher-dir> <png>\n", argv[0]);
            std::exit(2);
        }
        png_ = QString::fromLocal8Bit(argv[2]);
        qv::ui::setupFonts();
        qv::shared::SetLauncherDir(QString::fromLocal8Bit(argv[1]));
        conn_ = std::make_unique<qv::db::Connection>(qv::shared::WordDatabasePath());
        qv::db::exec(*conn_,
                     QStringLiteral("INSERT INTO TUser (UserNumber, UserName, headName, defBook, defClass) "
                                    "VALUES ('demo', 'demo', :head, '0', '5')"),
                     {{QStringLiteral("head"), head_}});
        user_ = qv::db::scalar(*conn_, QStringLiteral("SELECT max(UserID) FROM TUser")).toInt();
    }

    // The record of the user "demo": book 0, every class, groups of 30.
    qv::shared::Systems systems() const {
        qv::shared::Systems s;
        s.UserID = user_;
        s.UserNumber = s.UserName = QStringLiteral("demo");
        s.HeadName = head_;
        s.DefBook = QStringLiteral("0");
        s.DefClass = QStringLiteral("5");
        s.GroupSize = 30;
        s.Connection = conn_.get();
        return s;
    }

    // Writes the window's picture to the PNG, or with `suffix` before ".png" ("-48": learn-48.png).
    void save(QWidget& window, const QString& suffix = {}) {
        QApplication::processEvents();
        QString png = png_;
        if (!suffix.isEmpty()) png.insert(png.lastIndexOf(QLatin1String(".png")), suffix);
        if (!window.grab().save(png)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(png));
            failed_ = true;
        }
    }
    // The tool's exit code: 0 when every picture was written and no box was asked for.
    int done() {
        for (const auto& b : boxes.shown) std::fprintf(stderr, "box: %s\n", qPrintable(b.text));
        return failed_ || !boxes.shown.empty() ? 1 : 0;
    }

private:
    QApplication app_;
    QString head_;
    QString png_;
    std::unique_ptr<qv::db::Connection> conn_;
    int user_ = 0;
    bool failed_ = false;

public:
    qv::ui::ScriptedPrompter boxes;
};

}  // namespace qvtest
