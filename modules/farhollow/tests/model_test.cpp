// The card game without a window: a fake host records what the game asks of the outside world.
#include "CardGame.h"
#include "qvtest/study.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <stdexcept>
#include <functional>
#include <set>

using namespace qv::farhollow;

namespace {

std::vector<CardWord> words(int n, int firstId = 1) {
    std::vector<CardWord> out;
    for (int i = 0; i < n; ++i)
        out.push_back(
            {firstId + i, QStringLiteral("word%1").arg(firstId + i), QStringLiteral("词%1").arg(firstId + i)});
    return out;
}

// The window's part of the game, with the study records (a failed selection once its groups have
// run out) and a random source (its script first, then a fixed walk) that the game is given.
struct FakeHost : CardHost {
    qvtest::FakeStudy study;
    qvtest::ScriptedRandom random;
    int walk = 0;
    std::vector<std::pair<int, QString>> touched;
    int painted = 0;
    int tableChanges = 0;
    std::vector<int> frames;
    std::vector<Request> ran;
    std::function<void()> onPending;

    FakeHost() {
        random.otherwise = [this](int n) { return (walk += 3) % n; };
    }
    void cardTouched(int status, const QString& word) override { touched.emplace_back(status, word); }
    void facesPainted() override { ++painted; }
    void tableChanged() override { ++tableChanges; }
    void processPending() override {
        if (onPending) onPending();
    }
    void fadeFrame(int frame) override { frames.push_back(frame); }
    void runDeferred(Request r) override { ran.push_back(r); }
};

struct Game : ::testing::Test {
    FakeHost host;
    CardGame game{host, host.study, host.random};

    void SetUp() override { game.setTable(800, 600); }

    void newGame(int n) {
        game.beginNewGame();
        host.study.startWith(words(n));
        game.dealGroup();
    }
    int dealAll() {
        int ticks = 0;
        while (game.dealRunning() && ticks < 10000) {
            game.dealTick();
            ++ticks;
        }
        return ticks;
    }
    int turn(int r, int c) {
        game.backPressed(r, c);
        int ticks = 0;
        while (game.turnRunning() && ticks < 100) {
            game.turnTick();
            ++ticks;
        }
        return ticks;
    }
    void fadeAll() {
        for (int i = 0; i < 100 && game.fadeRunning(); ++i) game.fadeTick();
    }
    void hintAll() {
        for (int i = 0; i < 100 && game.hintRunning(); ++i) game.hintTick();
    }
    // The place of a word's card of this kind (the first in row-major order).
    Point find(int wordId, int status, Point skip = {-1, -1}) const {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                const TWord& cell = game.place(r, c).cell;
                if (cell.WordId == wordId && cell.Status == status && !(Point{r, c} == skip)) return {r, c};
            }
        return {-1, -1};
    }
    // A word and a meaning of different words.
    std::pair<Point, Point> mismatch() const {
        const int id = game.place(0, 0).cell.WordId;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (game.place(r, c).cell.WordId != id && game.place(r, c).cell.WordId > 0) return {{0, 0}, {r, c}};
        return {};
    }
    // Turns a matching pair and fades it.
    void matchPair(int wordId) {
        Point w = find(wordId, kWordCard), m = find(wordId, kMeaningCard);
        turn(w.x, w.y);
        turn(m.x, m.y);
        hintAll();
        fadeAll();
        dealAll();
    }
    int wordIdsOnTable() const {
        int n = 0;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) n += game.place(r, c).cell.WordId > 0;
        return n;
    }
    int backsShown() const {
        int n = 0;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) n += game.place(r, c).back.shown;
        return n;
    }
};

// The rectangle is four rows of four cards 140 pixels apart across and 80 down, centred; the diamond
// puts 1, 2, 3, 4, 3, 2, 1 cards on levels 70 pixels apart, 140 pixels apart on a level.
TEST_F(Game, PlacesOfBothLayouts) {
    struct Case {
        Layout layout;
        int baseX, baseY;
    } cases[] = {{Layout::Rectangle, (800 - 560 + 20) / 2, (600 - 240) / 2}, {Layout::Diamond, 340, 75}};
    for (const Case& k : cases) {
        game.changeLayout(k.layout);
        EXPECT_EQ(game.baseX(), k.baseX);
        EXPECT_EQ(game.baseY(), k.baseY);
        std::map<int, std::vector<int>> levels;  // y -> xs
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                const Point p = game.placeXY(r, c);
                if (k.layout == Layout::Rectangle) {
                    EXPECT_EQ(p.x, k.baseX + 140 * c);
                    EXPECT_EQ(p.y, k.baseY + 20 + 80 * r);
                } else {
                    EXPECT_EQ(p, (Point{k.baseX + CardGame::diamondOffset(r, c).x,
                                        k.baseY + CardGame::diamondOffset(r, c).y}));
                }
                levels[p.y].push_back(p.x);
            }
        if (k.layout == Layout::Diamond) {
            std::vector<size_t> counts;
            int lastY = -1;
            for (auto& [y, xs] : levels) {
                counts.push_back(xs.size());
                if (lastY >= 0) {
                    EXPECT_EQ(y - lastY, 70);
                }
                lastY = y;
                std::sort(xs.begin(), xs.end());
                for (size_t i = 1; i < xs.size(); ++i) EXPECT_EQ(xs[i] - xs[i - 1], 140);
                EXPECT_EQ(xs.front() + xs.back(), 2 * k.baseX);  // centred on the top card
            }
            EXPECT_EQ(counts, (std::vector<size_t>{1, 2, 3, 4, 3, 2, 1}));
        } else {
            EXPECT_EQ(levels.size(), 4u);
        }
    }
}

TEST_F(Game, AResizeMovesEveryImageToItsNewPlace) {
    newGame(8);
    dealAll();
    game.setTable(1000, 700);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const Place& p = game.place(r, c);
            EXPECT_EQ(p.face.r.x, p.cell.X);
            EXPECT_EQ(p.back.r.y, p.cell.Y);
            EXPECT_EQ(p.shadow.r.x, p.cell.X + 5);
            EXPECT_EQ(p.shadow.r.y, p.cell.Y + 5);
        }
    EXPECT_EQ(game.deck().x, 1000 - 125);
    EXPECT_EQ(game.dealCard(), game.deck());  // the deal card waits on the deck
    // During a deal the card keeps its height and goes on from the deck's new left.
    newGame(8);
    game.dealTick();
    const int y = game.dealCard().y;
    ASSERT_GT(y, 0);
    game.setTable(900, 700);
    EXPECT_EQ(game.dealCard(), (Rect{900 - 125, y, 120, 60}));
}

// From every start, with any single place free, the ring search ends on that place.
TEST_F(Game, FreePlaceSearchReachesEveryPlaceFromEveryStart) {
    for (int start = 0; start < 16; ++start)
        for (int freeAt = 0; freeAt < 16; ++freeAt) {
            if (start == freeAt) continue;
            FakeHost h;
            CardGame g{h, h.study, h.random};
            g.setTable(800, 600);
            g.beginNewGame();
            // Fifteen places are filled by 7 words and one pair whose meaning card goes to `start`;
            // the random picks are the places themselves, in order, skipping `freeAt`.
            for (int p = 0, n = 0; p < 16 && n < 15; ++p) {
                if (p == freeAt) continue;
                h.random.script.push_back(p / 4);
                h.random.script.push_back(p % 4);
                ++n;
            }
            // The 16th card is asked for at `start`, which is taken by then.
            h.random.script.push_back(start / 4);
            h.random.script.push_back(start % 4);
            h.study.startWith(words(8));
            g.dealGroup();
            const TWord& cell = g.place(freeAt / 4, freeAt % 4).cell;
            EXPECT_GT(cell.WordId, 0) << "start " << start << " free " << freeAt;
        }
}

// The new-group step has said why itself; the emptied table stays so.
TEST_F(Game, AFailedOrEmptyFirstGroupDealsNothing) {
    game.beginNewGame();
    EXPECT_FALSE(game.dealGroup());
    host.study.startWith({});
    EXPECT_FALSE(game.dealGroup());
    EXPECT_EQ(host.study.starts, 2);
    EXPECT_EQ(host.study.selects, 0);
    EXPECT_EQ(wordIdsOnTable(), 0);
    EXPECT_FALSE(game.dealRunning());
}

TEST_F(Game, AGroupOfFiveWordsStillFillsSixteenPlacesFromASecondSelection) {
    host.study.groups.push_back(words(5, 100));
    newGame(5);
    EXPECT_EQ(host.study.selects, 1);
    EXPECT_EQ(wordIdsOnTable(), 16);
    std::map<int, std::set<int>> kinds;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) kinds[game.place(r, c).cell.WordId].insert(game.place(r, c).cell.Status);
    EXPECT_EQ(kinds.size(), 8u);  // five words, then three of the second selection
    for (auto& [id, k] : kinds) EXPECT_EQ(k, (std::set<int>{kWordCard, kMeaningCard})) << id;
    EXPECT_EQ(kinds.count(100) + kinds.count(101) + kinds.count(102), 3u);
    // Word cards carry the word and its meaning, meaning cards the other way round, with the record
    // number of the list.
    const Point w = find(1, kWordCard), m = find(1, kMeaningCard);
    EXPECT_EQ(game.place(w.x, w.y).cell.Text, "word1");
    EXPECT_EQ(game.place(w.x, w.y).cell.OtherText, "词1");
    EXPECT_EQ(game.place(m.x, m.y).cell.Text, "词1");
    EXPECT_EQ(game.place(m.x, m.y).cell.RecNo, 1);
    EXPECT_EQ(host.painted, 1);
    EXPECT_EQ(game.place(m.x, m.y).face.word, "词1");
}

TEST_F(Game, DealingMovesTheCardDownThenLeftAndEnablesTheCardsOnlyAtTheEnd) {
    // Steps of 150 pixels while the place is more than 150 away, down first, then left.
    struct Case {
        int w, h;
        std::vector<Point> path;
    } cases[] = {
        {800,
         1000,
         {{675, 150}, {525, 275}, {375, 275}, {675, 0}}},  // place (0, 0) at (340, 275), the deck at (675, 0)
        {430, 750, {{305, 0}}},                            // exactly 150 down and 150 left: one step
        {432, 752, {{307, 150}, {157, 151}, {307, 0}}},    // 151 each way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        game.setTable(c.w, c.h);
        newGame(8);
        const Rect deck = game.deck();
        EXPECT_EQ(game.dealCard(), deck);
        std::vector<Point> path;
        while (backsShown() == 0 && path.size() < 50) {
            game.dealTick();
            path.push_back({game.dealCard().x, game.dealCard().y});
        }
        EXPECT_EQ(path, c.path);
    }
    game.setTable(800, 1000);
    newGame(8);
    EXPECT_TRUE(game.dealRunning());
    EXPECT_TRUE(game.cardsDisabled());
    game.dealTick();
    game.dealTick();
    game.dealTick();
    game.dealTick();
    EXPECT_EQ(game.dealt(), 1);
    EXPECT_TRUE(game.place(0, 0).back.shown);
    EXPECT_TRUE(game.place(0, 0).shadow.shown);
    EXPECT_FALSE(game.place(0, 0).face.shown);
    dealAll();
    EXPECT_EQ(game.dealt(), 16);
    EXPECT_EQ(backsShown(), 16);
    EXPECT_FALSE(game.cardsDisabled());
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(game.place(r, c).face.shown);
}

TEST_F(Game, NoCardCanBeTurnedWhileDealing) {
    newGame(8);
    game.dealTick();
    game.backPressed(0, 0);
    EXPECT_FALSE(game.turnRunning());
    EXPECT_TRUE(host.touched.empty());
}

TEST_F(Game, ATurnTakesTenTicksForSixtyPixelCards) {
    newGame(8);
    dealAll();
    const Place& p = game.place(1, 2);
    const Rect start = p.face.r;
    game.backPressed(1, 2);
    std::vector<int> heights;
    while (game.turnRunning()) {
        game.turnTick();
        heights.push_back(game.place(1, 2).face.r.h);
    }
    EXPECT_EQ(heights, (std::vector<int>{50, 40, 30, 20, 10, 20, 30, 40, 50, 60}));
    EXPECT_EQ(p.face.r, start);
    EXPECT_EQ(p.back.r.h, 0);
    EXPECT_EQ(game.cur(), (Point{1, 2}));
    EXPECT_EQ(host.touched.size(), 1u);
    game.turnTick();  // a tick after the turn moves nothing
    EXPECT_EQ(p.face.r, start);
}

// The match test as a table: a word card and its own meaning card match, nothing else does.
TEST_F(Game, MatchTest) {
    host.study.groups.push_back(words(8));  // a second selection: every word lies on the table twice
    newGame(4);
    dealAll();
    const Point w1 = find(1, kWordCard), w1b = find(1, kWordCard, w1), m1 = find(1, kMeaningCard),
                m1b = find(1, kMeaningCard, m1), m2 = find(2, kMeaningCard);
    ASSERT_GE(w1b.x, 0);
    struct Case {
        const char* what;
        Point a, b;
        bool match;
    } cases[] = {
        {"word then its meaning", w1, m1, true},           {"meaning then its word", m1, w1, true},
        {"the word's other meaning card", w1, m1b, true},  {"two word cards of one word", w1, w1b, false},
        {"two meaning cards of one word", m1, m1b, false}, {"a word and another meaning", w1, m2, false},
    };
    for (const Case& k : cases) {
        FakeHost h;
        CardGame g{h, h.study, h.random};
        g.setTable(800, 600);
        // The same host answers give the same table.
        h.study.groups.push_back(words(8));
        g.beginNewGame();
        h.study.startWith(words(4));
        g.dealGroup();
        while (g.dealRunning()) g.dealTick();
        for (Point p : {k.a, k.b}) {
            g.backPressed(p.x, p.y);
            while (g.turnRunning()) g.turnTick();
        }
        EXPECT_EQ(g.busy(), k.match) << k.what;
        EXPECT_EQ(h.study.rightIds().size(), k.match ? 1u : 0u) << k.what;
        EXPECT_EQ(g.score(), k.match ? 1 : 0) << k.what;
    }
}

TEST_F(Game, AMismatchClosesTheFirstCardAndKeepsTheSecondOpenForTheNextComparison) {
    newGame(8);
    dealAll();
    auto [a, b] = mismatch();
    turn(a.x, a.y);
    turn(b.x, b.y);
    EXPECT_EQ(game.place(a.x, a.y).back.r, (Rect{game.placeXY(a.x, a.y).x, game.placeXY(a.x, a.y).y, 120, 60}));
    EXPECT_EQ(game.place(b.x, b.y).back.r.h, 0);
    EXPECT_TRUE(host.study.rightIds().empty());
    EXPECT_EQ(game.score(), 0);
    // C (the partner of B) is compared with B.
    const TWord bc = game.place(b.x, b.y).cell;
    const Point c = find(bc.WordId, bc.Status == kWordCard ? kMeaningCard : kWordCard);
    std::optional<Point> comparedWith;
    host.onPending = [&] { comparedWith = game.prev(); };
    turn(c.x, c.y);
    EXPECT_EQ(comparedWith, b);
    EXPECT_EQ(host.study.rightIds(), (std::vector<int>{bc.WordId}));
}

TEST_F(Game, AMatchDrawsTheLineShowsTheHintScoresAndFadesThePairIn32Frames) {
    newGame(8);
    dealAll();
    const Point w = find(3, kWordCard), m = find(3, kMeaningCard);
    std::optional<CardGame::Line> lineSeen;
    host.onPending = [&] {
        lineSeen = game.link();
        game.backPressed(0, 0);  // a click while the pair is scored is refused
    };
    turn(w.x, w.y);
    turn(m.x, m.y);
    ASSERT_TRUE(lineSeen);
    EXPECT_FALSE(game.turnRunning());
    EXPECT_FALSE(game.link());  // the table is cleared again before the fade
    EXPECT_EQ(host.study.rightIds(), (std::vector<int>{3}));
    EXPECT_EQ(game.score(), 1);
    EXPECT_TRUE(game.fadeRunning());
    EXPECT_EQ(game.fadePair(), (std::array<Point, 2>{w, m}));
    EXPECT_EQ(game.place(w.x, w.y).cell.WordId, 0);
    EXPECT_EQ(game.place(w.x, w.y).cell.Text, "word3");  // text and status stay
    EXPECT_TRUE(game.hintRunning());

    fadeAll();
    std::vector<int> frames(32);
    std::iota(frames.begin(), frames.end(), 1);
    EXPECT_EQ(host.frames, frames);
    EXPECT_EQ(CardGame::fadeAlpha(1), 8);
    EXPECT_EQ(CardGame::fadeAlpha(31), 248);
    EXPECT_EQ(CardGame::fadeAlpha(32), 0);
    EXPECT_FALSE(game.place(w.x, w.y).face.shown);
    EXPECT_FALSE(game.place(m.x, m.y).back.shown);
    EXPECT_EQ(game.dealt(), 14);
    EXPECT_EQ(game.cur(), (Point{-1, -1}));
    EXPECT_FALSE(game.busy());
    game.fadeTick();  // the fade is over: no further frame, no second removal
    EXPECT_EQ(host.frames, frames);
    EXPECT_EQ(game.dealt(), 14);
}

// The line joins facing sides on one level, and bottom middle to top middle otherwise.
TEST_F(Game, TheRedLineJoinsTheNearestSides) {
    struct Case {
        Layout layout;
        Point a, b;      // places (row, column)
        Point from, to;  // offsets from the places of a and b
    } cases[] = {
        {Layout::Rectangle, {0, 0}, {0, 1}, {120, 30}, {0, 30}},  // same level, left to right
        {Layout::Rectangle, {0, 1}, {0, 0}, {0, 30}, {120, 30}},  // same level, right to left
        {Layout::Rectangle, {0, 0}, {2, 0}, {60, 60}, {60, 0}},   // a above b
        {Layout::Diamond, {3, 3}, {0, 0}, {60, 0}, {60, 60}},     // a below b
    };
    for (const Case& k : cases) {
        FakeHost h;
        CardGame g{h, h.study, h.random};
        g.setTable(800, 600);
        g.changeLayout(k.layout);
        g.beginNewGame();
        // Word 1 as a word card at a, as a meaning card at b; the rest anywhere.
        h.random.script = {k.a.x, k.a.y, k.b.x, k.b.y};
        h.study.startWith(words(8));
        g.dealGroup();
        while (g.dealRunning()) g.dealTick();
        std::optional<CardGame::Line> seen;
        h.onPending = [&] { seen = g.link(); };
        for (Point p : {k.a, k.b}) {
            g.backPressed(p.x, p.y);
            while (g.turnRunning()) g.turnTick();
        }
        ASSERT_TRUE(seen);
        const Point pa = g.placeXY(k.a.x, k.a.y), pb = g.placeXY(k.b.x, k.b.y);
        EXPECT_EQ(seen->from, (Point{pa.x + k.from.x, pa.y + k.from.y}));
        EXPECT_EQ(seen->to, (Point{pb.x + k.to.x, pb.y + k.to.y}));
    }
    EXPECT_EQ(CardGame::toPicture({400, 300}, 800, 600, 640, 480), (Point{320, 240}));
    EXPECT_EQ(CardGame::toPicture({400, 300}, 0, 0, 640, 480), (Point{400, 300}));  // no table yet
}

TEST_F(Game, TheFirstHintIsDrawnAtOnceLaterHintsSweepTenStripsRightToLeft) {
    newGame(8);
    dealAll();
    matchPair(1);
    EXPECT_TRUE(game.hint().shown);
    EXPECT_EQ(game.hint().title, "恭喜！ 回答正确...");
    EXPECT_EQ(game.hint().word, "word1");
    EXPECT_EQ(game.hint().meaning, "词1");

    // The second hint, from a meaning card turned last: word and meaning are swapped back.
    const Point w = find(2, kWordCard), m = find(2, kMeaningCard);
    turn(w.x, w.y);
    turn(m.x, m.y);
    std::vector<int> cleared;
    while (game.hintRunning()) {
        game.hintTick();
        cleared.push_back(game.hint().clearedFrom);
        if (game.hintRunning()) {
            EXPECT_EQ(game.hint().word, "word1");  // the old text until the sweep ends
        }
    }
    EXPECT_EQ(cleared, (std::vector<int>{400, 360, 320, 280, 240, 200, 160, 120, 80, 40, 0, -1}));
    EXPECT_EQ(game.hint().word, "word2");
    EXPECT_EQ(game.hint().meaning, "词2");
}

struct RedealCase {
    int reNumber;
    RedealMode mode;
    int matches;        // matches made
    bool redealt;       // new cards came after the last one
    int keptFromFirst;  // cards of the first deal still on the table afterwards
};

class Redeal : public Game, public ::testing::WithParamInterface<RedealCase> {};

// With spReNumber 3 the fifth match leaves 6 cards: "重发" deals 16 new ones, "补空" fills the 10 gaps.
// With 0 new cards come only when the table is empty.
TEST_P(Redeal, RefillRules) {
    const RedealCase k = GetParam();
    game.setReNumber(k.reNumber);
    game.setRedealMode(k.mode);
    host.study.groups.push_back(words(8, 100));
    newGame(8);
    dealAll();
    const int paintedBefore = host.painted;
    for (int id = 1; id <= k.matches; ++id) matchPair(id);
    EXPECT_EQ(host.painted > paintedBefore, k.redealt);
    int fromFirst = 0, onTable = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const Place& p = game.place(r, c);
            onTable += p.back.shown;
            fromFirst += p.back.shown && p.cell.WordId > 0 && p.cell.WordId < 100;
        }
    EXPECT_EQ(fromFirst, k.keptFromFirst);
    EXPECT_EQ(onTable, k.redealt ? 16 : 16 - 2 * k.matches);
    EXPECT_EQ(game.dealt(), onTable);
    EXPECT_EQ(host.study.rightIds().size(), size_t(k.matches));  // cards taken away are not recorded
}

INSTANTIATE_TEST_SUITE_P(
    Game, Redeal,
    ::testing::Values(RedealCase{3, RedealMode::Again, 4, false, 8}, RedealCase{3, RedealMode::Again, 5, true, 0},
                      RedealCase{3, RedealMode::FillGaps, 5, true, 6}, RedealCase{0, RedealMode::Again, 7, false, 2},
                      RedealCase{0, RedealMode::Again, 8, true, 0}, RedealCase{0, RedealMode::FillGaps, 8, true, 0}));

TEST_F(Game, TheCloseIsRefusedBelowTheLeastScoreAndReleasedAtIt) {
    struct Case {
        bool rule;
        int score;
        bool mayLeave;
    } cases[] = {{true, 19, false}, {true, 20, true}, {false, 0, true}};
    for (const Case& k : cases) {
        FakeHost h;
        CardGame g{h, h.study, h.random};
        g.setTable(800, 600);
        g.setLeaveRule(k.rule, 20);
        g.setReNumber(0);
        h.study.groups.assign(10, words(8));
        g.beginNewGame();
        h.study.startWith(words(8));
        g.dealGroup();
        for (int i = 0; i < k.score; ++i) {
            while (g.dealRunning()) g.dealTick();
            // Any word card and its meaning.
            Point w{-1, -1}, m{-1, -1};
            for (int r = 0; r < 4 && m.x < 0; ++r)
                for (int c = 0; c < 4 && m.x < 0; ++c)
                    if (g.place(r, c).cell.WordId > 0 && g.place(r, c).cell.Status == kWordCard) {
                        w = {r, c};
                        for (int r2 = 0; r2 < 4; ++r2)
                            for (int c2 = 0; c2 < 4; ++c2)
                                if (g.place(r2, c2).cell.WordId == g.place(r, c).cell.WordId &&
                                    g.place(r2, c2).cell.Status == kMeaningCard)
                                    m = {r2, c2};
                    }
            for (Point p : {w, m}) {
                g.backPressed(p.x, p.y);
                while (g.turnRunning()) g.turnTick();
            }
            while (g.hintRunning()) g.hintTick();
            while (g.fadeRunning()) g.fadeTick();
        }
        EXPECT_EQ(g.score(), k.score);
        EXPECT_EQ(g.mayLeave(), k.mayLeave) << k.score;
    }
}

TEST_F(Game, TheMasteredBoxIsForTheOpenCardOnly) {
    newGame(8);
    dealAll();
    EXPECT_EQ(game.currentWordId(), 0);  // no open card: Del does nothing
    turn(2, 1);
    const int id = game.place(2, 1).cell.WordId;
    EXPECT_EQ(game.currentWordId(), id);
    EXPECT_TRUE(game.facePressed(2, 1, true));
    EXPECT_FALSE(game.facePressed(2, 1, false));
    // Paused, the open card's face takes no click either.
    game.togglePause();
    const size_t touched = host.touched.size();
    EXPECT_FALSE(game.facePressed(2, 1, true));
    EXPECT_EQ(host.touched.size(), touched);
    game.togglePause();
    EXPECT_TRUE(game.facePressed(2, 1, true));
    // Whichever place is open, word 1 included.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            newGame(8);
            dealAll();
            turn(r, c);
            EXPECT_EQ(game.currentWordId(), game.place(r, c).cell.WordId) << r << "," << c;
        }
}

// With several free places, the search from a taken place tests them ring by ring: down the ring's
// left side, along its bottom, up its right side and back along its top.
TEST_F(Game, FreePlaceSearchOrder) {
    struct Case {
        Point start;
        std::vector<Point> free;
        Point found;
    } cases[] = {
        {{1, 1}, {{0, 1}, {2, 2}, {3, 3}}, {2, 2}}, {{1, 1}, {{0, 1}, {3, 3}, {3, 0}}, {0, 1}},
        {{1, 1}, {{3, 3}, {0, 3}, {3, 0}}, {3, 0}}, {{1, 1}, {{1, 2}, {1, 3}, {3, 3}}, {1, 2}},
        {{0, 0}, {{0, 1}, {1, 1}, {1, 0}}, {1, 0}}, {{3, 3}, {{2, 3}, {0, 0}, {1, 1}}, {2, 3}},
        {{0, 3}, {{1, 3}, {1, 2}, {3, 0}}, {1, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.start.x << "," << k.start.y << " -> " << k.found.x << "," << k.found.y);
        FakeHost h;
        CardGame g{h, h.study, h.random};
        g.setTable(800, 600);
        g.beginNewGame();
        // Seven words: thirteen cards on the places not left free, in order, then the fourteenth
        // asked for at the start, which is taken by then.
        for (int p = 0; p < 16; ++p) {
            const Point at{p / 4, p % 4};
            if (std::find(k.free.begin(), k.free.end(), at) != k.free.end()) continue;
            h.random.script.push_back(at.x);
            h.random.script.push_back(at.y);
        }
        h.random.script.push_back(k.start.x);
        h.random.script.push_back(k.start.y);
        h.study.startWith(words(7));
        g.dealGroup();
        for (Point f : k.free) EXPECT_EQ(g.place(f.x, f.y).cell.WordId > 0, f == k.found) << f.x << "," << f.y;
    }
}

// An empty place keeps WordId 0 whatever its status, and two of them never match.
TEST_F(Game, EmptyPlacesNeverMatchAndTheDealStopsAtSixteen) {
    game.setRedealMode(RedealMode::FillGaps);
    game.setReNumber(3);
    newGame(8);
    dealAll();
    for (int id = 1; id <= 5; ++id) matchPair(id);  // the refill's selection fails: 10 empty places
    EXPECT_EQ(host.study.selects, 1);
    EXPECT_FALSE(game.dealRunning());
    EXPECT_EQ(game.dealt(), 16);
    EXPECT_EQ(backsShown(), 16);
    for (int i = 0; i < 5; ++i) game.dealTick();
    EXPECT_EQ(game.dealt(), 16);
    // An emptied word place and an emptied meaning place of the same vanished word.
    Point w{-1, -1}, m{-1, -1};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const TWord& cell = game.place(r, c).cell;
            if (cell.WordId != 0) continue;
            if (cell.Status == kWordCard && w.x < 0) w = {r, c};
            if (cell.Status == kMeaningCard && m.x < 0) m = {r, c};
        }
    ASSERT_GE(w.x, 0);
    ASSERT_GE(m.x, 0);
    const size_t before = host.study.rightIds().size();
    turn(w.x, w.y);
    turn(m.x, m.y);
    EXPECT_FALSE(game.busy());
    EXPECT_EQ(host.study.rightIds().size(), before);
    EXPECT_EQ(game.score(), 5);
}

// From the match test to the end of the fade, card clicks are refused and a new game, a
// layout change or a close waits for the end of the fade.
TEST_F(Game, RequestsDuringTheScoringAndTheFadeWaitForItsEnd) {
    struct Case {
        std::vector<Request> asked;
        std::vector<Request> ran;
    } cases[] = {
        {{Request::NewGame}, {Request::NewGame}},
        {{Request::Layout}, {Request::Layout}},
        {{Request::Close, Request::NewGame}, {Request::Close}},
        {{Request::Layout, Request::NewGame}, {Request::Layout}},
    };
    for (const Case& k : cases) {
        FakeHost h;
        CardGame g{h, h.study, h.random};
        g.setTable(800, 600);
        g.beginNewGame();
        h.study.startWith(words(8));
        g.dealGroup();
        while (g.dealRunning()) g.dealTick();
        Point w{-1, -1}, m{-1, -1};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                if (g.place(r, c).cell.WordId == 1 && g.place(r, c).cell.Status == kWordCard) w = {r, c};
                if (g.place(r, c).cell.WordId == 1 && g.place(r, c).cell.Status == kMeaningCard) m = {r, c};
            }
        bool askedDuringScoring = false;
        h.onPending = [&] {
            if (askedDuringScoring) return;
            askedDuringScoring = true;
            for (Request r : k.asked) EXPECT_TRUE(g.defer(r, Layout::Rectangle));
        };
        for (Point p : {w, m}) {
            g.backPressed(p.x, p.y);
            while (g.turnRunning()) g.turnTick();
        }
        ASSERT_TRUE(g.fadeRunning());
        // Mid-fade: clicks on any card do nothing, the pair's faces stay, even after the first hint
        // has been drawn at once and turned the cards back on.
        for (int i = 0; i < 10; ++i) g.fadeTick();
        while (g.hintRunning()) g.hintTick();
        ASSERT_FALSE(g.cardsDisabled());
        ASSERT_TRUE(g.fadeRunning());
        const size_t touched = h.touched.size();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) g.backPressed(r, c);
        EXPECT_FALSE(g.facePressed(w.x, w.y, true));
        EXPECT_FALSE(g.turnRunning());
        EXPECT_EQ(h.touched.size(), touched);
        EXPECT_TRUE(g.place(w.x, w.y).face.shown);
        EXPECT_TRUE(h.ran.empty());
        while (g.fadeRunning()) g.fadeTick();
        EXPECT_EQ(h.ran, k.ran);
        EXPECT_EQ(g.dealt(), 14);
        EXPECT_FALSE(g.defer(Request::NewGame));  // nothing waits once the fade is over
    }
}

TEST_F(Game, AFailedAnswerWriteLeavesThePairOpenAndTheGamePlayable) {
    newGame(8);
    dealAll();
    host.study.onAnswer = [](int, bool) { throw std::runtime_error("database locked"); };
    const Point w = find(1, kWordCard), m = find(1, kMeaningCard);
    turn(w.x, w.y);
    game.backPressed(m.x, m.y);
    for (int i = 0; i < 9; ++i) game.turnTick();
    EXPECT_THROW(game.turnTick(), std::runtime_error);
    EXPECT_EQ(game.score(), 1);
    EXPECT_FALSE(game.busy());
    EXPECT_FALSE(game.fadeRunning());
    EXPECT_EQ(game.place(w.x, w.y).cell.WordId, 1);
    EXPECT_FALSE(game.defer(Request::NewGame));
}

// A new game stops a running turn and forgets the open cards, so its first card is never
// compared with a card of the old game.
TEST_F(Game, ANewGameForgetsTheOpenCardsAndStopsATurn) {
    newGame(8);
    dealAll();
    const Point w = find(1, kWordCard);
    turn(w.x, w.y);
    const Point b{w.x, (w.y + 1) % 4};
    game.backPressed(b.x, b.y);
    game.turnTick();
    ASSERT_TRUE(game.turnRunning());
    newGame(8);
    EXPECT_FALSE(game.turnRunning());
    EXPECT_EQ(game.prev(), (Point{-1, -1}));
    EXPECT_EQ(game.cur(), (Point{-1, -1}));
    dealAll();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(game.place(r, c).back.r.h, 60);
    turn(0, 0);
    EXPECT_EQ(game.prev(), (Point{-1, -1}));
    EXPECT_FALSE(game.busy());
}

// A pause made during a deal holds until the deal ends, which enables the cards and ends it;
// so does the end of a hint.
TEST_F(Game, APauseDuringADealOrAHintEndsWithIt) {
    newGame(8);
    game.dealTick();
    game.togglePause();
    EXPECT_TRUE(game.paused());
    EXPECT_TRUE(game.cardsDisabled());
    game.togglePause();  // resuming mid-deal does not free the cards early
    EXPECT_FALSE(game.paused());
    EXPECT_TRUE(game.cardsDisabled());
    game.togglePause();
    dealAll();
    EXPECT_FALSE(game.paused());
    EXPECT_FALSE(game.cardsDisabled());

    // A pause during the first hint: the hint's end enables the cards.
    const Point w = find(1, kWordCard), m = find(1, kMeaningCard);
    turn(w.x, w.y);
    game.backPressed(m.x, m.y);
    host.onPending = [&] {
        host.onPending = nullptr;
        game.togglePause();
        EXPECT_TRUE(game.paused());
        game.hintTick();
    };
    while (game.turnRunning()) game.turnTick();
    EXPECT_FALSE(game.paused());

    // A plain pause and resume between deals.
    fadeAll();
    dealAll();
    game.togglePause();
    EXPECT_TRUE(game.cardsDisabled());
    game.backPressed(0, 0);
    EXPECT_FALSE(game.turnRunning());
    for (int i = 0; i < 40; ++i) {  // no deal or hint runs: their ticks deal nothing and end no pause
        game.dealTick();
        game.hintTick();
    }
    EXPECT_TRUE(game.cardsDisabled());
    EXPECT_EQ(game.dealt(), 14);
    EXPECT_EQ(backsShown(), 14);
    game.togglePause();
    EXPECT_FALSE(game.cardsDisabled());
}

TEST_F(Game, ALayoutChangeClearsTheTableAndDisablesPause) {
    newGame(8);
    dealAll();
    game.changeLayout(Layout::Rectangle);
    EXPECT_EQ(game.layout(), Layout::Rectangle);
    EXPECT_FALSE(game.stopEnabled());
    EXPECT_EQ(wordIdsOnTable(), 0);
    EXPECT_EQ(backsShown(), 0);
    EXPECT_TRUE(game.place(0, 0).cell.OtherText.isEmpty());
    newGame(8);
    EXPECT_TRUE(game.stopEnabled());
    EXPECT_EQ(game.placeXY(0, 1).x - game.placeXY(0, 0).x, 140);
}

}  // namespace
