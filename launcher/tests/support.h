#pragma once
// Helpers shared by the launcher's tests.
#include <QApplication>
#include <QFile>

#include "db/db.h"
#include "ui/editfocus.h"

namespace lintrel::test {

// The one QApplication of the test process (offscreen).
inline void ensureApp() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "launcher_tests";
    static char* argv[] = {name, nullptr};
    qv::ui::installEditFocusSelection(*new QApplication(argc, argv));
}

// A copy of the first `bytes` bytes of `from`: a module file whose copy broke off half way.
inline bool copyCut(const QString& from, const QString& to, qint64 bytes) {
    QFile in(from), out(to);
    return in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           out.write(in.read(bytes)) == bytes;
}

inline QVariant scalar(qv::db::Connection& c, const QString& sql, const qv::db::Params& p = {}) {
    return qv::db::scalar(c, sql, p);
}

}  // namespace lintrel::test
