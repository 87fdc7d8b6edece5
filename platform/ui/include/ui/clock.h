#pragma once
// Time and chance come through these two interfaces so game rules can be tested with a fixed clock
// and a seeded generator.
#include <QDateTime>

#include <cstdint>
#include <random>

namespace qv::ui {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic scale (for timing and pacing).
    virtual std::int64_t nowMs() const = 0;
    // Local wall-clock date and time (for dates stored with answers).
    virtual QDateTime now() const = 0;
};

Clock& appClock();
// Installs `c` (not owned); nullptr restores the real clock.
void setClock(Clock* c);

// For tests: time moves only when told to. Installs itself for its lifetime.
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
    ~FakeClock() override;
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    std::int64_t nowMs() const override { return ms_; }
    QDateTime now() const override { return start_.addMSecs(ms_); }
    void advance(std::int64_t ms) { ms_ += ms; }

private:
    QDateTime start_;
    std::int64_t ms_ = 0;
};

class Random {
public:
    virtual ~Random() = default;
    // A whole number in [0, n); 0 when n <= 0.
    virtual int below(int n) = 0;
    // A number in [0, 1).
    virtual double unit() = 0;
};

Random& appRandom();
// Installs `r` (not owned); nullptr restores the real generator.
void setRandom(Random* r);

// For tests: the same seed gives the same sequence. Installs itself for its lifetime.
class SeededRandom : public Random {
public:
    explicit SeededRandom(std::uint32_t seed = 1);
    ~SeededRandom() override;
    SeededRandom(const SeededRandom&) = delete;
    SeededRandom& operator=(const SeededRandom&) = delete;

    int below(int n) override;
    double unit() override;

private:
    std::mt19937 gen_;
};

}  // namespace qv::ui
