#pragma once
// A random source that a model's test scripts.
#include "qvtest/script.h"
#include "ui/clock.h"

#include <deque>
#include <functional>

namespace qvtest {

// below(n) takes the next number of the script (modulo n), or asks `otherwise` once the script has
// run out (0 without it); `draws` counts the calls.
class ScriptedRandom : public qv::ui::Random {
public:
    std::deque<int> script;
    std::function<int(int n)> otherwise;
    int draws = 0;

    int below(int n) override {
        ++draws;
        if (n <= 0) return 0;
        const int r = script.empty() ? (otherwise ? otherwise(n) : 0) : next(script, 0);
        return r % n;
    }
    double unit() override { return below(1 << 30) / double(1 << 30); }
};

}  // namespace qvtest
