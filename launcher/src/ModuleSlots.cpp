#include "ModuleSlots.h"

#include "ModuleFile.h"
#include "ui/pacer.h"

#include <QThread>
#include <QtGlobal>

#include <dlfcn.h>

#include <stdexcept>
#include <utility>

namespace lintrel {
namespace {

// The loop main() runs. Code outside any loop (start-up, tests) is at level 0.
constexpr int kTopLoopLevel = 1;

}  // namespace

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

bool ModuleSlots::safeToFree() {
    // A module's box after its wait, or a dialog it runs, is a loop of its own whose code returns into
    // the module: the pacer's count alone does not see it.
    return !qv::ui::pacer().busy() && QThread::currentThread()->loopLevel() <= kTopLoopLevel;
}

int ModuleSlots::freeAll() {
    int failed = 0;
    for (int slot = 0; slot < kCount; ++slot) {
        void* lib = std::exchange(handles_[std::size_t(slot)], nullptr);
        if (!lib || close_(lib) == 0) continue;
        ++failed;
        const char* why = dlerror();
        qWarning("Lintrel: module slot %d did not close: %s", slot, why ? why : "unknown error");
    }
    return failed;
}

}  // namespace lintrel
