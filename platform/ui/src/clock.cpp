#include "ui/clock.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

namespace qv::ui {
namespace {

class RealClock : public Clock {
public:
    RealClock() { timer_.start(); }
    std::int64_t nowMs() const override { return timer_.elapsed(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }

private:
    QElapsedTimer timer_;
};

class RealRandom : public Random {
public:
    int below(int n) override { return n <= 0 ? 0 : static_cast<int>(QRandomGenerator::global()->bounded(n)); }
    double unit() override { return QRandomGenerator::global()->generateDouble(); }
};

Clock* g_clock = nullptr;
Random* g_random = nullptr;

}  // namespace

Clock& appClock() {
    static RealClock real;
    return g_clock ? *g_clock : real;
}

void setClock(Clock* c) { g_clock = c; }

Random& appRandom() {
    static RealRandom real;
    return g_random ? *g_random : real;
}

void setRandom(Random* r) { g_random = r; }

FakeClock::FakeClock(QDateTime start) : start_(std::move(start)) { setClock(this); }
FakeClock::~FakeClock() {
    if (&appClock() == this) setClock(nullptr);
}

SeededRandom::SeededRandom(std::uint32_t seed) : gen_(seed) { setRandom(this); }
SeededRandom::~SeededRandom() {
    if (&appRandom() == this) setRandom(nullptr);
}

int SeededRandom::below(int n) {
    if (n <= 0) return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(gen_);
}

double SeededRandom::unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(gen_); }

}  // namespace qv::ui
