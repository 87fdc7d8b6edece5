#pragma once
// The play field's drawing state: the drawing instance, the surfaces made at set-up and the pictures
// cut from the game's device contexts. One per process, touched only by the game window's thread.
#include "kv2d/kv2d.h"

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
};

// For tests and the benchmark: what the library holds now.
const State& state();

}  // namespace tobrin::board
