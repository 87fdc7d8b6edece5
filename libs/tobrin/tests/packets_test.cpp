// The packet codecs on their own: the bytes each encoder writes, and which received packets the
// decoder passes on.
#include "game.h"

#include <cstring>

using namespace tobrin;
using namespace tobrin::packet;

namespace {

// Writes each word as four little-endian bytes; for example, le({1, 2}) gives 01 00 00 00 02 00 00
// 00.
Bytes le(std::initializer_list<std::uint32_t> words) {
    Bytes b;
    for (std::uint32_t w : words)
        for (int s = 0; s < 32; s += 8) b.push_back(std::uint8_t(w >> s));
    return b;
}

Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Includes the terminating NUL, as the TALK and GAME_DATA bodies carry it.
Bytes text(const char* s) { return Bytes(s, s + std::strlen(s) + 1); }

}  // namespace

TEST(Packets, EncodersWriteTheWireBytes) {
    EXPECT_EQ(encodeReady(2), le({1, 2}));
    // -1 goes out as its two's-complement bits, 0xFFFFFFFF.
    EXPECT_EQ(encodeReady(-1), le({1, 0xFFFFFFFFu}));
    EXPECT_EQ(encodeLost(), le({2}));
    EXPECT_EQ(encodeTalk(""), cat(le({4}), text("")));
    // A null talk text encodes the same as the empty one.
    EXPECT_EQ(encodeTalk(nullptr), encodeTalk(""));
    EXPECT_EQ(encodeTalk("\xc4\xe3\xba\xc3"), cat(le({4}), text("\xc4\xe3\xba\xc3")));  // GB2312 bytes as they are
    // The three-character grade list: code 4, text and NUL 4, interval and repeat 8.
    const Bytes gameData = encodeGameData("0,1", 15000, 3);
    EXPECT_EQ(gameData.size(), 16u);
    EXPECT_EQ(gameData, cat(cat(le({5}), text("0,1")), le({15000, 3})));

    BoardKinds kinds{};
    kinds[0] = -1;
    kinds[cellIndex(5, 14)] = 48;
    // 368 bytes hold 4 for the code, 4 per cell kind and 4 for the score; kinds[0] opens the body,
    // and cellIndex(5, 14) is the last cell, just before the score.
    const Bytes board = encodeBoard(kinds, 7);
    ASSERT_EQ(board.size(), kBoardSize);
    EXPECT_EQ(kBoardSize, 368u);
    EXPECT_EQ(Bytes(board.begin(), board.begin() + 8), le({3, 0xFFFFFFFFu}));
    EXPECT_EQ(Bytes(board.end() - 8, board.end()), le({48, 7}));
}

TEST(Packets, BoardKindsAreCellByCellWithoutRowFifteen) {
    // A word card becomes kind -1, a meaning card becomes 1, and any other kind value, here 64, is
    // passed through.
    BoardCard word{1, kBoardCardWord, nullptr}, meaning{2, kBoardCardMeaning, nullptr}, fading{3, 64, nullptr};
    BoardCard* board[kBoardSlots] = {};
    board[boardIndex(0, 0)] = &word;
    board[boardIndex(0, 2)] = &meaning;  // after a gap: still sent, cell by cell
    board[boardIndex(3, 14)] = &fading;
    board[boardIndex(4, 15)] = &word;  // row 15 is never sent
    const BoardKinds kinds = boardKinds(board);
    BoardKinds expected{};
    expected[cellIndex(0, 0)] = -1;
    expected[cellIndex(0, 2)] = 1;
    expected[cellIndex(3, 14)] = 64;
    EXPECT_EQ(kinds, expected);
    // A null board gives all-zero kinds.
    EXPECT_EQ(boardKinds(nullptr), BoardKinds{});
}

TEST(Packets, DecoderPassesOnlyCompletePackets) {
    const Bytes board = encodeBoard(BoardKinds{}, 9);
    Bytes shortGameData = encodeGameData("0,1", 1, 2);
    shortGameData.pop_back();
    struct Case {
        const char* name;
        Bytes bytes;
        int code;                // 0: dropped
        std::size_t bodyOffset;  // where LParam points for address notices
    };
    // A packet passes only when its code is known and every field it needs is present; extra bytes
    // after a complete READY are ignored.
    const Case cases[] = {
        {"empty", {}, 0, 0},
        {"three bytes", {1, 0, 0}, 0, 0},
        {"READY of 6 bytes", Bytes{1, 0, 0, 0, 2, 0}, 0, 0},
        {"READY carrying 2", le({1, 2}), GN_PEER_READY, 0},
        {"READY with a tail", cat(le({1, 2}), Bytes{9}), GN_PEER_READY, 0},
        {"LOST", le({2}), GN_PEER_LOST, 0},
        {"BOARD of 367 bytes", Bytes(board.begin(), board.end() - 1), 0, 0},
        {"BOARD of 368 bytes", board, GN_PEER_BOARD, 4},
        {"TALK without its NUL", cat(le({4}), Bytes{'h', 'i'}), 0, 0},
        {"TALK of 4 bytes", le({4}), 0, 0},
        {"TALK with the empty text", cat(le({4}), Bytes{0}), GN_PEER_TALK, 4},
        {"GAME_DATA complete", encodeGameData("0,1", 1, 2), GN_GAME_DATA, 4},
        {"GAME_DATA one byte short", shortGameData, 0, 0},
        {"GAME_DATA without its NUL", cat(le({5}), Bytes(12, 'x')), 0, 0},
        {"unknown code 0", le({0, 1}), 0, 0},
        {"unknown code 6", le({6, 1}), 0, 0},
    };
    for (const Case& c : cases) {
        const Bytes& bytes = c.bytes;
        const auto notice = decode(bytes.data(), bytes.size());
        if (c.code == 0) {
            EXPECT_FALSE(notice) << c.name;
            continue;
        }
        ASSERT_TRUE(notice) << c.name;
        EXPECT_EQ(notice->code, c.code) << c.name;
        if (c.code == GN_PEER_READY) {
            EXPECT_EQ(notice->lParam, 2) << c.name;
        } else if (c.code != GN_PEER_LOST) {
            // For notices that carry a body, lParam points into the caller's bytes at offset 4,
            // right after the code, so those bytes must stay alive while the notice is used.
            EXPECT_EQ(notice->lParam, reinterpret_cast<LPARAM>(bytes.data() + c.bodyOffset)) << c.name;
        }
    }
    // A null buffer is dropped whatever length is given.
    EXPECT_FALSE(decode(nullptr, 8));
}

TEST(Packets, DecodedNoticesReadBackWhatWasEncoded) {
    BoardKinds kinds{};
    // Kinds cycle through -1, 0 and 1, so a misplaced cell shows up in the comparison.
    for (int i = 0; i < kBoardCells; ++i) kinds[std::size_t(i)] = i % 3 - 1;
    const Bytes board = encodeBoard(kinds, 12);
    // noteOf reads the kinds and then the score from the decoded lParam, so the last int is the
    // score.
    const tobtest::Note b = tobtest::noteOf(GN_PEER_BOARD, decode(board.data(), board.size())->lParam);
    EXPECT_EQ(std::vector<std::int32_t>(b.ints.begin(), b.ints.end() - 1),
              std::vector<std::int32_t>(kinds.begin(), kinds.end()));
    EXPECT_EQ(b.ints.back(), 12);

    const Bytes data = encodeGameData("1,3,5", 20000, 6);
    const tobtest::Note g = tobtest::noteOf(GN_GAME_DATA, decode(data.data(), data.size())->lParam);
    EXPECT_EQ(g.text, "1,3,5");
    EXPECT_EQ(g.ints, (std::vector<std::int32_t>{20000, 6}));

    const Bytes ready = encodeReady(-7);
    // READY's value comes back in lParam itself, with its sign kept, not as a pointer.
    EXPECT_EQ(decode(ready.data(), ready.size())->lParam, -7);
}
