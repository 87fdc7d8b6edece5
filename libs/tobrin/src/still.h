#pragma once
// The still part of a frame (the background, the still cards' shadows, the word strip, the highlight and
// the still cards) composed in one pass over the back buffer, every pixel written once. A slide moves the
// still cards and their shadows over a background that stays put: which pixels the cards cover and where
// their shadows show is worked out once per deal, so each frame of the slide only copies rows.
#include "kv2d/kv2d.h"
#include "tobrin/BoardCard.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace tobrin::board {

constexpr int kBoardCells = kBoardColumns * kBoardRows;

// The still cards of a board: each cell's card picture, and which cells hold a still card at all (one
// may have no picture and still cast its shadow).
struct StillCards {
    std::array<IDirectDrawSurface7*, kBoardCells> pictures{};  // by column, then row
    std::bitset<kBoardCells> cells;
    bool operator==(const StillCards&) const = default;
};

// The still cards at offset 0, keyed onto one surface, and for each layer row the spans their pixels
// and the visible parts of their shadows take, in x order. Pixels in no span show the under layer.
struct CardLayer {
    struct Span {
        std::int32_t x0, x1;
        std::int32_t shadowX;  // -1: card pixels; else the shadow picture's column at x0
        std::int32_t shadowRow;
    };
    bool built = false;
    unsigned pictures = 0;  // State::cardPictures when built
    StillCards cards;
    IDirectDrawSurface7* pixels = nullptr;
    std::vector<Span> spans;
    std::vector<std::uint32_t> rowStart;  // layer row r: spans[rowStart[r], rowStart[r + 1])
    std::vector<std::uint8_t> covered;    // scratch of a build: the card pixels, one byte each
};

// The background with the word strip and the highlight over it: every pixel without card or shadow.
struct UnderLayer {
    bool built = false;
    unsigned pictures = 0;  // State::pictures when built
    int column = -1;
    IDirectDrawSurface7* pixels = nullptr;
};

struct State;

// Draws the still part at offset dy, with the highlight over column x when atColumn, into the back
// buffer (only within the given rectangles, if any): exactly the pixels of drawing each layer in turn.
void composeStill(State& s, const StillCards& cards, int dy, bool atColumn, int x,
                  const std::vector<RECT>* within = nullptr);

}  // namespace tobrin::board
