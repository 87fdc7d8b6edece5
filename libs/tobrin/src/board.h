#pragma once
// The play field's drawing state: the drawing instance, the surfaces made at set-up and the pictures
// cut from the game's device contexts. One per process, touched only by the game window's thread.
#include "kv2d/kv2d.h"
#include "still.h"
#include "tobrin/BoardCard.h"

#include <vector>

namespace tobrin::board {

constexpr COLORREF kMagenta = 0x00FF00FF;  // the transparent colour of every picture
constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr COLORREF kRed = 0x000000FF;

constexpr int kCardWidth = 136;
constexpr int kCardHeight = 44;
constexpr int kCardPictures = 4;  // meaning card, word card, base marker, card shadow
enum CardPicture { kMeaningCard = 0, kWordCard = 1, kBaseMarker = 2, kCardShadow = 3 };
constexpr int kResultWidth = 187;
constexpr int kResultHeight = 57;
constexpr int kResultPictures = 4;  // won, lost, shadow of won, shadow of lost
enum ResultPicture { kWon = 0, kLost = 1, kWonShadow = 2, kLostShadow = 3 };

constexpr int kStripWidth = 700;
constexpr int kStripHeight = 42;
constexpr int kStripLetterWidth = 13;  // white behind the strip's text: this many pixels a byte
constexpr int kStripY = 668;
constexpr unsigned kShadowAlpha = 136;
constexpr unsigned kHighlightAlpha = 180;

// What a frame buffer holds: the still part (the background, the still cards' shadows, the word strip,
// the highlight and the still cards) and where later pictures lie over it. A frame with the same cards,
// highlight and pictures, at any offset, only needs the places and rows that can differ drawn again.
struct StillPart {
    int offsetY = 0;
    int column = -1;        // the highlighted column; -1 for none
    unsigned pictures = 0;  // State::pictures when it was drawn
    StillCards cards;
};
struct Held {
    bool valid = false;
    StillPart still;
    std::vector<RECT> over;
};

struct State {
    HWND drawWindow = nullptr;
    HKVDRAW draw = nullptr;
    int width = 0;
    int height = 0;
    DrawInfo info{};
    IDirectDrawSurface7* background = nullptr;
    IDirectDrawSurface7* highlight = nullptr;
    IDirectDrawSurface7* wordStrip = nullptr;
    IDirectDrawSurface7* ready = nullptr;
    IDirectDrawSurface7* cards[kCardPictures] = {};
    IDirectDrawSurface7* results[kResultPictures] = {};

    // Counts the calls that changed a picture (or a card's), so that layers made before one are made
    // again after it.
    unsigned pictures = 0;
    unsigned cardPictures = 0;  // the same, for the card and shadow pictures only
    CardLayer cardLayer;
    UnderLayer underLayer;

    // Frames alternate between the back buffer and `front`: Flip shows the back buffer on the primary
    // without copying it and drawing goes on in the other one. `made` is the one of the two made here.
    IDirectDrawSurface7* front = nullptr;
    IDirectDrawSurface7* made = nullptr;
    Held backHeld, frontHeld;
    bool drawn = false;  // the back buffer holds a frame Flip has not shown yet
    bool stale = false;  // the back buffer holds the frame before the one shown
};

// For tests and the benchmark: what the library holds now.
const State& state();

}  // namespace tobrin::board
