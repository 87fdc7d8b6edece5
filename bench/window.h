#pragma once
// What the benchmarks of a window need: references drawn as the window draws, and the load of a
// window left running.
#include <benchmark/benchmark.h>

#include <QBackingStore>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <ctime>

namespace qvbench {

// The pixel format of a window's backing store, which its paints write: a reference pass drawn into
// an image of this format does the same blending work.
inline QImage::Format windowFormat(QWidget& w) {
    const auto* store = w.backingStore() ? dynamic_cast<QImage*>(w.backingStore()->paintDevice()) : nullptr;
    return store ? store->format() : QImage::Format_RGB32;
}

// CPU time of every thread of the process, in seconds.
inline double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct LoopLoad {
    double wallSeconds = 0;
    double coreShare = 0;  // the process's CPU time over the wall time: 0.05 is 5% of one core
};

// Runs the event loop for `ms` milliseconds, so only the timers and events already set up do work.
inline LoopLoad runEventLoop(int ms) {
    const double cpu0 = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    return {wallSeconds, (processCpuSeconds() - cpu0) / wallSeconds};
}

// Each iteration runs the event loop for `ms` milliseconds with what is set up; the benchmark's time is
// the CPU time the process used in them (for UseManualTime), so two of them compare as their loads do.
// Its share of one core is the counter "cpu_percent".
inline void idleLoad(benchmark::State& state, int ms) {
    for (auto _ : state) {
        const LoopLoad load = runEventLoop(ms);
        state.counters["cpu_percent"] = 100 * load.coreShare;
        state.SetIterationTime(load.coreShare * load.wallSeconds);
    }
}

}  // namespace qvbench
