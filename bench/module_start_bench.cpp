// A module's start: pFormShow of the built plug-in to its window painted, on the offscreen platform.
// Learn is the yardstick; every other module's start should stay within 1.5x of it. Each iteration
// opens a fresh window (the previous one is closed and deleted first), as the first start does.
#include "PubRecord.h"
#include "db/testdb.h"
#include "ui/prompter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <dlfcn.h>
#include <map>
#include <string>

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "module_start_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

qv::testdb::TempDatabase& database() {
    static qv::testdb::TempDatabase* db = [] {
        auto* d = new qv::testdb::TempDatabase;
        d->addWords(200, QStringLiteral("w"), 4, 1);
        d->addUser({QStringLiteral("u"), QStringLiteral("U"), QStringLiteral("p")});
        return d;
    }();
    return *db;
}

TFormShow entry(const std::string& module) {
    static std::map<std::string, TFormShow> loaded;
    if (auto it = loaded.find(module); it != loaded.end()) return it->second;
    void* lib = dlopen((std::string(QV_BIN_DIR "/") + module + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
    TFormShow f = lib ? reinterpret_cast<TFormShow>(dlsym(lib, "pFormShow")) : nullptr;
    loaded[module] = f;
    return f;
}

QWidget* moduleWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && QString::fromLatin1(w->metaObject()->className()).endsWith("TChildFrm")) return w;
    return nullptr;
}

void BM_ModuleStart(benchmark::State& state, const std::string& module) {
    app();
    qv::ui::ScriptedPrompter boxes;
    TFormShow show = entry(module);
    if (!show) {
        state.SkipWithError("module not built");
        return;
    }
    TRSystems rs{};
    rs.UserID = 1;
    rs.DefBook = "4";
    rs.DefClass = "1";
    rs.GroupSize = 20;
    rs.Connection = &database().connection();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        show(nullptr, rs);
        QWidget* w = moduleWindow();
        if (!w) {
            state.SkipWithError("no window");
            return;
        }
        w->repaint();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_ModuleStart, Learn, std::string("Learn"))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleStart, Tumblestack, std::string("Tumblestack"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
