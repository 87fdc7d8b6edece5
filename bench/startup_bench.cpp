// Time from process start to the sign-in dialog painted, for Lintrel on a small word database, beside
// a bare Qt program that shows one empty dialog. Both run on the offscreen platform and end right
// after the first paint. Target: Lintrel within 1.5x of the bare program.
#include <benchmark/benchmark.h>

#include <QFile>

#include <chrono>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "db/db.h"
#include "db/testdb.h"

namespace {

double runSeconds(const std::string& exe, const char* arg) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("LINTREL_EXIT_ON_SIGNIN", "1", 1);
        setenv("LD_LIBRARY_PATH", QV_BIN_DIR, 1);
        execl(exe.c_str(), exe.c_str(), arg, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(end - start).count();
}

void timeProgram(benchmark::State& state, const std::string& exe, const char* arg = nullptr) {
    for (auto _ : state) {
        const double s = runSeconds(exe, arg);
        if (s < 0) {
            state.SkipWithError("program did not reach its dialog");
            return;
        }
        state.SetIterationTime(s);
    }
}

// The launcher's directory is the executable's: a copy beside a database of its own, with one user in
// the history so the dialog fills its boxes as it does in use.
struct LauncherCopy {
    LauncherCopy() {
        const int id = db.addUser({QStringLiteral("demo"), QStringLiteral("Demo"), QStringLiteral("pw")});
        qv::db::exec(db.connection(),
                     QStringLiteral("insert into THisUser (UserID, UserNumber, isCurr) values (:i, 'demo', 1)"),
                     {{"i", id}});
        db.connection().close();
        QFile::copy(QStringLiteral(QV_BIN_DIR "/Lintrel"), db.dir() + QStringLiteral("/Lintrel"));
    }
    std::string exe() const { return (db.dir() + QStringLiteral("/Lintrel")).toStdString(); }
    qv::testdb::TempDatabase db;
};

void BM_LintrelToSignInDialog(benchmark::State& state) {
    LauncherCopy copy;
    timeProgram(state, copy.exe());
}

void BM_BareQtDialog(benchmark::State& state) { timeProgram(state, LINTREL_BARE_DIALOG); }
// For reference: the same dialog with one Chinese label, paying for fonts as the launcher does.
void BM_BareQtDialogWithChineseLabel(benchmark::State& state) { timeProgram(state, LINTREL_BARE_DIALOG, "--label"); }

// The three programs started in turn within each iteration, so a busy machine slows them alike; the
// counters are the mean times and the launcher's ratios (the target is a ratio within 1.5).
void BM_StartupRatio(benchmark::State& state) {
    LauncherCopy copy;
    double bare = 0, label = 0, lintrel = 0;
    for (auto _ : state) {
        const double b = runSeconds(LINTREL_BARE_DIALOG, nullptr);
        const double l = runSeconds(LINTREL_BARE_DIALOG, "--label");
        const double t = runSeconds(copy.exe(), nullptr);
        if (b < 0 || l < 0 || t < 0) {
            state.SkipWithError("a program did not reach its dialog");
            return;
        }
        bare += b;
        label += l;
        lintrel += t;
        state.SetIterationTime(t);
    }
    const double n = double(state.iterations());
    state.counters["bare_ms"] = 1000 * bare / n;
    state.counters["label_ms"] = 1000 * label / n;
    state.counters["lintrel_ms"] = 1000 * lintrel / n;
    state.counters["ratio_to_bare"] = lintrel / bare;
    state.counters["ratio_to_label"] = lintrel / label;
}

}  // namespace

BENCHMARK(BM_BareQtDialog)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareQtDialogWithChineseLabel)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LintrelToSignInDialog)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupRatio)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
