// Two hand games in two processes on 127.0.0.1: link, ready and start with the host's options,
// boards and chat both ways, the client gives up and the host wins, the client leaves.
#include <gtest/gtest.h>

#include <QProcess>
#include <QUdpSocket>

namespace {

quint16 freePort() {
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

QStringList run(QProcess& p) {
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(TwoGames, HostAndClientPlayARoundWithTheHostsOptions) {
    const QString port = QString::number(freePort());
    QProcess host, client;
    host.start(QStringLiteral(FENNOCK_PEER), {QStringLiteral("host"), port});
    ASSERT_TRUE(host.waitForStarted());
    // The client's own link takes the port when it is free, so the host must hold it first.
    ASSERT_TRUE(host.waitForReadyRead(30000));
    ASSERT_EQ(host.readLine().trimmed(), QByteArray("listening"));
    client.start(QStringLiteral(FENNOCK_PEER), {QStringLiteral("join"), port});
    ASSERT_TRUE(client.waitForStarted());
    const QStringList c = run(client);
    const QStringList h = run(host);
    EXPECT_EQ(h, (QStringList{"linked as host", "playing 2000 0 2", "board seen", "chat received", "won", "peer gone",
                              "closed"}));
    EXPECT_EQ(c,
              (QStringList{"linked as client", "playing 2000 0 2", "board seen", "chat received", "lost", "closed"}));
}

}  // namespace
