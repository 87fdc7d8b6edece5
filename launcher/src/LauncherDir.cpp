#include "LauncherDir.h"

#include <QFileInfo>

namespace lintrel {

QString executableDir() {
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

QString moduleFileName(const QString& systemName) {
    QString name = systemName;
    if (name.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive)) name.chop(4);
    return name + QStringLiteral(".so");
}

}  // namespace lintrel
