#pragma once
// The hand game's card record and the board layout shared by the game and the board library. The game
// makes and owns the cards; the library only reads them when it draws or sends a board.
#include <cstdint>

class IDirectDrawSurface7;

struct BoardCard {
    std::int32_t wordId;
    // kBoardCardWord, kBoardCardMeaning, or from kBoardCardFadeStart upward a fading card whose kind
    // is its current alpha (256 and above: gone).
    std::int32_t kind;
    IDirectDrawSurface7* surface;  // the card's picture, made by CreateWord
};

constexpr std::int32_t kBoardCardWord = -1;
constexpr std::int32_t kBoardCardMeaning = 1;
constexpr std::int32_t kBoardCardFadeStart = 16;

// The board: 96 card pointers, six columns of 16 rows, column-major (column c, row r at 16c + r).
// Rows 0 to 14 are the playing area; row 15 is never drawn or sent. A column is read from row 0 down
// to its first empty row. The hand: 3 card pointers read from slot 0 up to the first empty one.
constexpr int kBoardColumns = 6;
constexpr int kBoardRowsStored = 16;
constexpr int kBoardRows = 15;
constexpr int kBoardSlots = kBoardColumns * kBoardRowsStored;
constexpr int kHandSlots = 3;

constexpr int boardIndex(int column, int row) { return column * kBoardRowsStored + row; }
