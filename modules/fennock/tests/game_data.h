#pragma once
// The options a host sends, as the link hands them to the game window: the grades text with its NUL,
// then the interval and the repeat count as 32-bit integers.
#include <QByteArray>

#include <cstdint>

inline QByteArray gameData(const QByteArray& grades, std::int32_t interval, std::int32_t repeat) {
    QByteArray d = grades;
    d.append('\0');
    d.append(reinterpret_cast<const char*>(&interval), 4);
    d.append(reinterpret_cast<const char*>(&repeat), 4);
    return d;
}
