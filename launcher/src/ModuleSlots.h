#pragma once
// The module libraries the launcher has loaded, one handle per slot 0..100. A slot keeps the handle
// last loaded through it and exactly one reference to it, however often the module is started.
#include <QString>

#include <array>

#include <dlfcn.h>

#include "PubRecord.h"

namespace lintrel {

class ModuleSlots {
public:
    static constexpr int kCount = 101;

    enum class Result { Called, NotLoaded, NoEntry };

    // How a slot's library is closed (dlclose; tests put in one that fails).
    using CloseLibrary = int (*)(void*);

    explicit ModuleSlots(CloseLibrary close = &dlclose) : close_(close) { handles_.fill(nullptr); }
    ~ModuleSlots() = default;  // the close sequence frees the slots explicitly
    ModuleSlots(const ModuleSlots&) = delete;
    ModuleSlots& operator=(const ModuleSlots&) = delete;

    // Loads `path` into `slot` (also keeping a null handle when loading fails), looks up the entry
    // and calls it with the application object and the record. Exceptions from the entry go on to
    // the caller.
    Result loadAndShow(const QString& path, int slot, void* application, const TRSystems& systems);

    // Frees every slot in ascending order. A library that fails to close is reported and its slot
    // emptied all the same, and the slots after it are freed; returns how many failed. Call it only
    // when safeToFree() holds.
    int freeAll();

    // Whether no module's code can be under the event being handled, so its library may go: no
    // module's pumping wait is running, and no event loop opened inside an event handler (a box, a
    // dialog, a wait), only the program's own top-level loop or none.
    static bool safeToFree();

    void* handle(int slot) const { return handles_.at(std::size_t(slot)); }

private:
    CloseLibrary close_;
    std::array<void*, kCount> handles_;
};

}  // namespace lintrel
