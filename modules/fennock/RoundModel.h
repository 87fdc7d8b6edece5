#pragma once
// One player's round of the hand game without widgets or surfaces: rows of word and meaning cards
// are dealt against the clock, the player takes up to three cards from the bottom of a column and
// drops them back, a word beside its own meaning matches, fades and scores, and a column that
// overflows loses. The window supplies pictures, drawing, the link and sounds through RoundHost;
// time and chance come from the injected clock and random source.
#include <QByteArray>
#include <QString>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "GameOptions.h"
#include "tobrin/BoardCard.h"
#include "ui/clock.h"

namespace qv::fennock {

// One row of the word query.
struct WordRow {
    int id = 0;
    QString word;     // "单词"
    QString meaning;  // "词意"
};

// A card of the round's pair list: the word or the meaning, GB2312, at most kTextBytes.
struct DeckCard {
    int wordId = 0;
    int kind = kBoardCardWord;
    QByteArray text;
};

enum class Sound { Go, GetCard, Ready, Win, Lose, Enter };

class RoundHost {
public:
    virtual ~RoundHost() = default;
    // The words of the database books `books`; nullopt when the query failed (the host said why).
    virtual std::optional<std::vector<WordRow>> queryWords(const std::vector<int>& books) = 0;
    // A card's picture (CreateWord), and its release (DeleteSurf).
    virtual IDirectDrawSurface7* makePicture(int kind, const QByteArray& text) = 0;
    virtual void deletePicture(IDirectDrawSurface7* picture) = 0;
    virtual void grayPair(IDirectDrawSurface7* a, IDirectDrawSurface7* b) = 0;
    virtual void showPair(const QByteArray& text) = 0;  // the word strip
    virtual void draw(BoardCard** board, BoardCard** hand, int offsetY, int column) = 0;
    virtual void present() = 0;
    // The fade's step: the frame stays on screen for `ms`, nothing else runs meanwhile.
    virtual void pause(int ms) = 0;
    virtual void sendBoard(BoardCard** board, int score) = 0;
    virtual void sendLost() = 0;
    virtual void play(Sound sound) = 0;
    virtual void speak(const QByteArray& word) = 0;
    // The round is over: show the result picture.
    virtual void showResult(bool lost) = 0;
};

class RoundModel {
public:
    static constexpr int kCardWidth = 136;
    static constexpr int kCardHeight = 44;
    static constexpr int kTextBytes = 64;
    static constexpr int kPairsPerRefill = 12;
    static constexpr int kStartColumn = 3;
    static constexpr int kScrollStepMs = 20;
    static constexpr int kScrollStepPx = 2;
    static constexpr int kFadeSteps = 16;
    static constexpr int kFadeStepMs = 20;
    static constexpr int kMaxWordId = 50000;  // ids from here on are never picked

    explicit RoundModel(RoundHost& host, qv::ui::Clock& clock = qv::ui::appClock(),
                        qv::ui::Random& random = qv::ui::appRandom());
    ~RoundModel();
    RoundModel(const RoundModel&) = delete;
    RoundModel& operator=(const RoundModel&) = delete;

    enum class Start { Started, AlreadyPlaying, QueryFailed, NoWords };
    // Starts a round with `options` (checked here). Anything but Started leaves everything as it
    // was: no timers, no half-dealt board.
    Start startRound(const GameOpt& options);
    // Whether a round with `options` would get words to deal (the same query as a start): Started,
    // QueryFailed or NoWords.
    Start checkWords(const GameOpt& options);
    // The ready press empties the round's pairs and deck.
    void clearPairs();
    // Runs what is due by the clock: the slide of a new row and the next deal.
    void tick();
    // Space: the next row now; the interval starts again.
    void dealNow();
    // Pointer at x in the play field, left button (take), right button (drop), give up.
    void pointerAt(int x);
    void take();
    void drop();
    void giveUp();
    // The opponent lost or left: this round is won.
    void opponentLost();
    // The opponent's round never started: this one ends unscored and its board is emptied.
    void abandon();
    void setOpponentScore(int score) { opponentScore_ = score; }

    bool playing() const { return playing_; }
    int column() const { return column_; }
    int offset() const { return offset_; }
    int score() const { return score_; }
    int opponentScore() const { return opponentScore_; }
    int won() const { return won_; }
    int lost() const { return lost_; }
    const GameOpt& options() const { return options_; }
    // Milliseconds until tick() has something to do, or -1 when not playing.
    int msUntilDue() const;

    const BoardCard* card(int column, int row) const { return board_[boardIndex(column, row)]; }
    const QByteArray& text(int column, int row) const { return texts_[boardIndex(column, row)]; }
    const BoardCard* handCard(int slot) const { return hand_[slot]; }
    int handCount() const;
    int liveCards() const { return int(live_.size()); }
    int deckSize() const { return int(deck_.size()); }
    const std::deque<DeckCard>& deck() const { return deck_; }
    int pairCount() const { return int(pairs_.size()) / 2; }
    // Redraws the board as it stands (the window was exposed).
    void redraw();
    // The board without the player: no highlight, base marker or hand.
    void redrawIdle() { host_.draw(board_.data(), hand_.data(), 0, -1); }

    // For tests and the screenshot: put a card straight onto the board or into the hand.
    void placeForTest(int column, int row, int wordId, int kind, const QByteArray& text = {});
    void handForTest(int slot, int wordId, int kind, const QByteArray& text = {});
    void startForTest(const GameOpt& options);
    void checkForTest(int start) { checkMatches(start); }
    void refillForTest() { refillDeck(); }

private:
    // The round's words for checked `options`: the rows with ids that can be picked.
    Start loadWords(const GameOpt& options, std::vector<WordRow>& words);
    bool pickWord(int& row);
    bool refillDeck();
    void dealRow();
    void checkMatches(int start);
    void endRound(bool lost);
    void emptyBoard();
    BoardCard* newCard(int wordId, int kind, const QByteArray& text);
    void freeCard(BoardCard* card);
    void drawNow();
    void send();
    void move(int from, int to);

    RoundHost& host_;
    qv::ui::Clock& clock_;
    qv::ui::Random& random_;

    std::array<BoardCard*, kBoardSlots> board_{};
    std::array<QByteArray, kBoardSlots> texts_;
    std::array<BoardCard*, kHandSlots> hand_{};
    std::array<QByteArray, kHandSlots> handTexts_;
    std::vector<DeckCard> pairs_;  // word card, then its meaning card, per pick
    std::deque<DeckCard> deck_;
    std::vector<std::unique_ptr<BoardCard>> live_;
    std::vector<WordRow> words_;  // the round's query rows with ids that can be picked

    GameOpt options_;
    bool playing_ = false;
    int column_ = -1;
    int offset_ = 0;
    int score_ = 0;
    int opponentScore_ = 0;
    int won_ = 0;
    int lost_ = 0;
    std::int64_t nextDealAt_ = 0;
    std::int64_t slideStartedAt_ = 0;
};

// The word font's pixel size for a text: from `startPx` 4 smaller at a time while `fits` says no,
// never below kMinWordFontPx.
constexpr int kMinWordFontPx = 8;
template <typename Fits>
int fitWordFont(int startPx, Fits fits) {
    int px = startPx;
    while (px - 4 >= kMinWordFontPx && !fits(px)) px -= 4;
    return px;
}

}  // namespace qv::fennock
