#pragma once
// The set-up the screenshot tools of the modules share: a user "demo" in the word database of a
// launcher directory, and the settings a module window gets for that user (book 0, every class).
#include "PubRecord.h"
#include "db/db.h"
#include "tsPublic.h"

namespace qvtest {

class ShotUser {
public:
    // `dir` holds Words/ck.db.
    explicit ShotUser(const QString& dir) : conn_((qv::shared::SetLauncherDir(dir), qv::shared::WordDatabasePath())) {
        qv::db::exec(conn_, QStringLiteral("INSERT INTO TUser (UserNumber, UserName, headName, defBook, defClass) "
                                           "VALUES ('demo', 'demo', 'Head001', '0', '5')"));
        systems_.UserID = qv::db::scalar(conn_, QStringLiteral("SELECT max(UserID) FROM TUser")).toInt();
        systems_.UserNumber = systems_.UserName = QStringLiteral("demo");
        systems_.HeadName = QStringLiteral("Head001");
        systems_.DefBook = QStringLiteral("0");
        systems_.DefClass = QStringLiteral("5");
        systems_.GroupSize = 30;
        systems_.Connection = &conn_;
    }
    const qv::shared::Systems& systems() const { return systems_; }

private:
    qv::db::Connection conn_;
    qv::shared::Systems systems_;
};

}  // namespace qvtest
