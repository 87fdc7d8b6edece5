#pragma once
// The play field's drawing state: the drawing instance, the surfaces made at set-up and the pictures
// cut from the game's device contexts. One per process, touched only by the game window's thread.
#include "kv2d/kv2d.h"
#include "tobrin/BoardCard.h"

#include <array>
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

// The still part of a frame: what DrawTo draws before the base marker (the background, the still cards'
// shadows, the word strip, the highlight and the still cards). Frames with the same still part differ
// only in what is drawn over it.
struct StillPart {
    int offsetY = 0;
    int column = -1;                                                       // the highlighted column; -1 for none
    unsigned pictures = 0;                                                 // State::pictures when it was drawn
    std::array<IDirectDrawSurface7*, kBoardColumns * kBoardRows> cards{};  // each cell's still card, or none
    bool operator==(const StillPart&) const = default;
};

struct State {
    HWND drawWindow = nullptr;
    HKVDRAW draw = nullptr;
    int width = 0;
    int height = 0;
    DrawInfo info{};
    IDirectDrawSurface7* background = nullptr;
    // The background with a card shadow in every cell of the board. Shadows of still cards never
    // overlap and fall on the bare background, so at offset 0 each is this surface's cell, copied.
    IDirectDrawSurface7* shadowedBackground = nullptr;
    IDirectDrawSurface7* highlight = nullptr;
    IDirectDrawSurface7* wordStrip = nullptr;
    IDirectDrawSurface7* ready = nullptr;
    IDirectDrawSurface7* cards[kCardPictures] = {};
    IDirectDrawSurface7* results[kResultPictures] = {};

    // Counts the calls that changed a picture (or a card's), so that a still part drawn before one is
    // never taken for the same still part after it.
    unsigned pictures = 0;
    // The back buffer holds `still` (the still part drawn last), except in `over`, where the last
    // frame's later layers lie; with `holdsStill`, `under` keeps the still part's pixels of `saved`
    // (which covers `over`). Without it the next frame is drawn whole.
    IDirectDrawSurface7* under = nullptr;
    bool holdsStill = false;
    StillPart still;
    std::vector<RECT> over;
    std::vector<RECT> saved;
    // The primary shows the back buffer at `shownAt`, except in `unshown`; without `shown` the next Flip
    // copies the whole frame.
    bool shown = false;
    RECT shownAt{};
    std::vector<RECT> unshown;
};

// For tests and the benchmark: what the library holds now.
const State& state();

}  // namespace tobrin::board
