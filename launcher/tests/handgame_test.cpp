// The launcher's hand-game host with stand-in game libraries.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "HandGameHost.h"
#include "support.h"
#include "text/qgb2312.h"
#include "ui/prompter.h"

namespace {

using lintrel::HandGameHost;

const QString kGame = QStringLiteral(LINTREL_FAKE_GAME);
const QString kNoIdle = QStringLiteral(LINTREL_FAKE_GAME_NOIDLE);
const QString kNoEntry = QStringLiteral(LINTREL_FAKE_NOENTRY);

// Whether `path` is loaded in the process, without keeping a reference to it.
bool loaded(const QString& path) {
    void* h = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

// Calls a control function of a loaded fake game.
template <typename R>
R call(const QString& path, const char* name) {
    void* h = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return R{};
    auto f = reinterpret_cast<R (*)()>(dlsym(h, name));
    R r = f ? f() : R{};
    dlclose(h);
    return r;
}

// Runs the event loop until it has had to wait once or `ms` passed: aboutToBlock fires.
void spin(int ms = 5) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct HandGame : ::testing::Test {
    void SetUp() override {
        lintrel::test::ensureApp();
        window = std::make_unique<QWidget>();
    }
    void TearDown() override {
        if (host && host->running()) closeGame(running);
        host.reset();
        window.reset();
        EXPECT_FALSE(loaded(kGame));
        EXPECT_FALSE(loaded(kNoIdle));
    }
    void makeHost(int delayMs) { host = std::make_unique<HandGameHost>(window.get(), delayMs); }
    void start(const QString& path, const QString& name = QStringLiteral("tester")) {
        host->start(path, qv::shared::MakeGameLaunchInfo(7, name, nullptr, nullptr));
        if (host->running()) running = path;
    }
    // The game posts its notice; the launcher handles it when its loop next runs.
    void closeGame(const QString& path) {
        ASSERT_EQ(call<int>(path, "FakeGameClose"), 1);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    qv::ui::ScriptedPrompter boxes;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<HandGameHost> host;
    QString running;
};

TEST_F(HandGame, SecondStartIsRefusedUntilTheGameClosedThenStartsAtOnceWhileTheOldLibraryWaits) {
    makeHost(HandGameHost::kFreeDelayMs);
    start(kGame);
    ASSERT_TRUE(host->running());
    EXPECT_EQ(call<int>(kGame, "FakeGameInits"), 1);
    EXPECT_TRUE(boxes.shown.empty());

    start(kGame);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("正在游戏中请先退出当前游戏."));
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("Quorvel"));
    EXPECT_EQ(boxes.shown[0].icon, qv::ui::Icon::Information);
    EXPECT_EQ(call<int>(kGame, "FakeGameInits"), 1);

    closeGame(kGame);
    EXPECT_FALSE(host->running());
    EXPECT_EQ(host->pendingFrees(), 1);
    EXPECT_TRUE(loaded(kGame));  // freed only 5 s later

    start(kNoIdle);
    EXPECT_TRUE(host->running());
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(call<int>(kNoIdle, "FakeGameInits"), 1);
}

TEST_F(HandGame, TheClosedGamesLibraryIsFreedByTheTimerAndASecondNoticeFreesNothingMore) {
    makeHost(0);
    start(kGame);
    ASSERT_TRUE(host->running());
    ASSERT_EQ(call<int>(kGame, "FakeGameClose"), 1);
    ASSERT_EQ(call<int>(kGame, "FakeGameClose"), 1);  // a game that reports twice
    QCoreApplication::processEvents();
    EXPECT_FALSE(host->running());
    for (int i = 0; i < 50 && host->pendingFrees() > 0; ++i) spin(1);
    EXPECT_EQ(host->pendingFrees(), 0);
    EXPECT_FALSE(loaded(kGame));
}

TEST_F(HandGame, IdleRunsWhenTheLoopWaitsAndStopsWithTheNotice) {
    makeHost(HandGameHost::kFreeDelayMs);
    start(kGame);
    spin();
    const int idles = call<int>(kGame, "FakeGameIdles");
    EXPECT_GT(idles, 0);
    closeGame(kGame);
    spin();
    EXPECT_EQ(call<int>(kGame, "FakeGameIdles"), idles);
}

TEST_F(HandGame, ALibraryWithoutIdleRunsAndIsNeverCalled) {
    makeHost(0);
    start(kNoIdle);
    ASSERT_TRUE(host->running());
    spin();
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(HandGame, ALibraryWithoutInitGameOrNoLibraryAtAllCannotStart) {
    makeHost(0);
    QTemporaryDir dir;
    const QString cut = dir.filePath(QStringLiteral("Fennock.so"));
    ASSERT_TRUE(lintrel::test::copyCut(kGame, cut, 4096));
    for (const QString& path : {kNoEntry, kGame + QStringLiteral(".missing"), cut}) {
        boxes.shown.clear();
        start(path);
        EXPECT_FALSE(host->running());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("无法启动游戏."));
        EXPECT_EQ(boxes.shown[0].icon, qv::ui::Icon::Critical);
    }
    EXPECT_FALSE(loaded(kNoEntry));
    start(kGame);  // and the host is free for the next game
    EXPECT_TRUE(host->running());
}

TEST_F(HandGame, TheGameGetsTheRecordWithTheNameCutToWholeCharactersAndTheMainWindow) {
    makeHost(0);
    struct Case {
        QString name;
        QString arrives;
    };
    const QString twenty = QString(20, QChar(0x8BCD));  // 词: 40 bytes
    const Case cases[] = {
        {twenty, QString(16, QChar(0x8BCD))},                                              // 40 bytes arrive as 32
        {QStringLiteral("a") + twenty, QStringLiteral("a") + QString(15, QChar(0x8BCD))},  // never half a character
        {QStringLiteral("short"), QStringLiteral("short")},
    };
    for (const auto& c : cases) {
        start(kGame, c.name);
        ASSERT_TRUE(host->running());
        const QByteArray got(call<const char*>(kGame, "FakeGameUserName"));
        EXPECT_LE(got.size(), 32);
        EXPECT_EQ(qv::text::fromGb2312(got), c.arrives);
        EXPECT_EQ(call<int>(kGame, "FakeGameUserId"), 7);
        closeGame(kGame);
    }
    EXPECT_NE(host->mainWindowHandle(), nullptr);
}

}  // namespace
