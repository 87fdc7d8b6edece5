#pragma once
// What the tests need around the library: a Qt application, a game window pair (the play panel and
// the notify window that records every WM_GAMENOTIFY), event pumping with a bound, free ports on
// 127.0.0.1 and a raw kvSock player to speak packets byte by byte.
#include "board.h"
#include "link.h"
#include "packets.h"
#include "tobrin/tobrin.h"
#include "win/window.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tobtest {

QApplication& app();

// Pumps this thread's events until `done` or the bound (which only stops a hang).
bool pumpUntil(const std::function<bool()>& done, int boundMs = 20000);
void pumpFor(int ms);

// A UDP port on 127.0.0.1 that was free a moment ago.
std::uint16_t freePort();

// One notification as the game window saw it, with the data behind LParam copied while it was valid.
struct Note {
    int code = 0;
    LPARAM value = 0;                // GN_PEER_READY
    std::string text;                // GN_PEER_TALK, GN_GAME_DATA
    std::vector<std::int32_t> ints;  // GN_PEER_BOARD: 90 kinds and the score; GN_GAME_DATA: interval, repeat
};
Note noteOf(int code, LPARAM lParam);

// The game's two windows: the 816 x 718 play panel and the game form that gets the notifications.
class GameWindows {
public:
    GameWindows();
    ~GameWindows();
    HWND draw() const { return draw_; }
    HWND notify() const { return notify_; }
    std::vector<Note> notes();
    std::vector<int> codes();
    std::size_t count(int code);
    void clear();
    // Runs inside the handler, after the note is recorded.
    std::function<void(const Note&)> onNote;

private:
    std::unique_ptr<QWidget> form_;
    QWidget* panel_ = nullptr;
    HWND draw_ = nullptr;
    HWND notify_ = nullptr;
    std::mutex m_;
    std::vector<Note> notes_;
};

// The library set up on a free port with a game window pair; released at the end.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<GameWindows> game_;
    std::uint16_t port_ = 0;
};

// A player made directly of kvSock, in this process: a client that joins the game and records what
// it receives.
class RawPlayer {
public:
    RawPlayer();
    ~RawPlayer();
    NetHandle join(std::uint16_t port);  // starts the attempt; the nexus
    bool connected();
    bool gone();
    bool failed();
    int send(const std::vector<std::uint8_t>& bytes);
    std::vector<std::vector<std::uint8_t>> received();
    NetHandle nexus() const { return nexus_; }
    NetHandle instance() const { return inst_; }

private:
    static int callback(NetHandle instance, std::uint32_t code, void* param, std::uint32_t userData);
    NetHandle inst_ = 0;
    NetHandle nexus_ = 0;
    std::mutex m_;
    std::vector<std::uint32_t> events_;
    std::vector<std::vector<std::uint8_t>> received_;
};

}  // namespace tobtest
