// The module slots on their own: what the close sequence frees.
#include "ModuleSlots.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

using lintrel::ModuleSlots;

namespace {

int g_closes = 0;

// Closes the library, but reports the first close as failed.
int failFirstClose(void* lib) {
    const int rc = dlclose(lib);
    return ++g_closes == 1 ? -1 : rc;
}

}  // namespace

TEST(ModuleSlots, AFailingCloseLeavesNoLaterSlotOpen) {
    const QString path = QStringLiteral(LINTREL_FAKE_NOENTRY);
    ModuleSlots modules(failFirstClose);
    const TRSystems systems{};
    for (int slot : {2, 40, ModuleSlots::kCount - 1})
        ASSERT_EQ(modules.loadAndShow(path, slot, nullptr, systems), ModuleSlots::Result::NoEntry);

    EXPECT_EQ(modules.freeAll(), 1);
    EXPECT_EQ(g_closes, 3);
    for (int slot : {2, 40, ModuleSlots::kCount - 1}) EXPECT_EQ(modules.handle(slot), nullptr) << slot;
    // Every reference the slots held was given back.
    EXPECT_EQ(dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}
