#include "PubRecord.h"

#include "text/qgb2312.h"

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

}  // namespace qv::shared
