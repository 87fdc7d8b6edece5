#pragma once
// The launcher's own copy of the settings record, in Qt types, and the by-value snapshot handed to a
// module. The snapshot owns the GB2312 bytes its text pointers point into, so it must outlive the call.
#include <QByteArray>
#include <QString>

#include "PubRecordBridge.h"

namespace qv::db {
class Connection;
}

namespace lintrel {

struct SystemsRecord {
    int UserID = 0;
    QString UserNumber;
    QString UserName;
    QString UserPassword;  // as typed; the stored form never leaves the database
    int OrderMode = 0;
    QString DefBook;
    QString DefClass;
    int GroupSize = 30;
    qv::db::Connection* Connection = nullptr;
    QString HeadName;
    bool Speak = true;
    bool Sound = true;
};

class SystemsSnapshot {
public:
    explicit SystemsSnapshot(const SystemsRecord& r);
    SystemsSnapshot(const SystemsSnapshot&) = delete;
    SystemsSnapshot& operator=(const SystemsSnapshot&) = delete;
    const TRSystems& record() const { return rec_; }

private:
    const char* keep(QByteArray& slot, const QString& text);
    QByteArray number_, name_, password_, book_, klass_, head_;
    TRSystems rec_{};
};

}  // namespace lintrel
