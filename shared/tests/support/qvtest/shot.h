#pragma once
// For the screenshot tools of tools/screenshot-<name>.sh: a demo user on the word database of a
// launcher's directory, and the picture of a window saved with a report of any box it raised.
#include "PubRecord.h"
#include "db/db.h"
#include "tsPublic.h"
#include "ui/prompter.h"

#include <QWidget>

#include <cstdio>

namespace qvtest {

// Adds the user "demo" (all classes of book 0) to `conn` and signs it into a settings record.
inline qv::shared::Systems demoSystems(qv::db::Connection& conn) {
    qv::db::exec(conn, QStringLiteral("INSERT INTO TUser (UserNumber, UserName, headName, defBook, defClass) "
                                      "VALUES ('demo', 'demo', 'Head001', '0', '5')"));
    qv::shared::Systems s;
    s.UserID = qv::db::scalar(conn, QStringLiteral("SELECT max(UserID) FROM TUser")).toInt();
    s.UserNumber = s.UserName = QStringLiteral("demo");
    s.DefBook = QStringLiteral("0");
    s.DefClass = QStringLiteral("5");
    s.GroupSize = 30;
    s.Connection = &conn;
    return s;
}

// Writes the window's picture to `png`; 1 when it cannot, or when a box was raised (listed on stderr).
inline int saveShot(QWidget& w, const char* png, const qv::ui::ScriptedPrompter& boxes) {
    int rc = 0;
    if (!w.grab().save(QString::fromLocal8Bit(png))) {
        std::fprintf(stderr, "cannot write %s\n", png);
        rc = 1;
    }
    for (const auto& b : boxes.shown) std::fprintf(stderr, "box: %s\n", qPrintable(b.text));
    return boxes.shown.empty() ? rc : 1;
}

}  // namespace qvtest
