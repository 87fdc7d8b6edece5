#include "ui/pacer.h"

#include "ui/clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace qv::ui {
namespace {

// Lays out and paints what is waiting to be painted, and nothing else: no input, no timers.
void flushPaint() {
    if (!QCoreApplication::instance()) return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

class RealPacer : public Pacer {
public:
    void blockingWait(int ms) override {
        flushPaint();
        if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
    }

    void pumpingWait(int ms) override {
        if (depth_ > 0 || !QCoreApplication::instance()) {
            blockingWait(ms);
            return;
        }
        ++depth_;
        struct Leave {
            int& d;
            ~Leave() { --d; }
        } leave{depth_};
        QEventLoop loop;
        QTimer::singleShot(ms > 0 ? ms : 0, &loop, &QEventLoop::quit);
        loop.exec();
    }

    bool busy() const override { return depth_ > 0; }

private:
    int depth_ = 0;
};

Pacer* g_current = nullptr;

}  // namespace

Pacer& pacer() {
    static RealPacer real;
    return g_current ? *g_current : real;
}

void setPacer(Pacer* p) { g_current = p; }

void FakePacer::blockingWait(int ms) {
    waits.push_back({Kind::Blocking, ms});
    if (auto* c = dynamic_cast<FakeClock*>(&appClock())) c->advance(ms);
}

void FakePacer::pumpingWait(int ms) {
    waits.push_back({Kind::Pumping, ms});
    if (auto* c = dynamic_cast<FakeClock*>(&appClock())) c->advance(ms);
    if (depth_ > 0 || !onPump) return;
    ++depth_;
    struct Leave {
        int& d;
        ~Leave() { --d; }
    } leave{depth_};
    onPump(ms);
}

}  // namespace qv::ui
