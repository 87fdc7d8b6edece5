// Two games in two processes on 127.0.0.1: this test process hosts, tobrin_peer (the same library in
// a process of its own, driven over its standard input) joins. The peer's own listen finds the game
// port taken and falls back to a port of the system's choice, as a second game on one machine does.
#include "game.h"

#include <QProcess>

#include <csignal>
#include <sstream>

using namespace tobtest;

namespace {

class PeerProcess {
public:
    explicit PeerProcess(std::uint16_t port) {
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start(TOBRIN_PEER, {QString::number(port)});
        EXPECT_TRUE(proc_.waitForStarted(10000));
        EXPECT_TRUE(expect("up 0"));
    }
    ~PeerProcess() {
        if (proc_.state() != QProcess::NotRunning) {
            command("quit");
            if (!proc_.waitForFinished(5000)) proc_.kill();
            proc_.waitForFinished(5000);
        }
    }
    void command(const std::string& line) {
        proc_.write((line + "\n").c_str());
        proc_.waitForBytesWritten(5000);
    }
    // Pumps this process's events (its own notifications) until the peer has written `line`.
    bool expect(const std::string& line) {
        return pumpUntil([&] {
            while (proc_.canReadLine()) lines_.push_back(proc_.readLine().trimmed().toStdString());
            for (std::size_t i = 0; i < lines_.size(); ++i)
                if (lines_[i] == line) {
                    lines_.erase(lines_.begin(), lines_.begin() + std::ptrdiff_t(i) + 1);
                    return true;
                }
            return false;
        });
    }
    void kill() {
        proc_.kill();  // no goodbye on the wire
        proc_.waitForFinished(5000);
    }

private:
    QProcess proc_;
    std::vector<std::string> lines_;
};

// The peer's "board" command: column c holds c + 1 cards, words and meanings alternating.
std::vector<std::int32_t> peersBoard(int score) {
    std::vector<std::int32_t> v(tobrin::packet::kBoardCells, 0);
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r <= c; ++r)
            v[std::size_t(tobrin::packet::cellIndex(c, r))] = r % 2 ? kBoardCardMeaning : kBoardCardWord;
    v.push_back(score);
    return v;
}

std::string boardLine(BoardCard* const* board, int score) {
    const auto kinds = tobrin::packet::boardKinds(board);
    long sum = 0;
    for (int i = 0; i < tobrin::packet::kBoardCells; ++i) sum += kinds[std::size_t(i)] * (i + 1);
    std::ostringstream s;
    s << "N 9 " << sum << ' ' << score;
    return s.str();
}

TEST_F(GameTest, TwoProcessesLinkExchangeEveryPacketAndSurviveThePeersDeath) {
    PeerProcess peer(port_);
    SetAccept(1);
    peer.command("connect 127.0.0.1");
    ASSERT_TRUE(peer.expect("connect 0"));
    ASSERT_TRUE(peer.expect("N 4"));
    ASSERT_TRUE(pumpUntil([&] { return game_->count(GN_ACCEPTED) == 1; }));
    SetAccept(0);

    // The peer's five packets, one at a time.
    struct Step {
        const char* command;
        int code;
    };
    for (const Step st : {Step{"ready 2", GN_PEER_READY}, Step{"talk hello there", GN_PEER_TALK},
                          Step{"board 5", GN_PEER_BOARD}, Step{"lost", GN_PEER_LOST}}) {
        peer.command(st.command);
        ASSERT_TRUE(pumpUntil([&] { return game_->count(st.code) == 1; })) << st.command;
    }
    auto notes = game_->notes();
    EXPECT_EQ(game_->codes(),
              (std::vector<int>{GN_ACCEPTED, GN_PEER_READY, GN_PEER_TALK, GN_PEER_BOARD, GN_PEER_LOST}));
    EXPECT_EQ(notes[1].value, 2);
    EXPECT_EQ(notes[2].text, "hello there");
    EXPECT_EQ(notes[3].ints, peersBoard(5));

    // The peer hosts the round: its game data, answered once this side's handler has returned.
    peer.command("gamedata 2,5 20000 4");
    ASSERT_TRUE(peer.expect("sent 0"));
    ASSERT_TRUE(peer.expect("N 12"));
    notes = game_->notes();
    ASSERT_EQ(notes.back().code, GN_GAME_DATA);
    EXPECT_EQ(notes.back().text, "2,5");
    EXPECT_EQ(notes.back().ints, (std::vector<std::int32_t>{20000, 4}));

    // This side's five packets, and its own game data answered the same way.
    BoardCard word{1, kBoardCardWord, nullptr}, meaning{2, kBoardCardMeaning, nullptr};
    BoardCard* board[kBoardSlots] = {};
    board[boardIndex(0, 0)] = &word;
    board[boardIndex(3, 4)] = &meaning;
    SetReady(1);
    ASSERT_TRUE(peer.expect("N 7 1"));
    ASSERT_EQ(SendTalk("hi"), 0);
    ASSERT_TRUE(peer.expect("N 10 hi"));
    ASSERT_EQ(SendRemote(board, 8), 0);
    ASSERT_TRUE(peer.expect(boardLine(board, 8)));
    ASSERT_EQ(SendLost(), 0);
    ASSERT_TRUE(peer.expect("N 8"));
    ASSERT_EQ(SendGameData("0,1", 15000, 3), 0);
    ASSERT_TRUE(peer.expect("N 11 0,1 15000 3"));
    ASSERT_TRUE(pumpUntil([&] { return game_->count(GN_GAME_DATA_SENT) == 1; }));
    SetReady(0);

    // The peer dies without a word: its connection times out and this side can host again.
    peer.kill();
    ASSERT_TRUE(pumpUntil([&] { return game_->count(GN_PEER_GONE) == 1; }, 30000));
    EXPECT_EQ(tobrin::link::peer(), 0u);
    RawPlayer next;
    SetAccept(1);
    ASSERT_NE(next.join(port_), 0u);
    ASSERT_TRUE(pumpUntil([&] { return game_->count(GN_ACCEPTED) == 2; }));
}

TEST_F(GameTest, TwoProcessesSecondJoinerRefusedUntilThePeerLeaves) {
    PeerProcess first(port_), second(port_);
    SetAccept(1);
    first.command("connect 127.0.0.1");
    ASSERT_TRUE(first.expect("N 4"));
    ASSERT_TRUE(pumpUntil([&] { return game_->count(GN_ACCEPTED) == 1; }));
    second.command("connect 127.0.0.1");
    ASSERT_TRUE(second.expect("N 5")) << "refused while a peer is set";

    first.command("disconnect");
    ASSERT_TRUE(first.expect("N 3"));
    ASSERT_TRUE(pumpUntil([&] { return game_->count(GN_PEER_GONE) == 1; }));
    second.command("connect 127.0.0.1");
    ASSERT_TRUE(second.expect("N 4"));
    ASSERT_TRUE(pumpUntil([&] { return game_->count(GN_ACCEPTED) == 2; }));
    second.command("talk from the second");
    ASSERT_TRUE(pumpUntil([&] { return game_->count(GN_PEER_TALK) == 1; }));
    EXPECT_EQ(game_->notes().back().text, "from the second");
}

}  // namespace
