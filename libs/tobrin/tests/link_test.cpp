// The link in this process: the game on a free port of 127.0.0.1, joined by players made directly of
// kvSock, so that packets can be sent and checked byte by byte; and the peer rules driven through the
// event callback itself.
#include "game.h"

#include <algorithm>
#include <atomic>
#include <thread>

using namespace tobtest;
using namespace tobrin;

namespace {

using Bytes = packet::Bytes;

// Adds two helpers to GameTest: linking a RawPlayer as the peer, and calling the link's event
// callback directly.
class LinkTest : public GameTest {
protected:
    // A player that joins the game, which takes it as its peer.
    void link(RawPlayer& p) {
        // Hosting is on only for this join and off afterwards, so later joiners in the test are
        // refused; clear() makes each test's note counts start from zero.
        SetAccept(1);
        ASSERT_NE(p.join(port_), 0u);
        ASSERT_TRUE(pumpUntil([&] { return game_->count(GN_ACCEPTED) == 1 && p.connected(); }));
        SetAccept(0);
        game_->clear();
    }
    int event(std::uint32_t code, NetHandle nexus) {
        // Drives the event callback as kvSock would, passing the nexus handle in the param
        // pointer.
        return link::onNetEvent(link::instance(), code, reinterpret_cast<void*>(std::uintptr_t(nexus)), 0);
    }
};

// Made-up handles for direct event calls; they only need to differ from each other and from 0,
// which means no peer.
constexpr NetHandle kPeer = 0x7001, kOther = 0x7002;

TEST_F(LinkTest, PacketsCountOnlyFromThePeerOrAWelcomeJoiner) {
    struct Case {
        const char* what;
        NetHandle peer;
        int accept;
        NetHandle from;
        bool passed;
    };
    // A packet passes only when it comes from the peer, or when there is no peer and hosting is
    // on.
    const Case cases[] = {
        {"from the peer", kPeer, 0, kPeer, true},
        {"from another connection", kPeer, 0, kOther, false},
        {"from another connection while hosting", kPeer, 1, kOther, false},
        {"from a joiner while hosting with no peer", 0, 1, kOther, true},
        {"from anyone with no peer, not hosting", 0, 0, kOther, false},
    };
    const Bytes ready = packet::encodeReady(9);
    for (const Case& c : cases) {
        game_->clear();
        link::setPeerForTest(c.peer, game_->notify());
        SetAccept(c.accept);
        link::dispatchPacket(c.from, ready.data(), ready.size());
        EXPECT_EQ(game_->count(GN_PEER_READY), c.passed ? 1u : 0u) << c.what;
    }
    // Resets the peer so the made-up handle is not left in place when the fixture tears down.
    link::setPeerForTest(0, game_->notify());
}

TEST_F(LinkTest, ConnectionEventsActOnlyForThePeersNexus) {
    struct Case {
        std::uint32_t event;
        int notice;
        bool clearsPeer;
    };
    const Case cases[] = {
        {NET_EV_DISCONNECTED, GN_PEER_GONE, true},
        {NET_EV_CONNECTED, GN_CONNECTED, false},
        {NET_EV_HOST_NOT_FOUND, GN_BAD_ADDRESS, true},
        {NET_EV_CONNECT_FAILED, GN_CONNECT_FAILED, true},
    };
    // Events for another nexus change nothing; for the peer's nexus each one gives exactly its
    // notice, and every event except NET_EV_CONNECTED also clears the peer.
    for (const Case& c : cases) {
        game_->clear();
        link::setPeerForTest(kPeer, game_->notify());
        event(c.event, kOther);  // an old attempt or a stranger
        EXPECT_TRUE(game_->codes().empty()) << c.event;
        EXPECT_EQ(link::peer(), kPeer) << c.event;
        event(c.event, kPeer);
        EXPECT_EQ(game_->codes(), std::vector<int>{c.notice}) << c.event;
        EXPECT_EQ(link::peer(), c.clearsPeer ? 0u : kPeer) << c.event;
    }
    link::setPeerForTest(0, game_->notify());
}

TEST_F(LinkTest, TwoJoinersNeverBothBecomeThePeer) {
    SetAccept(1);
    // While hosting, the first joiner becomes the peer with one GN_ACCEPTED; the second joiner is
    // ignored and leaves the peer as it was.
    EXPECT_EQ(event(NET_EV_PEER_JOINED, kPeer), 0);
    EXPECT_EQ(event(NET_EV_PEER_JOINED, kOther), 0);
    EXPECT_EQ(game_->codes(), std::vector<int>{GN_ACCEPTED});
    EXPECT_EQ(link::peer(), kPeer);
    // With a peer already set, the accept query returns 1, which turns further joiners away.
    EXPECT_EQ(event(NET_EV_ACCEPT_QUERY, 0), 1) << "busy";

    // Side by side on two kvSock threads: one winner every time.
    for (int round = 0; round < 50; ++round) {
        game_->clear();
        link::setPeerForTest(0, game_->notify());
        std::atomic<int> done{0};
        std::atomic<bool> go{false};
        // Both threads spin on go, so their NET_EV_PEER_JOINED events overlap as closely as
        // possible.
        auto join = [&](NetHandle n) {
            while (!go) std::this_thread::yield();
            event(NET_EV_PEER_JOINED, n);
            ++done;
        };
        std::thread a(join, kPeer), b(join, kOther);
        go = true;
        // This thread keeps pumping while the threads run, because a notification they send to the
        // window waits for this thread to handle it.
        ASSERT_TRUE(pumpUntil([&] { return done == 2; }));
        a.join();
        b.join();
        ASSERT_EQ(game_->count(GN_ACCEPTED), 1u) << round;
        EXPECT_TRUE(link::peer() == kPeer || link::peer() == kOther);
    }
    link::setPeerForTest(0, game_->notify());
}

TEST_F(LinkTest, BusyHostRefusesASecondJoinerAndTakesANewOneAfterThePeerLeft) {
    RawPlayer a, b, c;
    // a becomes the peer and hosting is then off, so b's attempt ends in NET_EV_CONNECT_FAILED
    // without connecting.
    link(a);
    ASSERT_NE(b.join(port_), 0u);
    ASSERT_TRUE(pumpUntil([&] { return b.failed(); }));
    EXPECT_FALSE(b.connected());
    kv_NET_Disconnect(a.instance(), a.nexus());
    ASSERT_TRUE(pumpUntil([&] { return game_->count(GN_PEER_GONE) == 1; }));
    // a leaving gives GN_PEER_GONE and clears the peer, so with hosting back on c is accepted; b's
    // refusal left no note, which leaves exactly GN_PEER_GONE then GN_ACCEPTED.
    EXPECT_EQ(link::peer(), 0u);
    SetAccept(1);
    ASSERT_NE(c.join(port_), 0u);
    ASSERT_TRUE(pumpUntil([&] { return game_->count(GN_ACCEPTED) == 1; }));
    EXPECT_EQ(game_->codes(), (std::vector<int>{GN_PEER_GONE, GN_ACCEPTED}));
}

TEST_F(LinkTest, JoinerConfirmedWhileNotHostingIsSentAwaySilently) {
    RawPlayer a;
    SetAccept(0);
    ASSERT_NE(a.join(port_), 0u);
    ASSERT_TRUE(pumpUntil([&] { return a.gone(); }));
    EXPECT_TRUE(a.connected()) << "confirmed first, then disconnected";
    // The extra 300 ms gives any late notice time to arrive before checking that none was posted.
    pumpFor(300);
    EXPECT_TRUE(game_->codes().empty());
    EXPECT_EQ(link::peer(), 0u);
}

TEST_F(LinkTest, UnknownHostThenHosting) {
    ASSERT_EQ(ConnectGame("no such host"), 0);  // never leaves the machine: not a valid host name
    // ConnectGame returns 0 at once; the failed lookup arrives later as GN_BAD_ADDRESS with no
    // peer set, and hosting afterwards still links a player.
    ASSERT_TRUE(pumpUntil([&] { return game_->count(GN_BAD_ADDRESS) == 1; }));
    EXPECT_EQ(link::peer(), 0u);
    RawPlayer a;
    link(a);
    EXPECT_NE(link::peer(), 0u);
}

TEST_F(LinkTest, AnAbandonedAttemptEndingLateLeavesTheNewOneAlone) {
    // The other game, hosting on a port of its own.
    const NetHandle host = kv_NET_CreateInstance(
        NET_MODE_SERVER, [](NetHandle, std::uint32_t, void*, std::uint32_t) { return 0; }, 0, nullptr);
    const std::uint16_t hostPort = freePort();
    // A kvSock server instance on its own free port acts as the other game, and the link is
    // pointed at that port for ConnectGame.
    ASSERT_EQ(kv_NET_Listen(host, hostPort, 1, 10000), 0);
    link::setGamePort(hostPort);
    ASSERT_EQ(ConnectGame("no such host"), 0);
    ASSERT_EQ(ConnectGame("127.0.0.1"), 0);  // before the first attempt's failure arrives
    // The second attempt's nexus is now the peer; the first attempt's late failure must neither
    // post a notice nor clear the peer.
    const NetHandle second = link::peer();
    ASSERT_TRUE(pumpUntil([&] { return game_->count(GN_CONNECTED) == 1; }));
    pumpFor(450);  // past two timer ticks: the first attempt's end has been reported by now
    EXPECT_EQ(game_->codes(), std::vector<int>{GN_CONNECTED});
    EXPECT_EQ(link::peer(), second);
    kv_NET_Release(host);
}

TEST_F(LinkTest, PacketsBothWaysByteForByte) {
    RawPlayer a;
    link(a);
    const Bytes board = packet::encodeBoard(packet::BoardKinds{}, 3);
    // Incomplete ones are dropped; the complete ones each give their notice.
    for (const Bytes& bad : {Bytes{1, 0, 0, 0, 2, 0}, Bytes(board.begin(), board.end() - 1), Bytes{4, 0, 0, 0, 'x'}})
        ASSERT_EQ(a.send(bad), 0);
    for (const Bytes& good : {packet::encodeReady(2), packet::encodeTalk(""), board, packet::encodeLost(),
                              packet::encodeGameData("0,1", 15000, 3)})
        ASSERT_EQ(a.send(good), 0);
    // Five notices for the five good packets; the extra 300 ms shows that no sixth one follows.
    ASSERT_TRUE(pumpUntil([&] { return game_->codes().size() == 5; }));
    pumpFor(300);
    auto notes = game_->notes();
    // Sorted by code because arrival order is not asserted; the indexes below expect
    // GN_PEER_READY, GN_PEER_LOST, GN_PEER_BOARD, GN_PEER_TALK and GN_GAME_DATA in that numeric
    // order.
    std::sort(notes.begin(), notes.end(), [](const Note& x, const Note& y) { return x.code < y.code; });
    ASSERT_EQ(notes.size(), 5u);
    EXPECT_EQ(notes[0].code, GN_PEER_READY);
    EXPECT_EQ(notes[0].value, 2);
    EXPECT_EQ(notes[1].code, GN_PEER_LOST);
    EXPECT_EQ(notes[2].code, GN_PEER_BOARD);
    EXPECT_EQ(notes[2].ints.back(), 3);
    EXPECT_EQ(notes[3].code, GN_PEER_TALK);
    EXPECT_EQ(notes[3].text, "");
    EXPECT_EQ(notes[4].code, GN_GAME_DATA);
    EXPECT_EQ(notes[4].text, "0,1");
    EXPECT_EQ(notes[4].ints, (std::vector<std::int32_t>{15000, 3}));

    game_->clear();
    BoardCard word{1, kBoardCardWord, nullptr};
    BoardCard* cards[kBoardSlots] = {};
    // A word card at (5, 14) goes out as kind -1 at cellIndex(5, 14), as the expected list below
    // builds it.
    cards[boardIndex(5, 14)] = &word;
    // With a peer set, SetReady(1) sends READY carrying 1, which is one of the five packets
    // expected below.
    SetReady(1);
    EXPECT_EQ(SendLost(), 0);
    EXPECT_EQ(SendRemote(cards, 7), 0);
    EXPECT_EQ(SendTalk("hi"), 0);
    EXPECT_EQ(SendGameData("0,1", 15000, 3), 0);
    // Sending game data also gives the game a GN_GAME_DATA_SENT notice.
    ASSERT_TRUE(pumpUntil([&] { return a.received().size() == 5 && game_->count(GN_GAME_DATA_SENT) == 1; }));
    packet::BoardKinds kinds{};
    kinds[packet::cellIndex(5, 14)] = -1;
    std::vector<Bytes> expected = {packet::encodeReady(1), packet::encodeLost(), packet::encodeBoard(kinds, 7),
                                   packet::encodeTalk("hi"), packet::encodeGameData("0,1", 15000, 3)};
    auto received = a.received();
    // Both lists are sorted, so the comparison ignores the order in which packets arrived.
    std::sort(expected.begin(), expected.end());
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, expected);
    // 4 bytes for the code, 4 for "0,1" and its NUL, and 8 for the interval and repeat.
    EXPECT_EQ(packet::encodeGameData("0,1", 15000, 3).size(), 16u);
    SetReady(0);
}

TEST_F(LinkTest, TalkAboveTheSmallMessageLimitIsRefused) {
    RawPlayer a;
    link(a);
    // 1432 characters make a packet of 4 + 1432 + 1 = 1437 bytes and are refused with 10040; 1431
    // characters make 1436 bytes and go through.
    EXPECT_EQ(SendTalk(std::string(1432, 'a').c_str()), 10040);
    EXPECT_EQ(SendTalk(std::string(1431, 'b').c_str()), 0);
    ASSERT_TRUE(pumpUntil([&] { return a.received().size() == 1; }));
    EXPECT_EQ(a.received()[0].size(), 4u + 1431u + 1u);
}

TEST_F(LinkTest, HandlerMaySendAndDisconnectFromInsideANotification) {
    RawPlayer a, b;
    link(a);
    int sendResult = -1;
    // The handler calls back into the library from inside a notification: a send, a game data send
    // and a disconnect.
    game_->onNote = [&](const Note& n) {
        if (n.code == GN_PEER_TALK && n.text == "ping")
            sendResult = SendTalk("pong");
        else if (n.code == GN_PEER_READY)
            SendGameData("3", 1000, 1);
        else if (n.code == GN_PEER_TALK && n.text == "bye")
            Disconnect();
    };
    ASSERT_EQ(a.send(packet::encodeTalk("ping")), 0);
    ASSERT_TRUE(pumpUntil([&] { return a.received().size() == 1; }));
    EXPECT_EQ(sendResult, 0);
    EXPECT_EQ(a.received()[0], packet::encodeTalk("pong"));

    ASSERT_EQ(a.send(packet::encodeReady(1)), 0);
    ASSERT_TRUE(pumpUntil([&] { return game_->count(GN_GAME_DATA_SENT) == 1; }));

    ASSERT_EQ(a.send(packet::encodeTalk("bye")), 0);
    // Disconnect from inside the handler drops a and still posts GN_PEER_GONE.
    ASSERT_TRUE(pumpUntil([&] { return a.gone() && game_->count(GN_PEER_GONE) == 1; }));
    game_->onNote = nullptr;
    // Nothing is left stuck: the next player gets in.
    link(b);
    EXPECT_EQ(SendTalk("again"), 0);
    ASSERT_TRUE(pumpUntil([&] { return b.received().size() == 1; }));
}

TEST_F(LinkTest, LinkCarriesOnAfterAHandlerThatTookItsTime) {
    // While a handler runs, kvSock's receive thread waits for it (the notification is sent), so what
    // arrives meanwhile and what the handler sends are handled once it returns.
    RawPlayer a;
    link(a);
    // later is started inside the handler and joined below, before a goes out of scope.
    std::thread later;
    game_->onNote = [&](const Note& n) {
        if (n.code != GN_PEER_TALK || n.text != "hold") return;
        EXPECT_EQ(SendTalk("during"), 0);
        // a sends "after" while the handler still sleeps, and the game handles it only once the
        // handler returns.
        later = std::thread([&] { a.send(packet::encodeTalk("after")); });
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    };
    ASSERT_EQ(a.send(packet::encodeTalk("hold")), 0);
    // Waits for two GN_PEER_TALK notices, "hold" then "after", and for a to receive "during".
    ASSERT_TRUE(pumpUntil([&] { return game_->count(GN_PEER_TALK) == 2 && a.received().size() == 1; }));
    later.join();
    game_->onNote = nullptr;
    EXPECT_EQ(game_->notes().back().text, "after");
    EXPECT_EQ(a.received()[0], packet::encodeTalk("during"));
    EXPECT_EQ(SendTalk("end"), 0);
    ASSERT_TRUE(pumpUntil([&] { return a.received().size() == 2; }));
    EXPECT_NE(link::peer(), 0u) << "still linked";
}

TEST_F(LinkTest, ReleaseForgetsEverySettingSoTheNextSetUpStartsClean) {
    RawPlayer a;
    link(a);
    SetAccept(1);
    SetReady(1);
    // Release, with a peer linked and hosting and ready both set, must reset the instance, the
    // peer, ready, and the board's draw and background.
    ReleaseDirectDrawObject();
    EXPECT_EQ(link::instance(), 0u);
    EXPECT_EQ(link::peer(), 0u);
    EXPECT_FALSE(link::ready());
    EXPECT_EQ(board::state().draw, nullptr);
    EXPECT_EQ(board::state().background, nullptr);

    ASSERT_EQ(CreateDirectDrawObject(game_->draw(), game_->notify(), 816, 718), 0);
    game_->clear();
    RawPlayer b;
    // The new instance starts with hosting off, so b is dropped, and the released instance posts
    // nothing either.
    ASSERT_NE(b.join(port_), 0u);
    ASSERT_TRUE(pumpUntil([&] { return b.gone(); })) << "not hosting any more";
    pumpFor(200);
    EXPECT_TRUE(game_->codes().empty()) << "nothing from the old instance either";
}

TEST_F(LinkTest, ConnectGameFailingAtOnceLeavesNoPeer) {
    // A null address fails at once with NET_ERR_BAD_ARGUMENT, sets no peer and posts no notice
    // later.
    EXPECT_EQ(ConnectGame(nullptr), NET_ERR_BAD_ARGUMENT);
    EXPECT_EQ(link::peer(), 0u);
    pumpFor(250);
    EXPECT_TRUE(game_->codes().empty());
}

}  // namespace
