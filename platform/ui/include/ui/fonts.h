#pragma once
// The Chinese faces the windows name (宋体, 楷体_GB2312, 黑体, SimSun, KaiTi, SimHei) and Times New Roman
// are mapped to the installed Debian fonts, and the program's own text gets an installed face with Han
// glyphs. Runs once per process; later calls do nothing.
#include <QString>
#include <QStringList>

namespace qv::ui {

void setupFonts();

// A face name goes into Qt's font caches, which outlive a module: a QStringLiteral of the module
// would dangle there once it is unloaded. Both look-ups therefore return a copy of their own.
// The first of faces that is installed, or an empty string.
QString installedFace(const QStringList& faces);
// The installed face a Windows face name is mapped to (after setupFonts), or the name itself. Asking
// for it by its installed name spares a lookup that first misses and then searches fallbacks.
QString installedFace(const QString& windowsFace);

// A copy of `text` in memory of its own, never sharing a literal's read-only data: for what a module
// hands to Qt's global state.
QString ownedCopy(const QString& text);

}  // namespace qv::ui
