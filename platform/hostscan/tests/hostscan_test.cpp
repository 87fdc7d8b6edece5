#include "hostscan/hostscan.h"

#include <gtest/gtest.h>

using qv::hostscan::neighbourNames;

TEST(Hostscan, NamesCompleteNeighboursFromTheHostsFile) {
    const QString arp = QStringLiteral(
        "IP address       HW type     Flags       HW address            Mask     Device\n"
        "192.168.1.20     0x1         0x2         aa:bb:cc:dd:ee:01     *        eth0\n"
        "192.168.1.21     0x1         0x0         00:00:00:00:00:00     *        eth0\n"
        "192.168.1.22     0x1         0x2         aa:bb:cc:dd:ee:02     *        eth0\n"
        "bogus            0x1         0x2         aa:bb:cc:dd:ee:03     *        eth0\n");
    const QString hosts = QStringLiteral("127.0.0.1 localhost\n192.168.1.20 studyroom # the server\n");
    EXPECT_EQ(neighbourNames(arp, hosts), (QStringList{"studyroom", "192.168.1.22"}));
    EXPECT_TRUE(neighbourNames(QString(), hosts).isEmpty());
}

TEST(Hostscan, LocalNameIsKnown) {
    QString ip, name = QStringLiteral("x");
    qv::hostscan::LocalHostIPName(ip, name);
    EXPECT_FALSE(name.isEmpty());
}
