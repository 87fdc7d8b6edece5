#pragma once
// The card memory game without widgets: the places of the two layouts, placing words, dealing,
// turning, the match test, the hint, scoring, the fade and the refill rules, the pause and the
// leaving rule. Every animation is a tick the window's timers call; the window (BaseUnit) mirrors
// the images' places, sizes and visibility and supplies what is its own through CardHost. The study
// records come from the frame (Study) and chance from the random source.
#include "PubRecord.h"
#include "Study.h"
#include "StudyWords.h"
#include "ui/clock.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace qv::farhollow {

using CardWord = qv::shared::StudyWord;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// One image of a place as the table shows it, with the word values it carries.
struct CardImage {
    Rect r;
    bool shown = false;
    int wordId = 0;
    QString word;
    int recNo = 0;
    int status = 0;
};

// Status of a cell: never filled since the last clearing, word card, meaning card.
constexpr int kUnfilled = -1;
constexpr int kWordCard = 0;
constexpr int kMeaningCard = 1;

struct Place {
    TWord cell;
    CardImage face, back, shadow;
};

enum class Layout { Rectangle = 0, Diamond = 1 };
enum class RedealMode { Again = 0, FillGaps = 1 };  // "重发", "补空"

// What the window asks for that must wait while a matched pair is being scored and faded.
enum class Request { NewGame, Layout, Close };

class CardHost {
public:
    virtual ~CardHost() = default;
    // A card was clicked: the sound of a meaning card, the speech of a word card.
    virtual void cardTouched(int status, const QString& word) = 0;
    // Every face is to be painted again from its image's word values.
    virtual void facesPainted() = 0;
    // The table picture changed: the red line was drawn or removed. Repaints at once.
    virtual void tableChanged() = 0;
    // Lets pending events run (they cannot touch the pair: the game is busy()).
    virtual void processPending() = 0;
    // Frame 1..32 of the fade of fadePair(); blend with fadeAlpha(frame).
    virtual void fadeFrame(int frame) = 0;
    // A request deferred by defer() may run now.
    virtual void runDeferred(Request r) = 0;
};

class CardGame {
public:
    static constexpr int kRows = 4;
    static constexpr int kCols = 4;
    static constexpr int kCards = kRows * kCols;
    static constexpr int kCardWidth = 120;
    static constexpr int kCardHeight = 60;
    static constexpr int kGapX = 20;
    static constexpr int kGapY = 20;
    static constexpr int kShadowOffset = 5;
    static constexpr int kDealStep = 150;
    static constexpr int kTurnStep = 10;
    static constexpr int kFadeFrames = 32;
    static constexpr int kFadeFrameMs = 40;
    static constexpr int kTurnMs = 10;
    // The deal was timed at 1 ms, which ran at the 16 ms resolution of the system's timer: one step
    // every 16 ms keeps the dealing visible as players knew it.
    static constexpr int kDealMs = 16;
    static constexpr int kHintWidth = 400;
    static constexpr int kHintHeight = 100;
    static constexpr int kHintTop = 15;
    static constexpr int kHintStrip = 40;
    static constexpr int kHintFirstStep = 10;

    CardGame(CardHost& host, qv::shared::Study& study, qv::ui::Random& random = qv::ui::appRandom());

    // Options.
    void setReNumber(int n) { reNumber_ = n; }  // 0..3
    int reNumber() const { return reNumber_; }
    void setRedealMode(RedealMode m) { redeal_ = m; }
    RedealMode redealMode() const { return redeal_; }
    void setLeaveRule(bool on, int leastScore) {
        leaveRule_ = on;
        leastScore_ = leastScore;
    }
    Layout layout() const { return layout_; }

    // The table picture's size; a layout pass follows and every image moves to its place.
    void setTable(int width, int height);
    int tableWidth() const { return tableW_; }
    int tableHeight() const { return tableH_; }

    // True when `r` must wait for the pair being scored and faded; it then runs through
    // CardHost::runDeferred when the fade ends (a layout change remembers its layout).
    bool defer(Request r, Layout layout = Layout::Diamond);
    bool busy() const { return busy_; }
    Layout deferredLayout() const { return deferredLayout_; }

    // "新游戏", before the word group is selected: stops a turn, forgets the open cards and empties
    // the table.
    void beginNewGame();
    // Then a new group from the study records: places, paints and deals it. False when the group
    // failed or is empty (said so): the table stays empty.
    bool dealGroup();
    // A layout choice: the table is cleared; the window then starts a new game.
    void changeLayout(Layout l);

    // Clicks on a card image (row and column of the place).
    void backPressed(int row, int col);
    // Returns true when the press asks for the mastered box (the right button alone).
    bool facePressed(int row, int col, bool rightButtonAlone);

    // Timer ticks.
    void dealTick();
    void turnTick();
    void hintTick();
    void fadeTick();

    void togglePause();
    // The leaving rule: false while the score is below the least score for leaving.
    bool mayLeave() const { return !leaveRule_ || score_ >= leastScore_; }

    // The word of the card turned last, or 0 (for the mastered box).
    int currentWordId() const;

    // State for the view.
    const Place& place(int row, int col) const { return places_[size_t(row)][size_t(col)]; }
    Point placeXY(int row, int col) const { return {place(row, col).cell.X, place(row, col).cell.Y}; }
    int baseX() const { return baseX_; }
    int baseY() const { return baseY_; }
    int dealt() const { return dealt_; }
    int score() const { return score_; }
    bool cardsDisabled() const { return cardsDisabled_; }
    bool paused() const { return paused_; }
    bool stopEnabled() const { return stopEnabled_; }
    Point prev() const { return {prevRow_, prevCol_}; }  // x = row, y = column
    Point cur() const { return {curRow_, curCol_}; }

    bool dealRunning() const { return dealOn_; }
    bool turnRunning() const { return turnOn_; }
    bool hintRunning() const { return hintOn_; }
    bool fadeRunning() const { return fading_; }

    Rect deck() const { return {tableW_ - kCardWidth - kShadowOffset, 0, kCardWidth, kCardHeight}; }
    Rect deckShadow() const { return {tableW_ - kCardWidth, kShadowOffset, kCardWidth, kCardHeight}; }
    Rect dealCard() const { return {dealX_, dealY_, kCardWidth, kCardHeight}; }

    // The red line in table coordinates, while it is on the picture.
    struct Line {
        Point from, to;
    };
    const std::optional<Line>& link() const { return link_; }
    // A point of the table scaled to a picture of another size (the picture is stretched over it).
    static Point toPicture(Point p, int tableW, int tableH, int picW, int picH);

    struct Hint {
        bool shown = false;
        QString title, word, meaning;  // the lines on the image
        int clearedFrom = -1;          // x from which the sweep has cleared the image; -1 none
    };
    const Hint& hint() const { return hint_; }

    // The two places of the pair being faded (previous, current).
    std::array<Point, 2> fadePair() const { return fadePair_; }
    // Constant alpha of fade frame k: 8k as an 8-bit value (frame 32 gives 0, no change).
    static int fadeAlpha(int frame) { return (8 * frame) & 0xFF; }

    // The places of the two layouts as offsets from (BaseX, BaseY).
    static Point diamondOffset(int row, int col);

private:
    Place& at(int r, int c) { return places_[size_t(r)][size_t(c)]; }
    void actCalculateExecute();
    void moveImagesToPlaces();
    void actCreateExecute();
    void clearCells(bool otherText);
    void RandWordExecute();
    bool taken(int r, int c) const { return places_[size_t(r)][size_t(c)].cell.WordId != 0; }
    Point FindFreeCell(int r0, int c0) const;
    Point randomFreePlace();
    void BrushViewExecute();
    void startDeal();
    void actEnCompExecute();
    void actDisCompExecute();
    void matchTest();
    void match();
    void actRightExecute();
    void actFreeExecute();
    void VanishPair();
    void actLinkExecute();
    void ShowMatchHint(int row, int col);
    void drawHintLines();
    void finishFade();
    void redeal();
    void stopTurn();
    void forgetOpenCards();

    CardHost& host_;
    qv::shared::Study& study_;
    qv::ui::Random& random_;
    std::array<std::array<Place, kCols>, kRows> places_{};
    int tableW_ = 0, tableH_ = 0;
    int baseX_ = 0, baseY_ = 0;
    Layout layout_ = Layout::Diamond;
    RedealMode redeal_ = RedealMode::Again;
    int reNumber_ = 3;
    bool leaveRule_ = false;
    int leastScore_ = 20;

    std::vector<CardWord> words_;
    size_t pos_ = 0;
    int dealt_ = 0;
    int dealX_ = 0, dealY_ = 0;
    bool dealOn_ = false;
    bool cardsDisabled_ = false;
    bool paused_ = false;
    bool stopEnabled_ = false;

    int prevRow_ = -1, prevCol_ = -1, curRow_ = -1, curCol_ = -1;
    bool turnOn_ = false;
    int score_ = 0;

    std::optional<Line> link_;
    Hint hint_;
    QString nextTitle_, nextWord_, nextMeaning_;
    int hintStep_ = 0;
    bool firstHint_ = true;
    bool hintOn_ = false;

    bool busy_ = false;
    bool fading_ = false;
    int fadeFrame_ = 0;
    std::array<Point, 2> fadePair_{};
    std::optional<Request> deferred_;
    Layout deferredLayout_ = Layout::Diamond;
    bool closeDeferred_ = false;
};

}  // namespace qv::farhollow
