#pragma once
// The game packets, byte for byte: every packet is one kvSock message that starts with an int32 code;
// integers are 32-bit little-endian, texts GB2312 bytes with their NUL. Encoders build whole packets;
// the decoder checks a received packet is complete before it names what it carries.
#include "tobrin/BoardCard.h"
#include "win/types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tobrin::packet {

enum Code : std::uint32_t {
    kReady = 1,
    kLost = 2,
    kBoard = 3,
    kTalk = 4,
    kGameData = 5,
};

constexpr std::size_t kCodeSize = 4;
constexpr std::size_t kIntSize = 4;
constexpr std::size_t kReadySize = kCodeSize + kIntSize;
constexpr std::size_t kLostSize = kCodeSize;
constexpr int kBoardCells = kBoardColumns * kBoardRows;  // row 15 is not sent
constexpr std::size_t kBoardKindsSize = std::size_t(kBoardCells) * kIntSize;
constexpr std::size_t kBoardSize = kCodeSize + kBoardKindsSize + kIntSize;  // kinds, then the score
constexpr std::size_t kGameDataTailSize = 2 * kIntSize;                     // interval, repeat count

using Bytes = std::vector<std::uint8_t>;
using BoardKinds = std::array<std::int32_t, kBoardCells>;

// Cell 15c + r holds the kind of the card at column c, row r, or 0 for an empty cell.
constexpr int cellIndex(int column, int row) { return column * kBoardRows + row; }
BoardKinds boardKinds(BoardCard* const* board);

Bytes encodeReady(std::int32_t value);
Bytes encodeLost();
Bytes encodeBoard(const BoardKinds& kinds, std::int32_t score);
// Texts end at their first NUL; null is the empty text.
Bytes encodeTalk(const char* text);
Bytes encodeGameData(const char* grades, std::int32_t intervalMs, std::int32_t repeat);

// What a complete packet tells the game window: a notification code and its LParam (a value, or an
// address inside `data`).
struct Notice {
    int code;
    LPARAM lParam;
    friend bool operator==(const Notice&, const Notice&) = default;
};
// nullopt for an unknown code and for a packet too short or without its NUL.
std::optional<Notice> decode(const std::uint8_t* data, std::size_t length);

}  // namespace tobrin::packet
