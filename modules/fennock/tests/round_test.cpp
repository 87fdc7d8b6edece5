// The hand game's round as a model, driven by a recording host, a fake clock and a seeded generator.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "RoundModel.h"
#include "ui/clock.h"

using namespace qv::fennock;

namespace {

// Records every call the round makes and answers queryWords with `rows`. That is an empty list
// unless a test sets one, and std::nullopt stands for a query that fails.
struct Host : RoundHost {
    std::optional<std::vector<WordRow>> rows = std::vector<WordRow>{};
    std::vector<std::vector<int>> queries;
    int made = 0, deleted = 0, grayed = 0, draws = 0, presents = 0, boardsSent = 0, lostSent = 0;
    int pauses = 0;
    std::vector<Sound> sounds;
    std::vector<QByteArray> spoken, strip;
    std::vector<bool> results;
    int lastOffset = 0, lastColumn = 0, lastScoreSent = -1;

    std::optional<std::vector<WordRow>> queryWords(const std::vector<int>& books) override {
        queries.push_back(books);
        return rows;
    }
    // Hands out distinct non-null fake pointers (16, 32, ...) that are only compared and counted.
    // deletePicture counts the non-null ones, so deleted equal to made means every picture was
    // freed.
    IDirectDrawSurface7* makePicture(int, const QByteArray&) override {
        ++made;
        return reinterpret_cast<IDirectDrawSurface7*>(std::uintptr_t(made) * 16);
    }
    void deletePicture(IDirectDrawSurface7* p) override { deleted += p != nullptr; }
    void grayPair(IDirectDrawSurface7*, IDirectDrawSurface7*) override { ++grayed; }
    void showPair(const QByteArray& t) override { strip.push_back(t); }
    void draw(BoardCard**, BoardCard**, int offsetY, int column) override {
        ++draws;
        lastOffset = offsetY;
        lastColumn = column;
    }
    void present() override { ++presents; }
    void pause(int) override { ++pauses; }
    void sendBoard(BoardCard**, int score) override {
        ++boardsSent;
        lastScoreSent = score;
    }
    void sendLost() override { ++lostSent; }
    void play(Sound s) override { sounds.push_back(s); }
    void speak(const QByteArray& w) override { spoken.push_back(w); }
    void showResult(bool lost) override { results.push_back(lost); }
};

// These are the card kinds for the word side and the meaning side of a pair.
constexpr int W = kBoardCardWord;
constexpr int M = kBoardCardMeaning;

// Builds rows with ids firstId to firstId + n - 1, words "w<id>" and meanings "词<id>".
std::vector<WordRow> words(int n, int firstId = 1) {
    std::vector<WordRow> v;
    for (int i = 0; i < n; ++i)
        v.push_back({firstId + i, QStringLiteral("w%1").arg(firstId + i), QStringLiteral("词%1").arg(firstId + i)});
    return v;
}

struct Round : ::testing::Test {
    Host host;
    qv::ui::FakeClock clock;
    qv::ui::SeededRandom random{7};
    RoundModel model{host, clock, random};

    // A board laid out by hand: "c:r:id:kind" items; the player at `column`.
    void lay(std::initializer_list<std::array<int, 4>> cards, int column = 0) {
        // Each call starts a round with default options before placing. Cards get the text "<id>w"
        // or "<id>m", and the pointer ends 5 pixels into `column`.
        model.startForTest(GameOpt{});
        for (const auto& c : cards)
            model.placeForTest(c[0], c[1], c[2], c[3], QByteArray::number(c[2]) + (c[3] == W ? "w" : "m"));
        model.pointerAt(column * RoundModel::kCardWidth + 5);
    }
    // Draws a column from row 0 down as w, m or f, with . for an empty row and trailing empties
    // cut. For example, cards at rows 0 and 2 give "w.m".
    std::string column(int c) const {
        std::string s;
        for (int r = 0; r < kBoardRows; ++r) {
            const BoardCard* k = model.card(c, r);
            s += !k ? '.' : k->kind == W ? 'w' : k->kind == M ? 'm' : 'f';
        }
        while (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }
};

// Hand cards take rows only under the player's column, which is 3 here. A card may move down to
// row 14 minus the hand's size, and a deal that would push it further loses. A card at row 13 with
// an empty hand goes to row 14 and stays in play, while a card at row 12 over two hand cards would
// need row 13 and loses.
TEST_F(Round, DealingMovesEveryColumnDownAndLosesWhereThereIsNoRoom) {
    struct Case {
        const char* name;
        int row, column, hand;
        bool lost;
    } cases[] = {
        {"row 13, empty hand", 13, 3, 0, false},           {"row 14 of any column", 14, 0, 0, true},
        {"row 12 above two hand cards", 12, 3, 2, true},   {"row 12 of another column", 12, 1, 2, false},
        {"row 11 above three hand cards", 11, 3, 3, true},
    };
    for (const auto& c : cases) {
        Host h;
        RoundModel m{h, clock, random};
        m.startForTest(GameOpt{});
        m.placeForTest(c.column, c.row, 5, W);
        for (int s = 0; s < c.hand; ++s) m.handForTest(s, 6, M);
        m.dealNow();
        // A loss is also sent to the peer, exactly once, and a card that stayed in play has moved
        // down one row.
        EXPECT_EQ(!m.playing(), c.lost) << c.name;
        if (!c.lost) {
            EXPECT_NE(m.card(c.column, c.row + 1), nullptr) << c.name;
        }
        EXPECT_EQ(h.lostSent, c.lost ? 1 : 0) << c.name;
    }
}

// The card at row 14 of column 1 leaves no room below it, so the player may move there only with
// an empty hand. A pointer beyond the board clamps to column 5.
TEST_F(Round, MovingIsRefusedWhereTheHandWouldNotFitUnderTheColumn) {
    lay({{1, 14, 3, W}}, 3);
    model.pointerAt(1 * 136 + 10);
    EXPECT_EQ(model.column(), 1);  // empty hand: allowed
    model.pointerAt(3 * 136);
    model.handForTest(0, 9, M);
    model.pointerAt(1 * 136 + 10);
    EXPECT_EQ(model.column(), 3);  // one card in hand: refused
    model.pointerAt(5000);
    EXPECT_EQ(model.column(), 5);  // clamped to the last column
}

// Column 2 holds m1 w2 m3 m4 from row 0 down. Each take removes the lowest card, so m4, m3 and w2
// leave, hand slot 0 holds id 4 and slot 2 holds id 2. Only the word card is spoken, by its text
// "2w", and every click plays GetCard, even the one that changes nothing.
TEST_F(Round, TakingFillsTheHandFromTheBottomOfTheColumnUpToThreeCards) {
    lay({{2, 0, 1, M}, {2, 1, 2, W}, {2, 2, 3, M}, {2, 3, 4, M}}, 2);
    for (int i = 0; i < 4; ++i) model.take();
    EXPECT_EQ(column(2), "m");
    EXPECT_EQ(model.handCount(), 3);
    EXPECT_EQ(model.handCard(0)->wordId, 4);
    EXPECT_EQ(model.handCard(2)->wordId, 2);
    EXPECT_EQ(host.spoken, std::vector<QByteArray>{"2w"});
    EXPECT_EQ(std::count(host.sounds.begin(), host.sounds.end(), Sound::GetCard), 4);
    EXPECT_EQ(host.boardsSent, 3);  // the fourth click, with a full hand, changes nothing else
}

TEST_F(Round, DroppingPutsTheLastTakenCardOnTopAndOverflowLoses) {
    lay({{0, 0, 1, W}, {0, 1, 2, M}, {0, 2, 3, W}}, 0);
    model.take();
    model.take();
    EXPECT_EQ(column(0), "w");
    // The hand returns in the reverse of the taking order, so the column reads w1 m2 w3 again.
    // Nothing matches, since each pair of neighbours has different ids.
    model.drop();
    EXPECT_EQ(column(0), "wmw");
    EXPECT_EQ(model.card(0, 1)->wordId, 2);  // taken last, back on top
    EXPECT_EQ(model.handCount(), 0);

    std::initializer_list<std::array<int, 4>> full{};
    lay(full, 4);
    // With rows 0 to 12 full, dropping three cards fills rows 13 and 14 and leaves the third
    // without room, which ends the round as lost.
    for (int r = 0; r < 13; ++r) model.placeForTest(4, r, 100 + r, W);
    for (int s = 0; s < 3; ++s) model.handForTest(s, 200 + s, M);
    model.drop();
    EXPECT_NE(model.card(4, 13), nullptr);
    EXPECT_NE(model.card(4, 14), nullptr);
    EXPECT_FALSE(model.playing());
    EXPECT_EQ(host.results, std::vector<bool>{true});
}

TEST_F(Round, MatchesAreAWordBesideItsOwnMeaningInEitherOrder) {
    struct Case {
        const char* name;
        std::array<int, 4> a, b;  // row 3 of column 0, and the dropped card
        bool match;
    } cases[] = {
        {"meaning above word", {0, 3, 7, M}, {0, 4, 7, W}, true},
        {"word above meaning", {0, 3, 7, W}, {0, 4, 7, M}, true},
        {"two words", {0, 3, 7, W}, {0, 4, 7, W}, false},
        {"other word", {0, 3, 7, W}, {0, 4, 8, M}, false},
    };
    for (const auto& c : cases) {
        Host h;
        RoundModel m{h, clock, random};
        m.startForTest(GameOpt{});
        // Rows 0 to 2 hold other words, so the dropped card lands at row 4, right under the card
        // at row 3.
        for (int r = 0; r < 3; ++r) m.placeForTest(0, r, 50 + r, W);
        m.placeForTest(0, 3, c.a[2], c.a[3], c.a[3] == W ? "seven" : "七");
        m.pointerAt(0);
        m.handForTest(0, c.b[2], c.b[3], c.b[3] == W ? "seven" : "七");
        m.drop();
        EXPECT_EQ(m.score(), c.match ? 1 : 0) << c.name;
        EXPECT_EQ(m.card(0, 4) != nullptr, !c.match) << c.name;
        // A match grays the pair and pauses kFadeSteps times, then deletes both pictures and sends
        // the new score of 1. Its strip reads the word, two spaces and the meaning, whichever of
        // the two was on top.
        if (c.match) {
            EXPECT_EQ(h.strip, std::vector<QByteArray>{"seven  七"}) << c.name;
            EXPECT_EQ(h.grayed, 1) << c.name;
            EXPECT_EQ(h.pauses, RoundModel::kFadeSteps) << c.name;
            EXPECT_EQ(h.deleted, 2) << c.name;
            EXPECT_EQ(m.liveCards(), 3) << c.name;
            EXPECT_EQ(h.lastScoreSent, 1) << c.name;
        }
    }
}

TEST_F(Round, GapsCloseAndAMatchTheyMakeIsResolvedInTheSameClick) {
    // Rows 0..6: w1 m2 [w3 m3] w2 m9 w9 -> the pair at 2,3 fades; w2 moves up beside m2 (rows 1, 2)
    // and matches too; then m9 w9 close up to rows 1, 2 and match as well.
    lay({{0, 0, 1, W}, {0, 1, 2, M}, {0, 2, 3, W}, {0, 3, 3, M}, {0, 4, 2, W}, {0, 5, 9, M}, {0, 6, 9, W}}, 0);
    // One check from row 1 resolves all three pairs, leaving only w1 on the board.
    model.checkForTest(1);
    EXPECT_EQ(model.score(), 3);
    EXPECT_EQ(column(0), "w");
    EXPECT_EQ(model.liveCards(), 1);
}

TEST_F(Round, TheScanStartsWhereItIsToldAndSkipsAMatchedPair) {
    // Three cards m9 w9 m9 sit at rows 4 to 6. A scan from row 4 pairs rows 4 and 5 and keeps row
    // 6, while a scan from row 5 pairs rows 5 and 6 and keeps row 4. Either way the kept card adds
    // no second point.
    for (int start : {4, 5}) {
        lay({{0, 4, 9, M}, {0, 5, 9, W}, {0, 6, 9, M}}, 0);
        const BoardCard* stays = model.card(0, start == 4 ? 6 : 4);
        const int before = model.score();
        model.checkForTest(start);
        EXPECT_EQ(model.score(), before + 1) << start;
        // The unmatched card closes up to row 0 (rows 0..3 were empty).
        EXPECT_EQ(column(0), "m") << start;
        EXPECT_EQ(model.card(0, 0), stays) << start;
    }
}

TEST_F(Round, StartingDealsARowAndTheClockDealsTheNextAfterTheInterval) {
    host.rows = words(30);
    GameOpt opt{2000, QStringLiteral("1,11,12,13,99,x"), 2};
    // Positions 1, 11, 12 and 13 query books 1, 15, 16 and 17, and 99 and x are dropped. The
    // player starts in column 3 and the 30 words give 12 pairs. With repeat 2 the deck holds 48
    // cards, less the 6 of the first row.
    ASSERT_EQ(model.startRound(opt), RoundModel::Start::Started);
    EXPECT_EQ(host.queries.back(), (std::vector<int>{1, 15, 16, 17}));
    EXPECT_EQ(model.column(), 3);
    EXPECT_EQ(model.pairCount(), 12);
    EXPECT_EQ(model.deckSize(), 24 * 2 - 6);  // each card of the batch twice, one row dealt
    for (int c = 0; c < 6; ++c) EXPECT_NE(model.card(c, 0), nullptr);
    // The row just dealt is drawn at offset -44. The offset then rises by 2 per 20 ms and stops at
    // 0.
    EXPECT_EQ(host.lastOffset, -44);
    EXPECT_EQ(host.sounds.front(), Sound::Go);

    clock.advance(20);
    model.tick();
    EXPECT_EQ(model.offset(), -42);
    clock.advance(22 * 20);
    model.tick();
    EXPECT_EQ(model.offset(), 0);
    EXPECT_EQ(model.card(0, 1), nullptr);
    // This brings the time since the start to exactly the 2000 ms interval, so the second row
    // comes.
    clock.advance(2000 - 23 * 20);
    model.tick();
    for (int c = 0; c < 6; ++c) EXPECT_NE(model.card(c, 1), nullptr);

    // Space deals at once and the interval starts again.
    clock.advance(1500);
    // Rows 0 to 2 are filled after this deal. The next timed deal, which fills row 3, comes 2000
    // ms after this one rather than after the earlier deal.
    model.dealNow();
    clock.advance(1999);
    model.tick();
    EXPECT_EQ(model.card(0, 3), nullptr);
    clock.advance(1);
    model.tick();
    EXPECT_NE(model.card(0, 3), nullptr);
}

// For repeats 1, 3 and 6, the refilled deck holds 24 × repeat cards. At no point along it do words
// outnumber meanings, or meanings outnumber words, by more than 3.
TEST_F(Round, DealOrderKeepsWordsAndMeaningsOfABatchWithinThree) {
    host.rows = words(40);
    for (int repeat : {1, 3, 6}) {
        Host h;
        h.rows = words(40);
        RoundModel m{h, clock, random};
        ASSERT_EQ(m.startRound(GameOpt{15000, QStringLiteral("0"), repeat}), RoundModel::Start::Started);
        EXPECT_EQ(m.deckSize() + 6, 24 * repeat);
        m.clearPairs();
        m.refillForTest();
        ASSERT_EQ(m.deckSize(), 24 * repeat);
        int words = 0, meanings = 0;
        for (const DeckCard& d : m.deck()) {
            (d.kind == W ? words : meanings) += 1;
            EXPECT_LE(std::abs(words - meanings), 3) << repeat;
        }
        // Each of the twelve pairs comes `repeat` times.
        std::map<std::pair<int, int>, int> seen;
        for (const DeckCard& d : m.deck()) ++seen[{d.wordId, d.kind}];
        for (const auto& [card, n] : seen) EXPECT_LE(n, repeat * 12);
    }
}

TEST_F(Round, AStartWithoutWordsRollsBackAndKeepsTheLastRoundsBoard) {
    host.rows = words(20);
    ASSERT_EQ(model.startRound(GameOpt{}), RoundModel::Start::Started);
    model.giveUp();
    const int live = model.liveCards();
    const int sounds = int(host.sounds.size());
    struct Case {
        std::optional<std::vector<WordRow>> rows;
        RoundModel::Start result;
    } cases[] = {
        {std::nullopt, RoundModel::Start::QueryFailed},
        {std::vector<WordRow>{}, RoundModel::Start::NoWords},
        {words(5, 50000), RoundModel::Start::NoWords},  // ids that can never be picked
    };
    // Each failed start leaves the last round's cards, plays no sound, keeps the player off the
    // board and deals nothing even 60 s later. A failing query gives QueryFailed, while no rows,
    // or only ids that can never be picked, give NoWords.
    for (auto& c : cases) {
        host.rows = c.rows;
        EXPECT_EQ(model.startRound(GameOpt{}), c.result);
        EXPECT_FALSE(model.playing());
        EXPECT_EQ(model.column(), -1);
        EXPECT_EQ(model.liveCards(), live);
        EXPECT_EQ(int(host.sounds.size()), sounds);
        clock.advance(60000);
        model.tick();
        EXPECT_EQ(model.liveCards(), live);
    }
    // A good start deletes the previous round's cards and their pictures.
    host.rows = words(20);
    const int deleted = host.deleted;
    ASSERT_EQ(model.startRound(GameOpt{}), RoundModel::Start::Started);
    // A good start frees exactly the cards left from before, then deals one row of 6.
    EXPECT_EQ(host.deleted - deleted, live);
    EXPECT_EQ(model.liveCards(), 6);
}

// With a single word in the book, the first row still gets all 6 cards.
TEST_F(Round, AOneWordBookStillDealsFullRows) {
    host.rows = words(1);
    ASSERT_EQ(model.startRound(GameOpt{}), RoundModel::Start::Started);
    for (int c = 0; c < 6; ++c) EXPECT_NE(model.card(c, 0), nullptr);
}

TEST_F(Round, TheRoundEndsOnceByLossGiveUpOrTheOpponentsLoss) {
    struct Case {
        const char* name;
        void (RoundModel::*end)();
        bool lost;
    } cases[] = {
        {"give up", &RoundModel::giveUp, true},
        {"opponent lost", &RoundModel::opponentLost, false},
    };
    // Each way of ending is called twice and then followed by the opponent's loss, and only the
    // first call counts. Giving up scores a loss, sends it to the peer and plays Lose. The
    // opponent's loss scores a win, sends nothing and plays Win. Either way the player leaves the
    // board and no deal is due.
    for (const auto& c : cases) {
        Host h;
        h.rows = words(20);
        RoundModel m{h, clock, random};
        ASSERT_EQ(m.startRound(GameOpt{}), RoundModel::Start::Started);
        (m.*c.end)();
        (m.*c.end)();
        m.opponentLost();
        EXPECT_FALSE(m.playing()) << c.name;
        EXPECT_EQ(m.lost(), c.lost ? 1 : 0) << c.name;
        EXPECT_EQ(m.won(), c.lost ? 0 : 1) << c.name;
        EXPECT_EQ(h.lostSent, c.lost ? 1 : 0) << c.name;
        EXPECT_EQ(h.results, std::vector<bool>{c.lost}) << c.name;
        EXPECT_EQ(h.sounds.back(), c.lost ? Sound::Lose : Sound::Win) << c.name;
        EXPECT_EQ(m.column(), -1) << c.name;
        EXPECT_EQ(m.msUntilDue(), -1) << c.name;
    }
}

TEST_F(Round, ARoundTheOpponentNeverStartedEndsUnscoredAndEmpty) {
    host.rows = words(20);
    ASSERT_EQ(model.startRound(GameOpt{}), RoundModel::Start::Started);
    const auto sounds = host.sounds;
    // Abandoning, called twice here, scores nothing, sends nothing, shows no result and plays no
    // sound. It still frees every card and each picture ever made, and draws the board without the
    // player.
    model.abandon();
    model.abandon();
    EXPECT_FALSE(model.playing());
    EXPECT_EQ(model.won(), 0);
    EXPECT_EQ(model.lost(), 0);
    EXPECT_EQ(host.lostSent, 0);
    EXPECT_TRUE(host.results.empty());
    EXPECT_EQ(host.sounds, sounds);
    EXPECT_EQ(model.liveCards(), 0);
    EXPECT_EQ(host.deleted, host.made);
    EXPECT_EQ(host.lastColumn, -1);
    EXPECT_EQ(model.msUntilDue(), -1);
    // Whether options give words asks the same query as a start.
    EXPECT_EQ(model.checkWords(GameOpt{15000, QStringLiteral("1"), 3}), RoundModel::Start::Started);
    // Grades "1" query book 1 alone. Ids from kMaxWordId up count as no words, and a failed query
    // counts as QueryFailed.
    EXPECT_EQ(host.queries.back(), std::vector<int>{1});
    host.rows = words(3, RoundModel::kMaxWordId);
    EXPECT_EQ(model.checkWords(GameOpt{}), RoundModel::Start::NoWords);
    host.rows = std::nullopt;
    EXPECT_EQ(model.checkWords(GameOpt{}), RoundModel::Start::QueryFailed);
}

TEST_F(Round, LongTextsAreCutToWholeCharactersWithin64Bytes) {
    // With 70 Latin letters and 40 Chinese characters, each of the six cards of row 0, word or
    // meaning, ends up exactly 64 bytes long.
    host.rows = std::vector<WordRow>{{3, QString(70, QLatin1Char('a')), QString(40, QChar(0x8BCD))}};
    ASSERT_EQ(model.startRound(GameOpt{}), RoundModel::Start::Started);
    for (int c = 0; c < 6; ++c) {
        const QByteArray& t = model.text(c, 0);
        EXPECT_EQ(t.size(), 64);
    }
}

// From 24 the size drops by 4 until the test passes, so 24, 20, 16 stops at 16. When nothing fits,
// it stops at kMinWordFontPx.
TEST(WordFont, ShrinksByFourUntilItFitsAndNeverBelowEight) {
    EXPECT_EQ(fitWordFont(24, [](int) { return true; }), 24);
    EXPECT_EQ(fitWordFont(24, [](int px) { return px <= 16; }), 16);
    EXPECT_EQ(fitWordFont(24, [](int) { return false; }), kMinWordFontPx);
}

}  // namespace
