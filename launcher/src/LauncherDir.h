#pragma once
#include <QString>

namespace lintrel {

// The directory of the running executable, from /proc/self/exe (never the working directory).
QString executableDir();

// A module file name of the system ("Learn.dll") as the file beside the launcher on this platform.
QString moduleFileName(const QString& systemName);

}  // namespace lintrel
