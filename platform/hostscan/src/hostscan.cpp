#include "hostscan/hostscan.h"

#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>

#include <map>

namespace qv::hostscan {

namespace {

QString readText(const char* path) {
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

void LocalHostIPName(QString& ip, QString& name) {
    name = QHostInfo::localHostName();
    ip.clear();
    for (const QHostAddress& a : QHostInfo::fromName(name).addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol) ip = a.toString();
}

QStringList neighbourNames(const QString& arpTable, const QString& hostsFile) {
    std::map<QString, QString> names;
    const QRegularExpression space(QStringLiteral("\\s+"));
    for (const QString& raw : hostsFile.split(QLatin1Char('\n'))) {
        const QStringList f = raw.section(QLatin1Char('#'), 0, 0).split(space, Qt::SkipEmptyParts);
        if (f.size() >= 2 && !names.count(f[0])) names[f[0]] = f[1];
    }
    QStringList out;
    const QStringList lines = arpTable.split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i) {  // the first line holds the column titles
        const QStringList f = lines[i].split(space, Qt::SkipEmptyParts);
        // IP address, HW type, Flags, HW address, Mask, Device; flags 0x0 is an unanswered entry.
        if (f.size() < 4 || f[2] == QLatin1String("0x0") || QHostAddress(f[0]).isNull()) continue;
        const auto named = names.find(f[0]);
        const QString name = named != names.end() ? named->second : f[0];
        if (!out.contains(name)) out.append(name);
    }
    return out;
}

bool GetAllHostsName(QStringList& hosts) {
    hosts = neighbourNames(readText("/proc/net/arp"), readText("/etc/hosts"));
    return !hosts.isEmpty();
}

}  // namespace qv::hostscan
