// The hand game's link session as a model: sequences of the link's notifications and the player's
// presses, and what the session did on the link and with the round.
#include <gtest/gtest.h>

#include <QStringList>

#include <climits>
#include <sstream>
#include <string>

#include "SessionModel.h"
#include "game_data.h"
#include "text/qgb2312.h"
#include "tobrin/GameNotify.h"

using namespace qv::fennock;

namespace {

// Records what the session asks for, in a short code: R<n> ready flag, D game data, L lost round,
// T talk, S round start, W round won, A round ended unscored, C chat line, B box, P the ready sound.
struct Host : SessionHost {
    // Left null until SetUp sets it, so endRound can only run once a test has started; it lets the
    // fake tell the session that its round ended.
    SessionModel* model = nullptr;
    // One short code per request, in the order the session made it; each case clears it before it
    // runs its steps.
    std::vector<std::string> log;
    // What startRound answers; playing_ becomes true only for Started, so a NoWords start leaves
    // no round running.
    RoundModel::Start startResult = RoundModel::Start::Started;
    // What checkWords answers; the words and nowords steps set it together with startResult, so
    // both checks agree.
    bool words = true;
    // Set by startRound and cleared by endRound and abandonRound; state() reports it as playing.
    bool playing_ = false;
    // started keeps the options of the last startRound and sent those of the last sendGameData, so
    // a test can compare them with kLocal or with the host's data.
    GameOpt started, sent;
    // The text of each chat line and box in the order they came, so a test can see which side was
    // told what, and where.
    QStringList chat, boxes;
    // The last line given to sendTalk, compared byte for byte in the join test.
    QByteArray talk;
    // lastScore stays -1 until a board arrives, so a score of 0 can be told apart from no board.
    int changes = 0, lastScore = -1;

    // Logged as R1 or R0, so the case table sees each raise and each clear of the ready flag.
    void setReady(int r) override { log.push_back("R" + std::to_string(r)); }
    void sendGameData(const GameOpt& o) override {
        sent = o;
        log.push_back("D");
    }
    void sendLost() override { log.push_back("L"); }
    void sendTalk(const QByteArray& line) override {
        talk = line;
        log.push_back("T");
    }
    // The S is logged even when the start fails, so a failed start reads as S followed by what the
    // session did about it, such as R0 L.
    RoundModel::Start startRound(const GameOpt& o) override {
        started = o;
        log.push_back("S");
        playing_ = startResult == RoundModel::Start::Started;
        return startResult;
    }
    bool playing() const override { return playing_; }
    // As the window does: the round's end tells the session.
    void winRound() override {
        // A win ends the round by the same path as the end step, so the session hears roundEnded
        // either way.
        log.push_back("W");
        endRound();
    }
    void endRound() {
        // Cleared before roundEnded so that, while the session reacts, playing() already reports
        // the round as over.
        playing_ = false;
        model->roundEnded();
    }
    // Unlike endRound this does not call roundEnded; in the tables an abandoned round shows as A,
    // followed by the chat line C.
    void abandonRound() override {
        log.push_back("A");
        playing_ = false;
    }
    // The options are ignored: the answer depends only on the words flag.
    RoundModel::Start checkWords(const GameOpt&) override {
        return words ? RoundModel::Start::Started : RoundModel::Start::NoWords;
    }
    void redrawIdle() override {}
    void closeLinkDialogs() override {}
    // Only the ready sound reaches the log, as P; any other sound is dropped.
    void play(Sound sound) override {
        if (sound == Sound::Ready) log.push_back("P");
    }
    void addChatLine(const QString& line) override {
        chat << line;
        log.push_back("C");
    }
    void postBox(const QString& text, bool) override {
        boxes << text;
        log.push_back("B");
    }
    // The board is ignored; only the score the session passes on is kept.
    void showOpponent(const std::int32_t*, int score) override { lastScore = score; }
    void changed() override { ++changes; }
};

// This side's options: every press step passes them, and a host sends them as its game data.
const GameOpt kLocal{4000, QStringLiteral("1,2"), 2};

struct Session : ::testing::Test {
    Host host;
    // The player's name is joe, which is why the join test expects the talk line to begin with
    // joe.
    SessionModel model{host, "joe", kLocal};
    // The host's options as link bytes, which the data step passes by address; a test may replace
    // them before it runs steps.
    QByteArray data = gameData("0,3", 5000, 4);
    // The board that the board step passes by address: all zero, so index 90 carries a score of 0.
    std::int32_t kinds[91] = {};

    // The host is built before the model that holds it by reference, so the back pointer can only
    // be set here.
    void SetUp() override { host.model = &model; }

    // Steps, separated by spaces: host / client (linked as), press (the ready button), peer-ready,
    // peer-unready, peer-lost, data (the host's options arrive), sent (the client took ours), board
    // (the peer's board), gone, end (this side's round ends), nowords / words (whether this side's
    // database has words for the options).
    void run(const std::string& steps) {
        // Words are split on whitespace, and each word becomes one notification or press, in the
        // order written.
        std::istringstream in(steps);
        for (std::string s; in >> s;) {
            if (s == "host")
                model.notify(GN_ACCEPTED, 0);
            else if (s == "client")
                model.notify(GN_CONNECTED, 0);
            else if (s == "press")
                model.ready(kLocal);
            else if (s == "peer-ready")
                model.notify(GN_PEER_READY, 1);
            else if (s == "peer-unready")
                model.notify(GN_PEER_READY, 0);
            else if (s == "peer-lost")
                model.notify(GN_PEER_LOST, 0);
            else if (s == "data")
                model.notify(GN_GAME_DATA, std::intptr_t(data.constData()));
            else if (s == "sent")
                model.notify(GN_GAME_DATA_SENT, 0);
            else if (s == "board")
                model.notify(GN_PEER_BOARD, std::intptr_t(kinds));
            else if (s == "gone")
                model.notify(GN_PEER_GONE, 0);
            else if (s == "end")
                host.endRound();
            else if (s == "nowords" || s == "words") {
                // Both answers are set together, so the session's check and the round's start
                // never disagree within a case.
                host.words = s == "words";
                host.startResult = host.words ? RoundModel::Start::Started : RoundModel::Start::NoWords;
            } else
                FAIL() << "unknown step " << s;
        }
    }
    // Codes are joined with single spaces, so a case where the session asked for nothing expects
    // an empty string.
    std::string log() const {
        std::string out;
        for (const auto& e : host.log) out += (out.empty() ? "" : " ") + e;
        return out;
    }
    // Lists only the flags that are on, always in the order linked, host, ready, peer-ready,
    // awaiting, playing; an unlinked, idle session gives an empty string.
    std::string state() const {
        std::string out;
        auto add = [&](bool on, const char* name) {
            if (on) out += (out.empty() ? "" : " ") + std::string(name);
        };
        add(model.linked(), "linked");
        add(model.isHost(), "host");
        add(model.ownReady(), "ready");
        add(model.peerReady(), "peer-ready");
        add(model.awaitingStart(), "awaiting");
        add(host.playing_, "playing");
        return out;
    }
};

// name is streamed with every failed expectation, so a failure says which sequence broke.
struct Case {
    const char* name;
    const char* steps;
    const char* log;
    const char* state;
};

TEST_F(Session, SequencesOfNotifications) {
    const Case cases[] = {
        // Both rounds start together, whoever is ready first.
        {"host ready first", "host press peer-ready sent", "R1 P D R0 S", "linked host ready playing"},
        {"client ready first", "host peer-ready press sent", "R1 D R0 S", "linked host ready playing"},
        {"client starts on the options", "client press peer-ready data", "T R1 P R0 S", "linked ready playing"},
        // Only the host sends options: a joiner pressing after its host is ready plays the ready sound.
        {"the joiner's press after its host's", "client peer-ready press", "T R1 P", "linked ready peer-ready"},
        {"the host's ready twice sends once", "host press peer-ready peer-ready", "R1 P D",
         "linked host ready peer-ready awaiting"},
        {"a peer no longer ready", "host peer-ready peer-unready press", "R1 P", "linked host ready"},
        // A client that cannot start: it says so with a lost round, and neither side stays ready.
        {"client cannot start", "client nowords press peer-ready data", "T R1 P R0 S R0 L C", "linked"},
        {"its host does not start", "host press peer-ready peer-lost sent", "R1 P D R0 C", "linked host"},
        {"its host without words either is told", "host nowords press peer-ready peer-lost sent", "R1 P D R0 B",
         "linked host"},
        {"the host's next press waits for the client", "host press peer-ready peer-lost sent press", "R1 P D R0 C R1 P",
         "linked host ready"},
        {"then both start together", "host press peer-ready peer-lost sent press peer-ready sent",
         "R1 P D R0 C R1 P D R0 S", "linked host ready playing"},
        {"the client's failed start clears a peer ready first", "host peer-ready peer-lost press", "R0 R1 P",
         "linked host ready"},
        {"a host that started before the client's failure", "host press peer-ready sent peer-lost", "R1 P D R0 S A C",
         "linked host"},
        {"a board from before the options does not count", "host board press peer-ready sent peer-lost",
         "R1 P D R0 S A C", "linked host"},
        // A host that cannot start once its client has: the client's round ends unscored.
        {"host cannot start", "host nowords press peer-ready sent", "R1 P D R0 S R0 L B", "linked host"},
        {"its client's round ends unscored", "client press peer-ready data peer-lost", "T R1 P R0 S A C", "linked"},
        {"ready again after that", "client press peer-ready data peer-lost press", "T R1 P R0 S A C R1 P",
         "linked ready"},
        // Options the client cannot take are refused, so its host does not start alone.
        {"options to a client not ready", "client data", "T L", "linked"},
        {"the joiner's press after the host's options", "client data press", "T L R1 P", "linked ready"},
        {"options while playing", "client press data data", "T R1 P R0 S", "linked ready playing"},
        {"a host takes no options", "host data sent", "", "linked host"},
        {"nothing counts before the link", "data sent peer-ready peer-lost press", "", ""},
        // During and after a round: a loss after the peer dealt wins.
        {"the client's loss wins", "host press peer-ready sent board peer-lost", "R1 P D R0 S W", "linked host"},
        {"the host's loss wins", "client press peer-ready data board peer-lost", "T R1 P R0 S W", "linked"},
        {"the peer leaves", "host press peer-ready sent gone", "R1 P D R0 S R0 W", ""},
        {"a loss after both rounds ended", "host press peer-ready sent board end peer-lost", "R1 P D R0 S",
         "linked host"},
        {"ready again after a round", "client press data end press", "T R1 P R0 S R1 P", "linked ready"},
    };
    // All cases share one model, so each case first resets the fake and drops the link; the
    // GN_PEER_GONE clears the link and the ready flags left by the previous case.
    for (const Case& c : cases) {
        host.log.clear();
        host.startResult = RoundModel::Start::Started;
        host.words = true;
        host.playing_ = false;
        // Dropping the link can itself log codes, such as R0, so the log is cleared a second time
        // before the case's own steps.
        model.notify(GN_PEER_GONE, 0);
        host.log.clear();
        run(c.steps);
        EXPECT_EQ(log(), c.log) << c.name;
        EXPECT_EQ(state(), c.state) << c.name;
    }
}

TEST_F(Session, TheSideThatCanChangeTheOptionsIsToldTheyGiveNoWords) {
    // noWords is the box text for a side whose own options give no words, hostsBooks the chat line
    // a client gets when the host's options give none, and peerCannot the chat line when the peer
    // could not start.
    const QString noWords = QStringLiteral("所选的词库中没有单词，无法开始游戏.");
    const QString hostsBooks = QStringLiteral("主控端所选的词库中没有单词，无法开始游戏.");
    const QString peerCannot = QStringLiteral("对方无法开始游戏.");
    // boxes and chat hold the expected lines in order; an empty list means nothing may be shown
    // there.
    struct Told {
        const char* name;
        const char* steps;
        QStringList boxes, chat;
    } cases[] = {
        {"a client without words", "client nowords press peer-ready data", {}, {hostsBooks}},
        {"its host without words either", "host nowords press peer-ready peer-lost", {noWords}, {}},
        {"its host with words", "host press peer-ready peer-lost", {}, {peerCannot}},
        {"a host without words", "host nowords press peer-ready sent", {noWords}, {}},
        {"its client", "client press peer-ready data peer-lost", {}, {peerCannot}},
        {"joiner, no words, peer ready, then lost", "client nowords press peer-ready peer-lost", {}, {peerCannot}},
    };
    // Each case drops the link before clearing the lists, so lines caused by the disconnect are
    // not counted.
    for (const Told& c : cases) {
        model.notify(GN_PEER_GONE, 0);
        host.boxes.clear();
        host.chat.clear();
        host.playing_ = false;
        // The leading words step resets both answers, which a previous nowords case may have left
        // off.
        run(std::string("words ") + c.steps);
        // The lists are joined with a bar so that both the order and the count are compared, and
        // converted so a failure prints readable text.
        EXPECT_EQ(host.boxes.join(u'|').toStdString(), c.boxes.join(u'|').toStdString()) << c.name;
        EXPECT_EQ(host.chat.join(u'|').toStdString(), c.chat.join(u'|').toStdString()) << c.name;
    }
}

TEST_F(Session, BothRoundsUseTheHostsOptions) {
    // As host, the session sends its own options and starts its round on those same options.
    run("host peer-ready press sent");
    EXPECT_EQ(host.sent, kLocal);
    EXPECT_EQ(host.started, kLocal);
    model.notify(GN_PEER_GONE, 0);
    // Out-of-range values: the start below uses 1000 and 6 instead of 500 and 40, while the book
    // list passes unchanged.
    data = gameData("0,3", 500, 40);
    run("client press data");
    EXPECT_EQ(host.started, (GameOpt{1000, QStringLiteral("0,3"), 6}));
    // roundOptions reports the options the round actually started with, not the raw data received.
    EXPECT_EQ(model.roundOptions(), host.started);
}

TEST_F(Session, TheJoinerAnnouncesItselfAndTheJoinButtonFollowsTheLink) {
    // joining stays true from joinStarted until the link reports either a failure or a connection.
    model.joinStarted();
    EXPECT_TRUE(model.joining());
    // A failed connect ends joining and posts a box; no talk is sent.
    model.notify(GN_CONNECT_FAILED, 0);
    EXPECT_FALSE(model.joining());
    EXPECT_EQ(host.boxes, QStringList{QStringLiteral("无法连接到指定的游戏.")});
    model.joinStarted();
    model.notify(GN_CONNECTED, 0);
    EXPECT_FALSE(model.joining());
    // On connecting, the joiner sends its own name followed by the GB2312-encoded announcement.
    EXPECT_EQ(host.talk, "joe" + qv::text::toGb2312(QStringLiteral(" 进入了房间.")));
    EXPECT_FALSE(model.isHost());
    model.notify(GN_PEER_GONE, 0);
    // Cleared so that the connect's line cannot satisfy the check after accepting; a host
    // announces nothing.
    host.talk.clear();
    model.notify(GN_ACCEPTED, 0);
    EXPECT_TRUE(model.isHost());
    EXPECT_TRUE(host.talk.isEmpty());
}

// Each case gives the line and the name and mark that speakerOf should find; a line with no
// speaker gives name -1 and mark 0.
TEST(ChatLines, TheSpeakersNameIsFoundAtTheStart) {
    const struct {
        QString line;
        qsizetype name, mark;
    } cases[] = {
        {SessionModel::talkLine(QStringLiteral("小张"), QStringLiteral("你好")), 2, 3},
        {QStringLiteral("小张 进入了房间."), 2, 7},
        {SessionModel::talkLine(QStringLiteral("bob"), QStringLiteral("ann 进入了房间.")), 3, 3},
        {QStringLiteral("本机地址已经复制."), -1, 0},
    };
    for (const auto& c : cases) {
        const auto speaker = SessionModel::speakerOf(c.line);
        EXPECT_EQ(speaker.name, c.name) << c.line.toStdString();
        EXPECT_EQ(speaker.mark, c.mark) << c.line.toStdString();
    }
}

TEST_F(Session, APeersScoreIsKeptWithinBounds) {
    std::int32_t kinds[91] = {};
    // 7 is in range and shown as sent; INT_MAX is capped at kMaxPeerScore; -3 is raised to 0.
    for (auto [sent, shown] : {std::pair{7, 7}, {INT_MAX, SessionModel::kMaxPeerScore}, {-3, 0}}) {
        // Index 90 of the board carries the peer's score; the 90 cells before it stay zero.
        kinds[90] = sent;
        model.notify(GN_PEER_BOARD, std::intptr_t(kinds));
        EXPECT_EQ(host.lastScore, shown);
    }
}

}  // namespace
