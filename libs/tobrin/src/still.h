#pragma once
// Frames of the play field composed in one pass over the back buffer, row by row. The still part (the
// background, the still cards' shadows, the word strip, the highlight and the still cards) moves with a
// slide over a background that stays put: which pixels the cards cover and where their shadows show is
// worked out once per deal, so each frame of a slide copies rows, and the later pictures (the base
// marker, fading cards, the hand) are drawn over each row while it is hot. Over a frame its buffer
// already holds, only the places and rows that can differ from it are drawn.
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

// The still cards at offset 0 keyed onto one surface, with the parts of their shadows no card covers in
// between, and for each layer row the spans the two take, in x order. Pixels in no span show the under
// layer. The surface reaches below the play field as far as the lowest row's shadow.
struct CardLayer {
    struct Span {
        std::int32_t x0, x1;
        bool shadow;  // shadow pixels to blend, else card pixels to copy
    };
    bool built = false;
    unsigned pictures = 0;  // State::cardPictures when built
    StillCards cards;
    IDirectDrawSurface7* pixels = nullptr;
    std::vector<Span> spans;
    std::vector<std::uint32_t> rowStart;  // layer row r: spans[rowStart[r], rowStart[r + 1])
};

// The background with the word strip and the highlight over it: every pixel without card or shadow.
struct UnderLayer {
    bool built = false;
    unsigned pictures = 0;  // State::pictures when built
    int column = -1;
    IDirectDrawSurface7* pixels = nullptr;
};

struct State;
struct Held;

// A picture drawn over the still part: a keyed blit, or a blend keeping `alpha` of what lies below.
struct Later {
    IDirectDrawSurface7* picture;
    int x, y;
    int alpha;  // -1: a keyed blit
};

// Draws a frame into the back buffer: the still part at offset dy, with the highlight over column x
// when atColumn, then the later pictures in order. Exactly the pixels of drawing each layer in turn;
// `over` gets the places the later pictures took. `before`, when given, is what the back buffer holds,
// drawn with the same layers at another offset or the same one: at the same offset only the places
// the later pictures took are drawn again, at another one every row that shows anything but the under
// layer in either frame.
void composeFrame(State& s, const StillCards& cards, int dy, bool atColumn, int x, const Held* before,
                  const std::vector<Later>& later, std::vector<RECT>& over);

}  // namespace tobrin::board
