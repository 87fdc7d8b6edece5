#include "ModuleSlots.h"

#include "ModuleFile.h"

#include <dlfcn.h>

#include <stdexcept>

namespace lintrel {

ModuleSlots::Result ModuleSlots::loadAndShow(const QString& path, int slot, void* application,
                                             const TRSystems& systems) {
    if (slot < 0 || slot >= kCount) throw std::out_of_range("module slot");
    // Absolute path only: the loader must never search other directories for a module.
    void* lib = moduleFileLoadable(path) ? dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    void*& held = handles_[std::size_t(slot)];
    // A slot owns one reference: a library it already holds keeps that one, or the close sequence
    // would leave it loaded with its window still open.
    if (lib && lib == held)
        dlclose(lib);
    else
        held = lib;
    if (!lib) return Result::NotLoaded;
    auto entry = reinterpret_cast<TFormShow>(dlsym(lib, "pFormShow"));
    if (!entry) return Result::NoEntry;
    entry(application, systems);
    return Result::Called;
}

void ModuleSlots::freeAll() {
    try {
        for (auto& h : handles_) {
            if (!h) continue;
            void* lib = h;
            h = nullptr;
            if (dlclose(lib) != 0) throw std::runtime_error(dlerror());
        }
    } catch (...) {
    }
}

}  // namespace lintrel
