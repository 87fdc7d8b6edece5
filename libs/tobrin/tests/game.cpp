/*
 * Supplies what the tobrin tests share: one process-wide QApplication, an event pump with a time
 * bound, a loopback UDP port picker, a game window pair and a kvSock client player. GameWindows
 * gives the library a play panel and a notify window. The notify window's handler turns each
 * WM_GAMENOTIFY into a Note under a mutex and then calls onNote. GameTest builds those windows,
 * points the link at a fresh port and creates the library, then releases it in reverse order.
 * RawPlayer's static callback finds its object through a mutex-guarded map keyed by instance
 * handle, then records the event codes and received bytes.
 */
#include "game.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <thread>

namespace tobtest {

QApplication& app() {
    // Qt needs argc and argv to outlive the application, so they are statics; the QApplication is
    // created on the first call and never destroyed.
    static int argc = 1;
    static char name[] = "tobrin_tests";
    static char* argv[] = {name, nullptr};
    static auto* a = new QApplication(argc, argv);
    return *a;
}

bool pumpUntil(const std::function<bool()>& done, int boundMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // Each pass handles pending events for at most 5 ms, then sleeps 300 microseconds before
        // checking the condition again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
}

void pumpFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The bound is ms plus a second, so the time check ends the wait rather than the bound; for
    // example, pumpFor(300) stops after about 300 ms under a 1300 ms bound.
    pumpUntil([&] { return std::chrono::steady_clock::now() > end; }, ms + 1000);
}

std::uint16_t freePort() {
    // Binding to port 0 lets the kernel choose a port, which getsockname reads back; the socket is
    // closed before returning, so the port is free at that moment but not held.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

Note noteOf(int code, LPARAM lParam) {
    Note n;
    n.code = code;
    // lParam points at the notification's packet body, so each case copies what it needs into the
    // Note while that body is still valid.
    const auto* p = reinterpret_cast<const char*>(lParam);
    auto int32At = [](const char* q) {
        std::int32_t v;
        std::memcpy(&v, q, sizeof v);
        return v;
    };
    switch (code) {
    case GN_PEER_READY: n.value = lParam; break;
    case GN_PEER_TALK: n.text = p; break;
    case GN_PEER_BOARD:
        // Reads kBoardCells + 1 int32 values at 4-byte steps: the board kinds, then the score as
        // the last entry.
        for (int i = 0; i <= tobrin::packet::kBoardCells; ++i) n.ints.push_back(int32At(p + 4 * i));
        break;
    case GN_GAME_DATA:
        n.text = p;
        // The two int32 values follow the text's NUL; for "0,1" the text fills bytes 0 to 2, the
        // NUL byte 3, the interval bytes 4 to 7 and the repeat bytes 8 to 11.
        n.ints = {int32At(p + n.text.size() + 1), int32At(p + n.text.size() + 5)};
        break;
    default: break;
    }
    return n;
}

GameWindows::GameWindows() {
    app();
    form_ = std::make_unique<QWidget>();
    form_->resize(1016, 729);
    panel_ = new QWidget(form_.get());
    panel_->setGeometry(2, 9, 816, 718);
    draw_ = RegisterWindow(panel_, [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    notify_ = RegisterWindow(form_.get(), [this](UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        // Only WM_GAMENOTIFY is recorded; wParam carries the notice code.
        if (msg != WM_GAMENOTIFY) return 0;
        Note n = noteOf(int(wp), lp);
        {
            std::lock_guard lk(m_);
            notes_.push_back(n);
        }
        if (onNote) onNote(n);
        return 0;
    });
}

GameWindows::~GameWindows() = default;

std::vector<Note> GameWindows::notes() {
    std::lock_guard lk(m_);
    return notes_;
}

std::vector<int> GameWindows::codes() {
    std::vector<int> c;
    // Counts on the copy returned by notes(), so m_ is not held while iterating.
    for (const Note& n : notes()) c.push_back(n.code);
    return c;
}

std::size_t GameWindows::count(int code) {
    auto c = codes();
    return std::size_t(std::count(c.begin(), c.end(), code));
}

void GameWindows::clear() {
    std::lock_guard lk(m_);
    notes_.clear();
}

void GameTest::SetUp() {
    game_ = std::make_unique<GameWindows>();
    port_ = freePort();
    // The port is set before CreateDirectDrawObject, and the tests then join the game on port_.
    tobrin::link::setGamePort(port_);
    ASSERT_EQ(CreateDirectDrawObject(game_->draw(), game_->notify(), 816, 718), 0);
}

void GameTest::TearDown() {
    ReleaseDirectDrawObject();
    game_.reset();
    tobrin::link::setGamePort(tobrin::link::kDefaultGamePort);
}

namespace {
// Maps each kvSock instance handle to its RawPlayer, because the static callback receives only the
// handle; playersMutex guards the map.
std::mutex playersMutex;
std::map<NetHandle, RawPlayer*>& players() {
    static std::map<NetHandle, RawPlayer*> m;
    return m;
}
}  // namespace

RawPlayer::RawPlayer() {
    inst_ = kv_NET_CreateInstance(NET_MODE_CLIENT, callback, 0, nullptr);
    std::lock_guard lk(playersMutex);
    players()[inst_] = this;
}

RawPlayer::~RawPlayer() {
    kv_NET_Release(inst_);
    std::lock_guard lk(playersMutex);
    players().erase(inst_);
}

int RawPlayer::callback(NetHandle instance, std::uint32_t code, void* param, std::uint32_t) {
    std::lock_guard lk(playersMutex);
    auto it = players().find(instance);
    // Events for an unregistered instance are ignored, such as one arriving before the constructor
    // registers it or after the destructor erases it.
    if (it == players().end()) return 0;
    RawPlayer& p = *it->second;
    // Locks are taken in the order playersMutex, then the player's m_; the accessors take only m_.
    std::lock_guard lk2(p.m_);
    p.events_.push_back(code);
    if (code == NET_EV_RECEIVED) {
        const auto* r = static_cast<const NetReceived*>(param);
        const auto* b = static_cast<const std::uint8_t*>(r->data);
        // The bytes are copied into received_, so tests can read them after the callback has
        // returned.
        p.received_.emplace_back(b, b + r->length);
    }
    return 0;
}

NetHandle RawPlayer::join(std::uint16_t port) {
    // Keeps the nexus so send() addresses this connection; tests assert that the result is
    // nonzero.
    nexus_ = kv_NET_Connect(inst_, "127.0.0.1", port, nullptr, 10000, 0);
    return nexus_;
}

bool RawPlayer::connected() {
    std::lock_guard lk(m_);
    // events_ only grows, so once connected(), gone() or failed() returns true it stays true.
    return std::count(events_.begin(), events_.end(), NET_EV_CONNECTED) > 0;
}

bool RawPlayer::gone() {
    std::lock_guard lk(m_);
    return std::count(events_.begin(), events_.end(), NET_EV_DISCONNECTED) > 0;
}

bool RawPlayer::failed() {
    std::lock_guard lk(m_);
    return std::count(events_.begin(), events_.end(), NET_EV_CONNECT_FAILED) > 0;
}

int RawPlayer::send(const std::vector<std::uint8_t>& bytes) {
    const NetBuffer b{std::uint32_t(bytes.size()), bytes.data()};
    return kv_NET_SendTo(inst_, nexus_, &b, 1, 0, NET_SEND_LARGE, 5000, nullptr);
}

std::vector<std::vector<std::uint8_t>> RawPlayer::received() {
    std::lock_guard lk(m_);
    return received_;
}

}  // namespace tobtest
