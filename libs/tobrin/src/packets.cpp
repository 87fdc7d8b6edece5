/*
 * Builds and reads game packets as byte vectors. Each encoder begins with start, which reserves
 * the expected size and writes the code, then appends little-endian integers with put32 and
 * NUL-terminated texts with putText. decode reads the code with get32 and checks the length each
 * kind needs before it yields a Notice, whose lParam is either a value or a pointer into the
 * received bytes.
 */
#include "packets.h"

#include "tobrin/tobrin.h"

#include <cstring>

namespace tobrin::packet {
namespace {

void put32(Bytes& out, std::uint32_t v) {
    // Lowest byte first: 0x01020304 is written as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(std::uint8_t(v >> shift));
}

std::uint32_t get32(const std::uint8_t* p) {
    // Reads four bytes; the caller makes sure they exist.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void putText(Bytes& out, const char* text) {
    // Null writes only the terminating 0, like an empty text; a text stops at its first NUL.
    const std::string_view s = text ? std::string_view(text) : std::string_view();
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

Bytes start(Code code, std::size_t size) {
    Bytes out;
    // Only a hint: texts make the packet grow past it.
    out.reserve(size);
    put32(out, code);
    return out;
}

LPARAM addressOf(const std::uint8_t* p) { return reinterpret_cast<LPARAM>(p); }

}  // namespace

BoardKinds boardKinds(BoardCard* const* board) {
    BoardKinds kinds{};
    // A null board or an empty slot leaves the kind 0.
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r)
            if (const BoardCard* card = board ? board[boardIndex(c, r)] : nullptr)
                kinds[std::size_t(cellIndex(c, r))] = card->kind;
    return kinds;
}

Bytes encodeReady(std::int32_t value) {
    Bytes out = start(kReady, kReadySize);
    put32(out, std::uint32_t(value));
    return out;
}

Bytes encodeLost() { return start(kLost, kLostSize); }

Bytes encodeBoard(const BoardKinds& kinds, std::int32_t score) {
    Bytes out = start(kBoard, kBoardSize);
    // Kinds in cellIndex order, then the score, kBoardSize bytes in all.
    for (std::int32_t k : kinds) put32(out, std::uint32_t(k));
    put32(out, std::uint32_t(score));
    return out;
}

Bytes encodeTalk(const char* text) {
    Bytes out = start(kTalk, kCodeSize + 1);
    putText(out, text);
    return out;
}

Bytes encodeGameData(const char* grades, std::int32_t intervalMs, std::int32_t repeat) {
    Bytes out = start(kGameData, kCodeSize + 1 + kGameDataTailSize);
    putText(out, grades);
    put32(out, std::uint32_t(intervalMs));
    put32(out, std::uint32_t(repeat));
    return out;
}

std::optional<Notice> decode(const std::uint8_t* data, std::size_t length) {
    if (!data || length < kCodeSize) return std::nullopt;
    const std::uint8_t* body = data + kCodeSize;
    const std::size_t bodyLength = length - kCodeSize;
    // Null when the body has no NUL, including an empty body; only the text kinds use it.
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(body, 0, bodyLength));
    switch (get32(data)) {
    case kReady:
        if (length < kReadySize) return std::nullopt;
        // Sign-extended, so a sent -1 arrives as -1.
        return Notice{GN_PEER_READY, LPARAM(std::int32_t(get32(body)))};
    // Needs no body; extra bytes are ignored.
    case kLost: return Notice{GN_PEER_LOST, 0};
    case kBoard:
        if (length < kBoardSize) return std::nullopt;
        return Notice{GN_PEER_BOARD, addressOf(body)};
    case kTalk:
        if (!nul) return std::nullopt;
        return Notice{GN_PEER_TALK, addressOf(body)};
    case kGameData:
        // At least the interval and repeat must follow the NUL: "AB" gives length 4 + 3 + 8 = 15,
        // and 15 - 7 leaves exactly 8.
        if (!nul || std::size_t(data + length - (nul + 1)) < kGameDataTailSize) return std::nullopt;
        return Notice{GN_GAME_DATA, addressOf(body)};
    default: return std::nullopt;
    }
}

}  // namespace tobrin::packet
