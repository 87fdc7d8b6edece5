// Opens Cobbleton.so beside this program for one player, signed in as in the launcher (login id, then
// the password asked in a box, never taken from the command line), with the launcher's word book,
// word classes and study settings of that user.
//   cobbleton-open <login id>
#include "PubRecord.h"
#include "UserTable.h"
#include "db/db.h"
#include "tsPublic.h"
#include "ui/fonts.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QInputDialog>

#include <cstdio>
#include <dlfcn.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: cobbleton-open <login id>\n");
        return 2;
    }
    qv::ui::setupFonts();
    const QString number = QString::fromLocal8Bit(argv[1]);
    qv::db::Connection conn(qv::shared::WordDatabasePath());
    qv::shared::UserTable users(&conn);
    try {
        users.open();
    } catch (const std::exception&) {
        qv::ui::prompter().warn(nullptr, QStringLiteral("警告..."), QStringLiteral("打开单词库失败！"));
        return 1;
    }
    bool ok = false;
    const QString password = QInputDialog::getText(nullptr, QStringLiteral("登录 ") + number, QStringLiteral("密码："),
                                                   QLineEdit::Password, QString(), &ok);
    if (!ok) return 1;
    const auto signIn = users.signIn(number, password);
    const auto* user = signIn.result == qv::shared::UserTable::SignIn::Accepted ? &signIn.user : nullptr;
    if (!user) {
        qv::ui::prompter().warn(nullptr, QStringLiteral("提示..."), QStringLiteral("用户名或密码错误！"));
        return 1;
    }
    // The launcher's settings for this user.
    qv::shared::Systems s;
    s.UserID = user->UserID;
    s.UserNumber = user->UserNumber;
    s.UserName = user->UserName;
    s.HeadName = user->headName;
    s.GroupSize = 30;
    s.Speak = s.Sound = true;
    const qv::db::Params id{{"UserId", s.UserID}};
    s.DefBook = qv::db::scalar(conn, QStringLiteral("select defBook from TUser where UserId = :UserId"), id).toString();
    s.DefClass =
        qv::db::scalar(conn, QStringLiteral("select defClass from TUser where UserId = :UserId"), id).toString();
    if (s.DefBook.isEmpty()) s.DefBook = QStringLiteral("4");
    if (s.DefClass.isEmpty()) s.DefClass = QStringLiteral("5");
    s.Connection = &conn;

    const QByteArray module = (qv::shared::LauncherDir() + QStringLiteral("/Cobbleton.so")).toLocal8Bit();
    void* lib = dlopen(module.constData(), RTLD_NOW | RTLD_LOCAL);
    auto* show = lib ? reinterpret_cast<bool (*)(void*, TRSystems)>(dlsym(lib, "pFormShow")) : nullptr;
    if (!show) {
        std::fprintf(stderr, "cannot open %s\n", module.constData());
        return 1;
    }
    const qv::shared::SystemsSnapshot snapshot(s);
    show(&app, snapshot.record());
    const int rc = app.exec();
    dlclose(lib);
    return rc;
}
