#pragma once
// QString conveniences over the GB2312 codec, for Qt code.
#include <QByteArray>
#include <QString>

#include "text/gb2312.h"

namespace qv::text {

inline QByteArray toGb2312(const QString& s, bool* ok = nullptr) {
    const QByteArray u = s.toUtf8();
    const std::string gb = utf8ToGb2312(std::string_view(u.constData(), size_t(u.size())), ok);
    return QByteArray(gb.data(), qsizetype(gb.size()));
}

inline QString fromGb2312(const char* gb) {
    if (!gb) return {};
    return QString::fromStdString(gb2312ToUtf8(gb));
}

inline QString fromGb2312(const QByteArray& gb) {
    return QString::fromStdString(gb2312ToUtf8(std::string_view(gb.constData(), size_t(gb.size()))));
}

}  // namespace qv::text
