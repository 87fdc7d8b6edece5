#pragma once
// Waits inside an event handler. blockingWait is "repaint, then sleep": nothing but painting runs, so no
// timer or click can change the game while it waits. pumpingWait runs the event loop for a while, as
// an animation step does between frames; while it runs, busy() is true so handlers can refuse to start
// a second animation, and a nested pumpingWait does not pump again (it waits like blockingWait).
#include <functional>
#include <vector>

namespace qv::ui {

class Pacer {
public:
    virtual ~Pacer() = default;
    virtual void blockingWait(int ms) = 0;
    virtual void pumpingWait(int ms) = 0;
    // True while a pumpingWait is running.
    virtual bool busy() const = 0;
};

// The pacer in use: the real one unless a test installed another.
Pacer& pacer();
// Installs `p` (not owned); nullptr restores the real pacer.
void setPacer(Pacer* p);

// For tests: never sleeps. Records every wait and advances the installed clock by its length (the
// clock is FakeClock in tests, see clock.h). onPump runs inside every pumpingWait, with busy() true,
// so a test can deliver "events" that arrive during an animation.
class FakePacer : public Pacer {
public:
    enum class Kind { Blocking, Pumping };
    struct Wait {
        Kind kind;
        int ms;
    };

    FakePacer() { setPacer(this); }
    ~FakePacer() override { setPacer(nullptr); }
    FakePacer(const FakePacer&) = delete;
    FakePacer& operator=(const FakePacer&) = delete;

    void blockingWait(int ms) override;
    void pumpingWait(int ms) override;
    bool busy() const override { return depth_ > 0; }

    std::vector<Wait> waits;
    std::function<void(int ms)> onPump;

private:
    int depth_ = 0;
};

}  // namespace qv::ui
