#include "SystemsRecord.h"

#include "text/qgb2312.h"

namespace lintrel {

SystemsSnapshot::SystemsSnapshot(const SystemsRecord& r) {
    rec_.Reserved1 = nullptr;
    rec_.Reserved2 = nullptr;
    rec_.Reserved3 = nullptr;
    rec_.UserID = r.UserID;
    rec_.UserNumber = keep(number_, r.UserNumber);
    rec_.UserName = keep(name_, r.UserName);
    rec_.UserPassword = keep(password_, r.UserPassword);
    rec_.OrderMode = r.OrderMode;
    rec_.DefBook = keep(book_, r.DefBook);
    rec_.DefClass = keep(klass_, r.DefClass);
    rec_.GroupSize = r.GroupSize;
    rec_.Connection = r.Connection;
    rec_.HeadName = keep(head_, r.HeadName);
    rec_.Speak = r.Speak;
    rec_.Sound = r.Sound;
}

// Empty texts travel as null pointers.
const char* SystemsSnapshot::keep(QByteArray& slot, const QString& text) {
    if (text.isEmpty()) return nullptr;
    slot = qv::text::toGb2312(text);
    return slot.constData();
}

}  // namespace lintrel
