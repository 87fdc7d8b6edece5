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

void BM_LintrelToSignInDialog(benchmark::State& state) {
    // The launcher's directory is the executable's: a copy beside a database of its own, with one
    // user in the history so the dialog fills its boxes as it does in use.
    qv::testdb::TempDatabase db;
    const int id = db.addUser({QStringLiteral("demo"), QStringLiteral("Demo"), QStringLiteral("pw")});
    qv::db::exec(db.connection(), QStringLiteral("insert into THisUser (UserID, UserNumber, isCurr) values (:i, 'demo', 1)"),
                 {{"i", id}});
    db.connection().close();
    const QString exe = db.dir() + QStringLiteral("/Lintrel");
    QFile::copy(QStringLiteral(QV_BIN_DIR "/Lintrel"), exe);
    timeProgram(state, exe.toStdString());
}

void BM_BareQtDialog(benchmark::State& state) { timeProgram(state, LINTREL_BARE_DIALOG); }
// For reference: the same dialog with one Chinese label, paying for fonts as the launcher does.
void BM_BareQtDialogWithChineseLabel(benchmark::State& state) { timeProgram(state, LINTREL_BARE_DIALOG, "--label"); }

}  // namespace

BENCHMARK(BM_BareQtDialog)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareQtDialogWithChineseLabel)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LintrelToSignInDialog)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
