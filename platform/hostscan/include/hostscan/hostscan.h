#pragma once
// The two calls of the host scanner the server search dialog uses.
#include <QString>
#include <QStringList>

namespace qv::hostscan {

// This computer's IPv4 address (empty when it has none) and its name.
void LocalHostIPName(QString& ip, QString& name);
// The names of the other computers on the local network, one per entry; false when none was found.
bool GetAllHostsName(QStringList& hosts);

// The list from the text of the neighbour table (/proc/net/arp) and of the hosts file: every complete
// entry, named from the hosts file where it has a name, else its address.
QStringList neighbourNames(const QString& arpTable, const QString& hostsFile);

}  // namespace qv::hostscan
