#pragma once
// For the screenshot tools of tools/screenshot-<name>.sh: the start they share (the application, the
// fonts, the word database of a launcher's directory, a demo user, boxes that never block) and the
// pictures saved with a report of any box the window raised.
#include "PubRecord.h"
#include "db/db.h"
#include "tsPublic.h"
#include "ui/fonts.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>

namespace qvtest {

// Adds the user "demo" (shown as `userName`; all classes of book 0) to `conn` and signs it into a
// settings record.
inline qv::shared::Systems demoSystems(qv::db::Connection& conn, const QString& userName = QStringLiteral("demo")) {
    qv::db::exec(conn, QStringLiteral("INSERT INTO TUser (UserNumber, UserName, headName, defBook, defClass) "
                                      "VALUES ('demo', :name, 'Head001', '0', '5')"),
                 {{"name", userName}});
    qv::shared::Systems s;
    s.UserID = qv::db::scalar(conn, QStringLiteral("SELECT max(UserID) FROM TUser")).toInt();
    s.UserNumber = QStringLiteral("demo");
    s.UserName = userName;
    s.DefBook = QStringLiteral("0");
    s.DefClass = QStringLiteral("5");
    s.GroupSize = 30;
    s.Connection = &conn;
    return s;
}

// Writes the window's picture; false (said on stderr) when it cannot.
inline bool writePicture(QWidget& w, const QString& file) {
    if (w.grab().save(file)) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
}

// A tool's exit code: 1 when a picture failed (`written` false) or a box was raised (listed on stderr).
inline int shotResult(bool written, const qv::ui::ScriptedPrompter& boxes) {
    for (const auto& b : boxes.shown) std::fprintf(stderr, "box: %s\n", qPrintable(b.text));
    return written && boxes.shown.empty() ? 0 : 1;
}

// Writes the window's picture to `png`, then the exit code.
inline int saveShot(QWidget& w, const char* png, const qv::ui::ScriptedPrompter& boxes) {
    return shotResult(writePicture(w, QString::fromLocal8Bit(png)), boxes);
}

// What a tool takes its pictures with. `png` is the picture's file as given; a tool with several
// pictures names them after it (picture("-48"): learn-48.png).
struct Shot {
    qv::db::Connection& conn;
    const char* png;
    qv::ui::ScriptedPrompter& boxes;  // nothing may block; any box is reported

    QString picture(const QString& suffix = {}) const {
        QString file = QString::fromLocal8Bit(png);
        if (!suffix.isEmpty()) file.replace(QStringLiteral(".png"), suffix + QStringLiteral(".png"));
        return file;
    }
    static bool write(QWidget& w, const QString& file) { return writePicture(w, file); }
    int result(bool written) const { return shotResult(written, boxes); }
    // The one picture of a tool.
    int save(QWidget& w) const { return saveShot(w, png, boxes); }
};

// The start every screenshot tool shares. `usage` is the line shown on wrong arguments (exit 2);
// argv[1] is the launcher's directory (its Words/ck.db), argv[2] the picture. Returns what `take`
// returns.
template <class Take>
int runShot(int argc, char** argv, const char* usage, Take take) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    qv::ui::setupFonts();
    qv::shared::SetLauncherDir(QString::fromLocal8Bit(argv[1]));
    qv::db::Connection conn(qv::shared::WordDatabasePath());
    qv::ui::ScriptedPrompter boxes;
    return take(Shot{conn, argv[2], boxes});
}

}  // namespace qvtest
