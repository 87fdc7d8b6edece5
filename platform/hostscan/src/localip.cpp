#include "hostscan/localip.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qv::hostscan {

namespace {

// A dotted IPv4 text outside 127.0.0.0/8.
bool reachable(const QString& text) {
    in_addr a{};
    if (inet_pton(AF_INET, text.toLatin1().constData(), &a) != 1) return false;
    return (ntohl(a.s_addr) >> 24) != 127;
}

QString dotted(const sockaddr* sa) {
    char buf[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    return inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf) ? QString::fromLatin1(buf) : QString();
}

QStringList hostNameAddresses() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0) return {};
    QStringList out;
    for (const addrinfo* ai = found; ai; ai = ai->ai_next)
        if (ai->ai_family == AF_INET) out << dotted(ai->ai_addr);
    freeaddrinfo(found);
    return out;
}

QStringList interfaceAddresses() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    QStringList out;
    for (const ifaddrs* i = list; i; i = i->ifa_next)
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET) out << dotted(i->ifa_addr);
    freeifaddrs(list);
    return out;
}

QString lastReachable(const QStringList& addresses) {
    for (auto it = addresses.crbegin(); it != addresses.crend(); ++it)
        if (reachable(*it)) return *it;
    return {};
}

}  // namespace

AddressSource SystemAddresses() { return {hostNameAddresses, interfaceAddresses}; }

QString GetLocalIP(const AddressSource& source) {
    if (source.hostName)
        if (QString ip = lastReachable(source.hostName()); !ip.isEmpty()) return ip;
    if (source.interfaces) return lastReachable(source.interfaces());
    return {};
}

}  // namespace qv::hostscan
