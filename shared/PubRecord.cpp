#include "PubRecord.h"

#include "text/qgb2312.h"

#include <algorithm>

namespace qv::shared {

Systems Systems::fromRecord(const TRSystems& rs) {
    using qv::text::fromGb2312;
    Systems s;
    s.Reserved1 = fromGb2312(rs.Reserved1);
    s.Reserved2 = fromGb2312(rs.Reserved2);
    s.Reserved3 = fromGb2312(rs.Reserved3);
    s.UserID = rs.UserID;
    s.UserNumber = fromGb2312(rs.UserNumber);
    s.UserName = fromGb2312(rs.UserName);
    s.UserPassword = fromGb2312(rs.UserPassword);
    s.OrderMode = rs.OrderMode;
    s.DefBook = fromGb2312(rs.DefBook);
    s.DefClass = fromGb2312(rs.DefClass);
    s.GroupSize = rs.GroupSize;
    s.Connection = rs.Connection;
    s.HeadName = fromGb2312(rs.HeadName);
    s.Speak = rs.Speak;
    s.Sound = rs.Sound;
    return s;
}

SystemsSnapshot::SystemsSnapshot(const Systems& s) {
    QByteArray* slot = texts_;
    rec_.Reserved1 = keep(*slot++, s.Reserved1);
    rec_.Reserved2 = keep(*slot++, s.Reserved2);
    rec_.Reserved3 = keep(*slot++, s.Reserved3);
    rec_.UserID = s.UserID;
    rec_.UserNumber = keep(*slot++, s.UserNumber);
    rec_.UserName = keep(*slot++, s.UserName);
    rec_.UserPassword = keep(*slot++, s.UserPassword);
    rec_.OrderMode = s.OrderMode;
    rec_.DefBook = keep(*slot++, s.DefBook);
    rec_.DefClass = keep(*slot++, s.DefClass);
    rec_.GroupSize = s.GroupSize;
    rec_.Connection = s.Connection;
    rec_.HeadName = keep(*slot++, s.HeadName);
    rec_.Speak = s.Speak;
    rec_.Sound = s.Sound;
}

const char* SystemsSnapshot::keep(QByteArray& slot, const QString& text) {
    if (text.isEmpty()) return nullptr;
    slot = qv::text::toGb2312(text);
    return slot.constData();
}

TGameLaunchInfo MakeGameLaunchInfo(int userId, const QString& userName, qv::db::Connection* connection, HWND mainWnd) {
    TGameLaunchInfo info{};
    info.UserID = userId;
    const QByteArray gb = qv::text::toGb2312(userName);
    const std::string_view cut =
        qv::text::truncateGb2312(std::string_view(gb.constData(), size_t(gb.size())), sizeof info.UserName - 1);
    std::copy(cut.begin(), cut.end(), info.UserName);
    info.Connection = connection;
    info.MainWnd = mainWnd;
    return info;
}

}  // namespace qv::shared
