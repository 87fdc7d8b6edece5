// The other player of the two-process link tests: a game window pair with the library, driven by
// lines on standard input, writing every notification it gets as a line on standard output.
//   tobrin_peer <port>
// Commands: connect <host> | accept <flag> | ready <value> | lost | board <score> | talk <text> |
//           gamedata <grades> <interval> <repeat> | disconnect | quit
// Output: "up <code>", "connect <code>", "sent <code>", and "N <code> [details]" per notification.
#include "link.h"
#include "tobrin/tobrin.h"
#include "win/window.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::int32_t int32At(const char* p) {
    std::int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

LRESULT onNotify(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_GAMENOTIFY) return 0;
    const int code = int(wp);
    const auto* p = reinterpret_cast<const char*>(lp);
    std::ostringstream out;
    out << "N " << code;
    if (code == GN_PEER_READY) {
        out << ' ' << lp;
    } else if (code == GN_PEER_TALK) {
        out << ' ' << p;
    } else if (code == GN_GAME_DATA) {
        const std::size_t n = std::strlen(p);
        out << ' ' << p << ' ' << int32At(p + n + 1) << ' ' << int32At(p + n + 5);
    } else if (code == GN_PEER_BOARD) {
        long sum = 0;
        for (int i = 0; i < 90; ++i) sum += int32At(p + 4 * i) * (i + 1);
        out << ' ' << sum << ' ' << int32At(p + 360);
    }
    say(out.str());
    return 0;
}

// Board used by "board": column c holds c + 1 cards, words and meanings alternating.
void sendBoard(int score) {
    static BoardCard cards[kBoardSlots];
    BoardCard* board[kBoardSlots] = {};
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r <= c; ++r) {
            BoardCard& card = cards[boardIndex(c, r)];
            card = {r, r % 2 ? kBoardCardMeaning : kBoardCardWord, nullptr};
            board[boardIndex(c, r)] = &card;
        }
    say("sent " + std::to_string(SendRemote(board, score)));
}

void run(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "connect") {
        std::string host;
        in >> host;
        say("connect " + std::to_string(ConnectGame(host.c_str())));
    } else if (cmd == "accept") {
        int flag = 0;
        in >> flag;
        SetAccept(flag);
    } else if (cmd == "ready") {
        int v = 0;
        in >> v;
        SetReady(v);
    } else if (cmd == "lost") {
        say("sent " + std::to_string(SendLost()));
    } else if (cmd == "board") {
        int score = 0;
        in >> score;
        sendBoard(score);
    } else if (cmd == "talk") {
        std::string text;
        std::getline(in >> std::ws, text);
        say("sent " + std::to_string(SendTalk(text.c_str())));
    } else if (cmd == "gamedata") {
        std::string grades;
        int interval = 0, repeat = 0;
        in >> grades >> interval >> repeat;
        say("sent " + std::to_string(SendGameData(grades.c_str(), interval, repeat)));
    } else if (cmd == "disconnect") {
        say("sent " + std::to_string(Disconnect()));
    } else if (cmd == "quit") {
        ReleaseDirectDrawObject();
        QCoreApplication::quit();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    QApplication app(argc, argv);
    tobrin::link::setGamePort(std::uint16_t(std::atoi(argv[1])));
    QWidget form;
    form.resize(1016, 729);
    auto* panel = new QWidget(&form);
    panel->setGeometry(2, 9, 816, 718);
    HWND draw = RegisterWindow(panel, [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    HWND notify = RegisterWindow(&form, onNotify);
    say("up " + std::to_string(CreateDirectDrawObject(draw, notify, 816, 718)));

    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[4096];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {  // the test is gone
            input.setEnabled(false);
            run("quit");
            return;
        }
        pending.append(buf, std::size_t(n));
        for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            run(line);
        }
    });
    return app.exec();
}
