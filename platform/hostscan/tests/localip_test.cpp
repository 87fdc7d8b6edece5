#include "hostscan/localip.h"

#include <gtest/gtest.h>

using namespace qv::hostscan;

TEST(LocalIP, LastReachableAddressOfTheHostNameThenOfTheInterfaces) {
    struct Case {
        const char* name;
        QStringList hostName, interfaces;
        const char* expected;
        bool asksInterfaces;
    };
    const Case cases[] = {
        {"Debian's host name entry only", {"127.0.1.1"}, {"127.0.0.1", "192.168.1.20"}, "192.168.1.20", true},
        {"the last of several", {"10.0.0.5", "192.168.1.20"}, {"172.16.0.1"}, "192.168.1.20", false},
        {"loopback after a real one", {"10.0.0.5", "127.0.1.1"}, {}, "10.0.0.5", false},
        {"last interface", {}, {"127.0.0.1", "10.1.2.3", "172.17.0.1"}, "172.17.0.1", true},
        {"name does not resolve, no interface", {}, {}, "", true},
        {"only loopback anywhere", {"127.0.1.1"}, {"127.0.0.1"}, "", true},
        {"text that is no address", {"localhost", "300.1.1.1"}, {"10.0.0.9"}, "10.0.0.9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int interfaceCalls = 0;
        AddressSource source{[&] { return c.hostName; },
                             [&] {
                                 ++interfaceCalls;
                                 return c.interfaces;
                             }};
        EXPECT_EQ(GetLocalIP(source), QString::fromLatin1(c.expected));
        EXPECT_EQ(interfaceCalls, c.asksInterfaces ? 1 : 0);
    }
    AddressSource nameOnly{[] { return QStringList{"10.0.0.5"}; }, {}};
    EXPECT_EQ(GetLocalIP(nameOnly), "10.0.0.5");
}
