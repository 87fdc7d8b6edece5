#include "ModuleFile.h"

#include <QFile>

#include <elf.h>

#include <cstring>
#include <vector>

namespace lintrel {

namespace {

// [offset, offset + length) inside a file of `size` bytes, without overflow.
bool inside(quint64 offset, quint64 length, quint64 size) { return offset <= size && length <= size - offset; }

}  // namespace

bool moduleFileLoadable(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const quint64 size = quint64(file.size());
    Elf64_Ehdr header;
    if (file.read(reinterpret_cast<char*>(&header), sizeof header) != qint64(sizeof header)) return false;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_type != ET_DYN || header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 ||
        header.e_phnum == PN_XNUM)
        return false;
    const quint64 tableSize = quint64(header.e_phnum) * sizeof(Elf64_Phdr);
    if (!inside(header.e_phoff, tableSize, size) || !file.seek(qint64(header.e_phoff))) return false;
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (file.read(reinterpret_cast<char*>(segments.data()), qint64(tableSize)) != qint64(tableSize)) return false;
    bool loads = false;
    for (const Elf64_Phdr& s : segments) {
        if (s.p_filesz > 0 && !inside(s.p_offset, s.p_filesz, size)) return false;
        loads |= s.p_type == PT_LOAD;
    }
    return loads;
}

}  // namespace lintrel
