#pragma once
// Every benchmark program ends with its verdicts: each figure with its reference, its target and "met" or
// "MISSED", one line each in one format, so bench/run.sh can gather them and a figure is always read off one
// run on one machine. Ratios of two benchmarks of the run come from RatioRule; figures a benchmark computes
// itself (a counter, a share of a core, a tail) are handed over with verdict(), or with ratio() when
// shown for scale only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace qvbench {

// Which way a figure must go to meet its target.
enum class Goal { AtMost, AtLeast };

struct RatioRule {
    std::string prefix;     // benchmarks whose name starts with this...
    std::string reference;  // ...are divided by this benchmark's time
    double target;          // and should stay at or below this multiple
    // AtLeast: the figure is a speed instead, the reference's time divided by the benchmark's, and
    // must reach the target.
    Goal goal = Goal::AtMost;
    // false: the ratio is printed for information only, without a verdict (it compares unlike work).
    bool judged = true;
};

struct Verdict {
    std::string what;       // the figure, e.g. "BM_Keyed/136x44"
    double value;           // its value, in unit
    std::string unit;       // "x" for a ratio, or "ms", "us", "%", "MB/s"
    std::string reference;  // what it is measured against ("" for an absolute target)
    double target;
    Goal goal = Goal::AtMost;

    bool met() const { return goal == Goal::AtMost ? value <= target : value >= target; }
};

// The line bench/run.sh gathers: it starts with "verdict:".
inline void printVerdict(const Verdict& v) {
    std::printf("verdict: %-7s %-40s %9.3g%-4s %s%-28s target %s %g%s\n", v.met() ? "met" : "MISSED", v.what.c_str(),
                v.value, v.unit.c_str(), v.reference.empty() ? "" : "vs ", v.reference.c_str(),
                v.goal == Goal::AtMost ? "at most" : "at least", v.target, v.unit.c_str());
}

// A figure shown for information (a ratio, unless another unit is given): not a "verdict:" line, so
// bench/run.sh leaves it out.
inline void printRatio(const std::string& what, double value, const std::string& reference,
                       const std::string& unit = "x") {
    std::printf("ratio:   %-48s %9.3g%-4s vs %s (no target)\n", what.c_str(), value, unit.c_str(), reference.c_str());
}

// The middle value, or the mean of the two middle ones; 0 for none.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A verdict's figure as each repetition measured it; the last repetition's verdict describes it.
struct Recorded {
    Verdict last;
    bool judged = true;  // false: printed as a ratio line, without a verdict
    std::vector<double> values;
    benchmark::IterationCount iterations = 0;  // of the run that gave the last value
};

// Verdicts recorded while benchmarks run, printed after the table.
inline std::map<std::string, Recorded>& recordedVerdicts() {
    static std::map<std::string, Recorded> verdicts;
    return verdicts;
}

// Records a figure the benchmark of `state` computed itself, once per run. It is judged on the median of
// the repetitions, as the ratios are, so one quiet or disturbed repetition does not decide it. A run
// with more iterations than the one before replaces it: the earlier only sized the repetitions.
inline void verdict(const benchmark::State& state, const std::string& what, double value, const std::string& unit,
                    const std::string& reference, double target, Goal goal = Goal::AtMost) {
    Recorded& r = recordedVerdicts()[what];
    if (!r.values.empty() && state.iterations() > r.iterations) r.values.pop_back();
    r.last = Verdict{what, value, unit, reference, target, goal};
    r.values.push_back(value);
    r.iterations = state.iterations();
}

// Records a figure the benchmark of `state` computed itself, as verdict() does, shown for scale only:
// a ratio, or a figure in `unit` beside what it is read against (a frame's 16.7 ms, say).
inline void ratio(const benchmark::State& state, const std::string& what, double value, const std::string& reference,
                  const std::string& unit = "x") {
    verdict(state, what, value, unit, reference, 0);
    recordedVerdicts()[what].judged = false;
}

// Times `ours` and `reference` in turn, `batch` calls of each per iteration of `state`, so a change of
// the machine's load falls on both sides within microseconds; returns the time of ours over the
// reference's in this run, for verdict(). Each side's time per call goes into `state`'s counters.
template <class Ours, class Reference>
double inTurn(benchmark::State& state, int batch, const std::string& ourName, Ours&& ours,
              const std::string& referenceName, Reference&& reference) {
    using Clock = std::chrono::steady_clock;
    Clock::duration a{}, b{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < batch; ++i) ours();
        const auto t1 = Clock::now();
        for (int i = 0; i < batch; ++i) reference();
        a += t1 - t0;
        b += Clock::now() - t1;
    }
    const double calls = double(state.iterations()) * batch;
    if (calls > 0) {
        state.counters[ourName + "_ns"] = double(std::chrono::nanoseconds(a).count()) / calls;
        state.counters[referenceName + "_ns"] = double(std::chrono::nanoseconds(b).count()) / calls;
    }
    return b.count() > 0 ? double(a.count()) / double(b.count()) : 0;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal: in a log their escapes would start the first verdict line, and
    // bench/run.sh gathers the lines that start with "verdict:".
    explicit RatioReporter(std::vector<RatioRule> rules)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), rules_(std::move(rules)) {}

    // A benchmark's time is the median of its repetitions when it has several, else its last run.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            // A benchmark's repetitions are reported before its aggregates, so its median comes last.
            if ((r.run_type == Run::RT_Iteration && r.iterations > 0) ||
                (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median"))
                times_[baseName(r)] = seconds(r);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const RatioRule& rule : rules_) {
            const auto ref = times_.find(rule.reference);
            if (ref == times_.end() || ref->second <= 0) continue;
            for (const auto& [name, time] : times_) {
                if (name == rule.reference || name.rfind(rule.prefix, 0) != 0 || time <= 0) continue;
                const double ratio = rule.goal == Goal::AtLeast ? ref->second / time : time / ref->second;
                if (rule.judged)
                    printVerdict({name, ratio, "x", rule.reference, rule.target, rule.goal});
                else
                    printRatio(name, ratio, rule.reference);
            }
        }
        for (const auto& [name, r] : recordedVerdicts()) {
            Verdict v = r.last;
            v.value = median(r.values);
            if (r.judged)
                printVerdict(v);
            else
                printRatio(v.what, v.value, v.reference, v.unit);
        }
    }

private:
    // In seconds, so a benchmark and its reference may be shown in different units.
    static double seconds(const Run& r) {
        return r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }

    // The name without the "/iterations:N", "/manual_time" and similar run options.
    static std::string baseName(const Run& r) {
        const auto& n = r.run_name;
        return n.args.empty() ? n.function_name : n.function_name + "/" + n.args;
    }

    std::vector<RatioRule> rules_;
    std::map<std::string, double> times_;
};

// Flags for runWithRatios' defaults: n repetitions run in random order among the other benchmarks'
// and reported as their mean, median and spread.
inline std::vector<std::string> interleavedRepetitions(int n = 5) {
    return {"--benchmark_repetitions=" + std::to_string(n), "--benchmark_enable_random_interleaving=true",
            "--benchmark_report_aggregates_only=true"};
}

// Runs the registered benchmarks and prints the verdicts; the body of a benchmark program's main().
// `defaults` are flags the program runs with unless its command line says otherwise (e.g. its own
// repetitions and interleaving, for ratios that must hold under a changing load).
inline int runWithRatios(int argc, char** argv, std::vector<RatioRule> rules = {},
                         const std::vector<std::string>& defaults = {}) {
    // Later flags win, so the defaults go right after the program's name.
    std::vector<std::string> flags(defaults);
    std::vector<char*> args{argv[0]};
    for (std::string& f : flags) args.push_back(f.data());
    args.insert(args.end(), argv + 1, argv + argc);
    argc = int(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(rules));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace qvbench
