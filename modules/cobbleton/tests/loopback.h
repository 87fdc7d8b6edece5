#pragma once
// Helpers for tests, tools and benchmarks that run game windows against each other on 127.0.0.1.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>

namespace qv::cobbleton::loopback {

// A port nobody listens on now, so parallel runs do not meet.
inline quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs the event loop until `done` holds, at most `limitMs` of real time (the sockets are real).
template <class Pred>
bool waitFor(Pred done, int limitMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return done();
}

}  // namespace qv::cobbleton::loopback
