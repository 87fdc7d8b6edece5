#pragma once
// After the usual table, prints chosen benchmarks' times as multiples of a reference benchmark of the
// same run, with the target each ratio must meet, so a ratio is always read off one run on one machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace qvbench {

struct RatioRule {
    std::string prefix;     // benchmarks whose name starts with this...
    std::string reference;  // ...are divided by this benchmark's time
    double target;          // and should stay at or below this multiple
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<RatioRule> rules) : rules_(std::move(rules)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !r.error_occurred)
                times_[baseName(r)] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const RatioRule& rule : rules_) {
            const auto ref = times_.find(rule.reference);
            if (ref == times_.end() || ref->second <= 0) continue;
            for (const auto& [name, time] : times_) {
                if (name == rule.reference || name.rfind(rule.prefix, 0) != 0) continue;
                const double ratio = time / ref->second;
                std::printf("%-36s %6.2fx %-28s target %.1fx %s\n", name.c_str(), ratio, rule.reference.c_str(),
                            rule.target, ratio <= rule.target ? "met" : "MISSED");
            }
        }
    }

private:
    // The name without the "/iterations:N", "/manual_time" and similar run options.
    static std::string baseName(const Run& r) {
        const auto& n = r.run_name;
        return n.args.empty() ? n.function_name : n.function_name + "/" + n.args;
    }

    std::vector<RatioRule> rules_;
    std::map<std::string, double> times_;
};

// Runs the registered benchmarks with the ratio lines; the body of a benchmark program's main().
inline int runWithRatios(int argc, char** argv, std::vector<RatioRule> rules) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(rules));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace qvbench
