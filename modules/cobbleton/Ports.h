#pragma once
// The TCP ports of the game channel and of the picture link. Only tests move them, so that copies of the
// game in parallel test runs do not meet; the module file does not export this setting.
#include <QHostAddress>

namespace qv::cobbleton {

struct Ports {
    quint16 game = 59420;
    quint16 picture = 23970;         // the picture link's first channel
    quint16 pictureFallback = 3800;  // used when the first cannot serve
    bool loopbackOnly = false;       // listen on 127.0.0.1 only (tests), not on every interface
};

Ports& ports();
inline QHostAddress listenAddress() {
    return ports().loopbackOnly ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::AnyIPv4);
}

}  // namespace qv::cobbleton
