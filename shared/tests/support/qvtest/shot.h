#pragma once
// For the screenshot tools of tools/screenshot-<name>.sh: the start they share (the application, the
// fonts, the word database of a launcher's directory, a demo user, boxes that never block) and the
// pictures saved with a report of any box the window raised, offscreen or on a desktop.
#include "PubRecord.h"
#include "db/db.h"
#include "tsPublic.h"
#include "ui/fonts.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <cstdio>

namespace qvtest {

// A player's nickname in a picture: `usual`, or QV_SHOT_NAME when it is set (to see how a long
// nickname shows, e.g. QV_SHOT_NAME=christopher.robinson.hundred.acre.wood@example.com).
inline QString shotName(const QString& usual) {
    const QString asked = qEnvironmentVariable("QV_SHOT_NAME");
    return asked.isEmpty() ? usual : asked;
}

// Adds the user "demo" (shown as shotName(`name`); all classes of book 0) to `conn` and signs it into
// a settings record.
inline qv::shared::Systems demoSystems(qv::db::Connection& conn, const QString& name = QStringLiteral("demo")) {
    const QString userName = shotName(name);
    qv::db::exec(conn,
                 QStringLiteral("INSERT INTO TUser (UserNumber, UserName, headName, defBook, defClass) "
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

// On a desktop with a window manager (QV_SHOT_DESKTOP=1: tools/module-shot.sh runs the tool again
// on a 1024x768 Xvfb with openbox) a picture is the whole screen as a user sees it: a resizable main
// window maximized first, as the launcher opens it, and placed by the window manager.
inline bool onDesktop() { return qEnvironmentVariableIntValue("QV_SHOT_DESKTOP") == 1; }

// Runs the event loop for `ms` milliseconds, so the window manager's answers arrive.
inline void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// A main window is maximized on the desktop (as the launcher opens it), a dialog or a window of a
// fixed size is not.
inline bool maximizedOnDesktop(const QWidget& top) {
    return top.minimumSize() != top.maximumSize() && !qobject_cast<const QDialog*>(&top);
}

// Until the window manager has placed `top` on the screen (a maximized window filling it) and it
// stays put, at most 5 s.
inline void waitPlaced(QWidget& top) {
    const bool maximize = maximizedOnDesktop(top);
    QElapsedTimer t;
    t.start();
    QRect last;
    int steady = 0;
    while (t.elapsed() < 5000 && steady < 10) {
        settle(20);
        const QRect frame = top.frameGeometry();
        const QRect room = top.screen() ? top.screen()->availableGeometry() : frame;
        const bool placed = room.contains(frame) && (!maximize || frame.size() == room.size());
        steady = placed && frame == last ? steady + 1 : 0;
        last = frame;
    }
}

// Shows a tool's main window: offscreen at `size`; on the desktop maximized, once the window manager
// has placed it (before the tool starts its game).
inline void showWindow(QWidget& w, QSize size = QSize(1280, 800)) {
    if (!onDesktop()) {
        w.resize(size);
        w.show();
        return;
    }
    if (maximizedOnDesktop(w)) w.setWindowState(w.windowState() | Qt::WindowMaximized);
    w.show();
    waitPlaced(w);
}

inline bool writeScreen(QWidget& w, const QString& file) {
    QWidget* top = w.window();
    if (maximizedOnDesktop(*top)) top->setWindowState(top->windowState() | Qt::WindowMaximized);
    top->show();
    top->raise();
    top->activateWindow();
    waitPlaced(*top);
    settle(200);
    QScreen* screen = top->screen();
    return screen && screen->grabWindow(0).save(file);
}

// Writes the window's picture; false (said on stderr) when it cannot.
inline bool writePicture(QWidget& w, const QString& file) {
    if (onDesktop() ? writeScreen(w, file) : w.grab().save(file)) return true;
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
    // Another picture beside it: sibling("fightinter") is fightinter.png, on the desktop fightinter-1024.png.
    QString sibling(const QString& name) const {
        return QFileInfo(QString::fromLocal8Bit(png)).absolutePath() + u'/' + name +
               (onDesktop() ? QStringLiteral("-1024.png") : QStringLiteral(".png"));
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
