#pragma once
// A module file is looked at before the system loader maps it. The loader maps load segments that
// lie past the end of a file cut short (a copy broken off half way), and the first touch of such a
// page kills the process with SIGBUS; a file that cannot be loaded must do nothing visible instead.
#include <QString>

namespace lintrel {

// True when `path` is a 64-bit ELF shared object whose program header table and the file contents
// of all its segments lie inside the file.
bool moduleFileLoadable(const QString& path);

}  // namespace lintrel
