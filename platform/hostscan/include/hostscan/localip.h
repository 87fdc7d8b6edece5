#pragma once
// The local IPv4 address that a peer on the network can reach, without sending anything.
#include <QString>
#include <QStringList>

#include <functional>

namespace qv::hostscan {

// Where the local IPv4 addresses come from, as dotted texts in the order the system gives them.
struct AddressSource {
    std::function<QStringList()> hostName;    // the addresses the host name resolves to
    std::function<QStringList()> interfaces;  // the addresses of the network interfaces
};
// The host's resolver (gethostname, getaddrinfo) and interface list (getifaddrs).
AddressSource SystemAddresses();

// The local IPv4 address a peer on the network can reach: the last non-loopback address of the
// host name (which Debian maps to 127.0.1.1), else the last non-loopback address of the network
// interfaces, else empty.
QString GetLocalIP(const AddressSource& source = SystemAddresses());

}  // namespace qv::hostscan
