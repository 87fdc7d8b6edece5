// Time from process start to the sign-in dialog painted: Lintrel on a small word database, and on one
// with 100,000 users (and again with 100,000 sign-in history rows besides), beside a bare Qt program that
// shows one empty dialog, or one with a Chinese label. Every program runs on the offscreen platform and
// ends right after the first paint.
// Targets: Lintrel within 1.2x of the labelled dialog; 100,000 users (with or without their history)
// within 1.2x of the small database, since the dialog reads only what it shows.
#include <benchmark/benchmark.h>

#include <QFile>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "db/db.h"
#include "db/testdb.h"
#include "ratio.h"

namespace {

using qvbench::median;

constexpr int kManyUsers = 100000;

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

// The launcher's directory is the executable's: a copy beside a database of its own. The user "demo"
// signed in last, so the dialog fills its boxes as it does in use; `users` other users come before it,
// each with a history row when `history` is set, so the rows the dialog needs are the last ones.
struct LauncherCopy {
    explicit LauncherCopy(int users = 0, bool history = false) {
        qv::db::Connection& c = db.connection();
        db.begin();
        // Passwords of the stored form's length; the dialog checks none of them.
        qv::db::exec(c,
                     QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 WHERE :count > 0 UNION ALL "
                                    "SELECT i + 1 FROM n WHERE i < :count) "
                                    "INSERT INTO TUser (UserNumber, UserName, UserPassword, headName) "
                                    "SELECT 'user' || i || '@example.com', 'User ' || i, "
                                    "printf('$Q1$%016d$%028d', i, i), 'Head00' || (i % 9 + 1) FROM n"),
                     {{"count", users}});
        if (history)
            qv::db::exec(c, QStringLiteral("INSERT INTO THisUser (UserID, UserNumber, isCurr) "
                                           "SELECT UserID, UserNumber, 0 FROM TUser ORDER BY UserID"));
        db.commit();
        const int id = db.addUser({QStringLiteral("demo"), QStringLiteral("Demo"), QStringLiteral("pw")});
        qv::db::exec(c, QStringLiteral("insert into THisUser (UserID, UserNumber, isCurr) values (:i, 'demo', 1)"),
                     {{"i", id}});
        c.close();
        QFile::copy(QStringLiteral(QV_BIN_DIR "/Lintrel"), db.dir() + QStringLiteral("/Lintrel"));
    }
    std::string exe() const { return (db.dir() + QStringLiteral("/Lintrel")).toStdString(); }
    qv::testdb::TempDatabase db;
};

// The programs started in turn within each iteration, so a busy machine slows them alike; the ratios
// are of the medians, so a run disturbed by another program does not decide them.
void BM_StartupRatio(benchmark::State& state) {
    const LauncherCopy small, many(kManyUsers), manyWithHistory(kManyUsers, true);
    struct Program {
        std::string exe;
        const char* arg;
        std::vector<double> ms;
    };
    Program bare{LINTREL_BARE_DIALOG, nullptr, {}}, label{LINTREL_BARE_DIALOG, "--label", {}};
    Program lintrel{small.exe(), nullptr, {}}, users{many.exe(), nullptr, {}};
    Program history{manyWithHistory.exe(), nullptr, {}};
    for (auto _ : state) {
        for (Program* p : {&bare, &label, &lintrel, &users, &history}) {
            const double s = runSeconds(p->exe, p->arg);
            if (s < 0) {
                state.SkipWithError("a program did not reach its dialog");
                return;
            }
            p->ms.push_back(1000 * s);
        }
        state.SetIterationTime(lintrel.ms.back() / 1000);
    }
    state.counters["bare_ms"] = median(bare.ms);
    state.counters["label_ms"] = median(label.ms);
    state.counters["lintrel_ms"] = median(lintrel.ms);
    state.counters["users_100k_ms"] = median(users.ms);
    state.counters["history_100k_ms"] = median(history.ms);
    state.counters["ratio_to_bare"] = median(lintrel.ms) / median(bare.ms);
    qvbench::verdict(state, "Lintrel to its sign-in dialog", median(lintrel.ms) / median(label.ms), "x",
                     "dialog with a Chinese label", 1.2);
    qvbench::verdict(state, "Lintrel with 100,000 users", median(users.ms) / median(lintrel.ms), "x", "small database",
                     1.2);
    qvbench::verdict(state, "Lintrel with 100,000 users and history rows", median(history.ms) / median(lintrel.ms), "x",
                     "small database", 1.2);
}

}  // namespace

BENCHMARK(BM_StartupRatio)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return qvbench::runWithRatios(argc, argv); }
