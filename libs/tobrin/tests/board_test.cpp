// Frames drawn into the back buffer, checked pixel by pixel against the colours the pictures, shadows,
// highlight and fades must give (32 bits per pixel, 0x00RRGGBB). Pictures are plain colours with a
// magenta top-left pixel, so blends can be computed by hand: each channel is
// (source x (256 - alpha) + destination x alpha) >> 8.
#include "game.h"
#include "pictures.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace tobtest;
using namespace tobrin;

namespace {

constexpr std::uint32_t kMeaningPx = 0x000000C0, kWordPx = 0x0000C000, kMarkerPx = 0x00C0C000, kShadowPx = 0;
constexpr std::uint32_t kReadyPx = 0x00804000, kBackPx = 0x00606060, kWonPx = 0x00FF8000, kLostPx = 0x000080FF;
constexpr std::uint32_t kMagentaPx = 0x00FF00FF, kWhitePx = 0x00FFFFFF;

std::uint32_t blendPx(std::uint32_t s, std::uint32_t d, unsigned alpha) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t c = (((s >> shift) & 0xFF) * (256 - alpha) + ((d >> shift) & 0xFF) * alpha) >> 8;
        out |= c << shift;
    }
    return out;
}

std::uint32_t px(IDirectDrawSurface7* s, int x, int y) {
    DDSURFACEDESC2 d;
    if (s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) return 0xDEADBEEF;
    std::uint32_t v;
    std::memcpy(
        &v, static_cast<const std::uint8_t*>(d.lpSurface) + std::size_t(d.lPitch) * std::size_t(y) + 4 * std::size_t(x),
        4);
    s->Unlock(nullptr);
    return v;
}

std::uint32_t frame(int x, int y) { return px(board::state().info.backBuffer, x, y); }

struct Pictures {
    HDC cards = pictureDC(4 * 136, 44, [](int x, int y) -> std::uint32_t {
        constexpr std::uint32_t colours[4] = {kMeaningPx, kWordPx, kMarkerPx, kShadowPx};
        return x % 136 == 0 && y == 0 ? kMagentaPx : colours[x / 136];
    });
    HDC ready = pictureDC(104, 32, [](int, int) { return kReadyPx; });
    HDC background = pictureDC(816, 718, [](int, int) { return kBackPx; });
    HDC results = pictureDC(4 * 187, 57, [](int x, int) -> std::uint32_t {
        constexpr std::uint32_t colours[4] = {kWonPx, kLostPx, 0, 0};
        return colours[x / 187];
    });
    ~Pictures() {
        for (HDC dc : {cards, ready, background, results}) deleteDC(dc);
    }
};

class BoardTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        LoadResource1(pictures_.cards, pictures_.ready, pictures_.background);
        LoadResource2(pictures_.results);
    }
    void TearDown() override {
        for (BoardCard& c : cards_)
            if (c.surface) DeleteSurf(&c.surface);
        GameTest::TearDown();
    }
    BoardCard* card(int kind) {
        BoardCard& c = cards_[used_++];
        c.kind = kind;
        EXPECT_EQ(CreateWord(kind == kBoardCardMeaning || kind > 1 ? 1 : -1, "", nullptr, nullptr, 0, &c.surface), 0);
        return &c;
    }
    Pictures pictures_;
    BoardCard cards_[96] = {};
    int used_ = 0;
    BoardCard* board_[kBoardSlots] = {};
    BoardCard* hand_[kHandSlots] = {};
};

const std::uint32_t kHighlightPx = blendPx(kWhitePx, kBackPx, 180);

struct Point {
    const char* what;
    int x, y;
    std::uint32_t expected;
};

template <std::size_t N>
void expectPoints(const Point (&points)[N]) {
    for (const Point& p : points)
        EXPECT_EQ(frame(p.x, p.y), p.expected) << p.what << std::hex << " got " << frame(p.x, p.y);
}

TEST_F(BoardTest, EmptyBoardShowsBackgroundBandHighlightAndBaseMarker) {
    DrawTo(board_, hand_, 0, 2);  // column 2: x 272 to 407
    const Point points[] = {
        {"background", 700, 100, kBackPx},
        {"highlight over the current column", 300, 100, kHighlightPx},
        {"highlight's last column", 407, 600, kHighlightPx},
        {"highlight below the band", 300, 666, kHighlightPx},
        {"red band, no highlight", 600, 662, blendPx(0x00FF0000, kBackPx, 90)},
        {"base marker", 300, 690, kMarkerPx},
        {"base marker's transparent corner shows the highlight", 272, 667, kHighlightPx},
        {"base marker's shadow beside it", 408, 700, blendPx(kShadowPx, kBackPx, 120)},
        {"no card anywhere", 68, 22, kBackPx},
        {"no hand", 300, 600, kHighlightPx},
        {"no ready picture", 700, 680, kBackPx},
    };
    expectPoints(points);

    SetReady(1);
    DrawTo(board_, hand_, 0, 2);
    EXPECT_EQ(frame(682, 680), kReadyPx) << "ready picture at (672, 670)";
    SetReady(0);
}

TEST_F(BoardTest, CardsShadowsFadesAndHandAtKnownPoints) {
    board_[boardIndex(0, 0)] = card(kBoardCardWord);
    board_[boardIndex(0, 1)] = card(kBoardCardMeaning);
    board_[boardIndex(0, 3)] = card(kBoardCardWord);  // after the empty row 2: never shown
    board_[boardIndex(3, 0)] = card(128);             // fading, halfway
    for (int r = 0; r < kBoardRowsStored; ++r)
        board_[boardIndex(2, r)] = card(kBoardCardWord);  // full, and row 15 is never drawn
    hand_[0] = card(kBoardCardWord);
    hand_[2] = card(kBoardCardMeaning);  // after the empty slot 1: never shown
    DrawTo(board_, hand_, 0, 4);         // column 4: x 544 to 679
    const std::uint32_t shadow = blendPx(kShadowPx, kBackPx, 136);
    const Point points[] = {
        {"word card, row 0", 68, 22, kWordPx},
        {"meaning card, row 1", 68, 66, kMeaningPx},
        {"card's transparent corner", 0, 0, kBackPx},
        {"shadow below the column's last card", 68, 88, shadow},
        {"shadow one pixel right of the card", 136, 22, shadow},
        {"column stops at its first empty row", 68, 3 * 44 + 22, kBackPx},
        {"fading card at alpha 128, no shadow", 408 + 68, 22, blendPx(kMeaningPx, kBackPx, 128)},
        {"no shadow under the fading card", 476, 44, kBackPx},
        {"full column, row 14", 272 + 68, 14 * 44 + 22, kWordPx},
        {"row 15 never drawn", 272 + 68, 15 * 44 + 30, kBackPx},
        {"hand slot 0 at y 621", 544 + 68, 621 + 22, kWordPx},
        {"hand slot 1 empty: slot 2 not shown", 544 + 68, 533 + 22, kHighlightPx},
        {"hand shadow over the highlight and the band", 612, 665,
         blendPx(kShadowPx, blendPx(kWhitePx, blendPx(0x00FF0000, kBackPx, 90), 180), 120)},
        {"hand shadow past the highlight", 680, 650, blendPx(kShadowPx, kBackPx, 120)},
    };
    expectPoints(points);
}

TEST_F(BoardTest, OffsetMovesStillCardsShadowsAndFadesButNotTheHand) {
    board_[boardIndex(0, 0)] = card(kBoardCardWord);
    board_[boardIndex(0, 1)] = card(kBoardCardMeaning);
    board_[boardIndex(1, 0)] = card(64);
    hand_[0] = card(kBoardCardMeaning);
    DrawTo(board_, hand_, -20, 3);
    EXPECT_EQ(frame(68, 10), kWordPx);
    EXPECT_EQ(frame(68, 30), kMeaningPx) << "row 1 now at y 24";
    EXPECT_EQ(frame(68, 68), blendPx(kShadowPx, kBackPx, 136)) << "row 1's shadow moved up too";
    EXPECT_EQ(frame(136 + 68, 10), blendPx(kMeaningPx, kBackPx, 64));
    EXPECT_EQ(frame(136 + 68, 30), kBackPx);
    EXPECT_EQ(frame(408 + 68, 621 + 22), kMeaningPx) << "the hand stays at y 621";
}

TEST_F(BoardTest, FlipPutsTheFrameOnThePanelsPartOfTheScreen) {
    WidgetOfWindow(game_->notify())->show();
    board_[boardIndex(0, 0)] = card(kBoardCardWord);
    DrawTo(board_, hand_, 0, 1);
    const std::uint32_t corner = frame(815, 717);
    ASSERT_EQ(Flip(), 0);
    RECT panel;
    ASSERT_TRUE(GetWindowRect(game_->draw(), &panel));
    IDirectDrawSurface7* primary = board::state().info.primary;
    EXPECT_EQ(px(primary, panel.left + 68, panel.top + 22), kWordPx);
    EXPECT_EQ(px(primary, panel.left + 200, panel.top + 100), kHighlightPx);
    EXPECT_EQ(px(primary, panel.left + 700, panel.top + 100), kBackPx);
    EXPECT_EQ(px(primary, panel.left + 815, panel.top + 717), corner);
}

TEST_F(BoardTest, APanelOfAnotherSizeGetsTheFrameStretched) {
    WidgetOfWindow(game_->notify())->show();
    QWidget* panelWidget = WidgetOfWindow(game_->draw());
    panelWidget->resize(408, 359);
    board_[boardIndex(0, 0)] = card(kBoardCardWord);
    DrawTo(board_, hand_, 0, 1);
    const std::uint32_t first = frame(0, 0), last = frame(814, 716);
    ASSERT_EQ(Flip(), 0);
    RECT panel;
    ASSERT_TRUE(GetWindowRect(game_->draw(), &panel));
    IDirectDrawSurface7* primary = board::state().info.primary;
    EXPECT_EQ(px(primary, panel.left, panel.top), first);
    EXPECT_EQ(px(primary, panel.left + 407, panel.top + 358), last);
    EXPECT_EQ(px(primary, panel.left + 34, panel.top + 11), kWordPx);  // the card at half its size
    DrawWin(0);                                                        // over the frame just shown
    EXPECT_EQ(frame(136 + 68, 22), kHighlightPx);
}

std::vector<std::uint32_t> wholeFrame() {
    std::vector<std::uint32_t> v;
    for (int y = 0; y < 718; ++y)
        for (int x = 0; x < 816; ++x) v.push_back(frame(x, y));
    return v;
}

TEST_F(BoardTest, ShadowsCopiedAtOffsetZeroMatchShadowsBlendedAtAnyOffset) {
    // The same cards one row lower, drawn 44 pixels higher, land on the same pixels; only the shadow
    // of the extra top card reaches row 0. A sparse and a nearly full board.
    for (int rows : {2, 13}) {
        BoardCard* upper[kBoardSlots] = {};
        BoardCard* lower[kBoardSlots] = {};
        used_ = 0;
        for (BoardCard& c : cards_)
            if (c.surface) DeleteSurf(&c.surface);
        for (int c = 0; c < kBoardColumns; ++c) {
            const int n = std::min(rows + c, 13);
            for (int r = 0; r < n; ++r) {
                const int kind = (r + c) % 5 == 3 ? 96 : (r % 2 ? kBoardCardMeaning : kBoardCardWord);
                upper[boardIndex(c, r)] = lower[boardIndex(c, r + 1)] = card(kind);
            }
            lower[boardIndex(c, 0)] = upper[boardIndex(c, 0)];
        }
        hand_[0] = upper[0];
        DrawTo(upper, hand_, 0, 2);
        const auto copied = wholeFrame();
        DrawTo(lower, hand_, -44, 2);
        const auto blended = wholeFrame();
        int differing = 0;
        for (std::size_t i = 816; i < copied.size(); ++i) differing += copied[i] != blended[i];
        EXPECT_EQ(differing, 0) << rows;
    }
}

TEST_F(BoardTest, ColumnMinusOneDrawsNoHighlightMarkerOrHand) {
    board_[boardIndex(0, 0)] = card(kBoardCardWord);
    hand_[0] = card(kBoardCardWord);
    DrawTo(board_, hand_, 0, -1);
    EXPECT_EQ(frame(68, 22), kWordPx);
    for (int x : {0, 1, 68, 135, 300, 700})
        for (int y : {100, 600, 640, 690}) EXPECT_EQ(frame(x, y), kBackPx) << x << "," << y;
}

TEST_F(BoardTest, WordStripOfTenBytesIsA130PixelWhiteBox) {
    ASSERT_EQ(DrawWord("          ", nullptr, 0), 0);  // ten spaces: the box without glyphs
    IDirectDrawSurface7* strip = board::state().wordStrip;
    for (int y : {0, 20, 41}) {
        EXPECT_EQ(px(strip, 0, y), kWhitePx);
        EXPECT_EQ(px(strip, 129, y), kWhitePx);
        EXPECT_EQ(px(strip, 130, y), kMagentaPx);
        EXPECT_EQ(px(strip, 699, y), kMagentaPx);
    }
    DrawTo(board_, hand_, 0, 5);
    EXPECT_EQ(frame(129, 668), kWhitePx);
    EXPECT_EQ(frame(130, 668), kBackPx) << "the rest of the strip is transparent";

    // A text longer than the strip is boxed up to the strip's edge.
    ASSERT_EQ(DrawWord(std::string(100, ' ').c_str(), nullptr, 0), 0);
    EXPECT_EQ(px(strip, 699, 20), kWhitePx);
}

TEST_F(BoardTest, ResultPicturesLandAtTheirCorners) {
    struct Case {
        int lost;
        int x, y;
        std::uint32_t colour;
    };
    for (const Case c : {Case{0, 245, 179, kWonPx}, Case{1, 255, 180, kLostPx}}) {
        DrawTo(board_, hand_, 0, -1);
        DrawWin(c.lost);
        EXPECT_EQ(frame(c.x, c.y), c.colour) << c.lost;
        EXPECT_EQ(frame(c.x - 1, c.y), kBackPx) << c.lost;
        EXPECT_EQ(frame(c.x, c.y - 1), kBackPx) << c.lost;
        // Bottom right: three of the five shadows, one pixel apart, overlap here.
        const std::uint32_t three = blendPx(0, blendPx(0, blendPx(0, kBackPx, 200), 200), 200);
        EXPECT_EQ(frame(c.x + 189, c.y + 59), three) << c.lost;
        EXPECT_EQ(frame(c.x + 191, c.y + 61), blendPx(0, kBackPx, 200)) << c.lost;
    }
}

TEST_F(BoardTest, CreateWordTakesThePictureAndFontOfItsKind) {
    HFONT small = CreateFontA(-8, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, NONANTIALIASED_QUALITY, 0, "");
    HFONT big = CreateFontA(-30, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, NONANTIALIASED_QUALITY, 0, "");
    auto inked = [](IDirectDrawSurface7* s) {
        int n = 0;
        for (int y = 0; y < 44; ++y)
            for (int x = 0; x < 136; ++x) n += px(s, x, y) == 0x00FF0000;
        return n;
    };
    struct Case {
        int kind;
        std::uint32_t picture;
        bool meaningFont;
    };
    for (const Case c :
         {Case{-1, kWordPx, false}, Case{1, kMeaningPx, true}, Case{0, kWordPx, false}, Case{16, kWordPx, false}}) {
        IDirectDrawSurface7* a = nullptr;
        IDirectDrawSurface7* b = nullptr;
        ASSERT_EQ(CreateWord(c.kind, "WW", small, big, RGB(255, 0, 0), &a), 0);
        ASSERT_EQ(CreateWord(c.kind, "WW", big, small, RGB(255, 0, 0), &b), 0);
        EXPECT_EQ(px(a, 1, 1), c.picture) << c.kind;
        DDCOLORKEY key;
        EXPECT_EQ(a->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK) << "keyed like its picture";
        EXPECT_EQ(px(a, 0, 0), kMagentaPx);
        // The meaning font is the first one passed.
        if (c.meaningFont)
            EXPECT_LT(inked(a), inked(b)) << c.kind;
        else
            EXPECT_GT(inked(a), inked(b)) << c.kind;
        DeleteSurf(&a);
        DeleteSurf(&b);
    }
    DeleteObject(small);
    DeleteObject(big);
}

TEST_F(BoardTest, LoadResourceLeavesTheCallersDeviceContextsUsable) {
    Pictures again;
    EXPECT_EQ(LoadResource1(again.cards, again.ready, again.background), 0);
    EXPECT_EQ(LoadResource2(again.results), 0);
    EXPECT_EQ(GetPixel(again.cards, 140, 5), RGB(0, 0xC0, 0));
    EXPECT_EQ(GetPixel(again.ready, 3, 3), RGB(0x80, 0x40, 0));
    EXPECT_NE(SetPixel(again.background, 1, 1, RGB(1, 2, 3)), CLR_INVALID);
    HDC copy = pictureDC(10, 10, [](int, int) { return 0u; });
    EXPECT_TRUE(BitBlt(copy, 0, 0, 10, 10, again.results, 190, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(copy, 0, 0), RGB(0, 0x80, 0xFF));
    deleteDC(copy);
    // The pictures cut at 136 and 187 pixels apart.
    EXPECT_EQ(px(board::state().cards[board::kWordCard], 1, 1), kWordPx);
    EXPECT_EQ(px(board::state().cards[board::kCardShadow], 1, 1), kShadowPx);
    EXPECT_EQ(px(board::state().results[board::kLost], 1, 1), kLostPx);
}

// ---- frames against the drawing order ----

// Pictures with detail everywhere: rounded magenta corners, shades that differ from pixel to pixel, a
// shadow that is not plain black, so that a pixel drawn from the wrong place, in the wrong order or not
// at all shows.
struct DetailedPictures {
    static std::uint32_t shade(int x, int y, std::uint32_t base) {
        return (base + std::uint32_t(x * 7 + y * 13) * 0x010203u) & 0x00FFFFFFu;
    }
    static bool corner(int x, int y, int w, int h) { return (x < 3 || x >= w - 3) && (y < 2 || y >= h - 2); }
    HDC cards = pictureDC(4 * 136, 44, [](int x, int y) -> std::uint32_t {
        constexpr std::uint32_t bases[4] = {0x002040A0, 0x00A04020, 0x0040A040, 0x00101830};
        return corner(x % 136, y, 136, 44) ? kMagentaPx : shade(x % 136, y, bases[x / 136]) & 0x00FEFEFE;
    });
    HDC ready =
        pictureDC(104, 32, [](int x, int y) { return corner(x, y, 104, 32) ? kMagentaPx : shade(x, y, 0x00804000); });
    HDC background = pictureDC(816, 718, [](int x, int y) { return shade(x, y, 0x00306090); });
    HDC results = pictureDC(4 * 187, 57, [](int x, int y) {
        return corner(x % 187, y, 187, 57) ? kMagentaPx : shade(x % 187, y, 0x00FF8000u >> (x / 187));
    });
    ~DetailedPictures() {
        for (HDC dc : {cards, ready, background, results}) deleteDC(dc);
    }
};

// The frame drawn step by step in the drawing order, the still cards first collected on a keyed card
// layer that is then moved by the offset as a whole.
class DrawingOrder {
public:
    DrawingOrder() {
        const board::State& s = board::state();
        kv_2D_CreateSurface(s.draw, s.width, s.height, &frame_);
        kv_2D_CreateSurface(s.draw, s.width, s.height, &layer_);
        const COLORREF magenta = board::kMagenta;
        kv_2D_SetColorKey(layer_, &magenta);
    }
    ~DrawingOrder() {
        kv_2D_DeleteSurface(&frame_);
        kv_2D_DeleteSurface(&layer_);
    }
    IDirectDrawSurface7* draw(BoardCard** board, BoardCard** hand, int dy, int column) {
        const board::State& s = board::state();
        auto each = [&](auto f) {
            for (int c = 0; c < kBoardColumns; ++c)
                for (int r = 0; r < kBoardRows && board[boardIndex(c, r)]; ++r) f(*board[boardIndex(c, r)], c, r);
        };
        kv_2D_Fill(layer_, nullptr, board::kMagenta);
        each([&](const BoardCard& card, int c, int r) {
            if (card.kind < 2) kv_2D_IntersectBlt(layer_, 136 * c, 44 * r, nullptr, card.surface, nullptr, TRUE);
        });
        kv_2D_IntersectBlt(frame_, 0, 0, nullptr, s.background, nullptr, FALSE);
        each([&](const BoardCard& card, int c, int r) {
            if (card.kind < 2)
                kv_2D_AlphaDraw(frame_, s.cards[board::kCardShadow], 136 * c + 1, dy + 44 * r + 1, 136, TRUE);
        });
        kv_2D_IntersectBlt(frame_, 0, 668, nullptr, s.wordStrip, nullptr, TRUE);
        const bool atColumn = column >= 0 && column < kBoardColumns;
        const int x = 136 * column;
        if (atColumn) kv_2D_AlphaDraw(frame_, s.highlight, x, 0, 180, FALSE);
        kv_2D_IntersectBlt(frame_, 0, dy, nullptr, layer_, nullptr, TRUE);
        if (atColumn) {
            kv_2D_AlphaDraw(frame_, s.cards[board::kCardShadow], x + 1, 668, 120, FALSE);
            kv_2D_IntersectBlt(frame_, x, 667, nullptr, s.cards[board::kBaseMarker], nullptr, TRUE);
        }
        each([&](const BoardCard& card, int c, int r) {
            if (card.kind > 1) kv_2D_AlphaDraw(frame_, card.surface, 136 * c, dy + 44 * r, unsigned(card.kind), FALSE);
        });
        for (int k = 0, y = 621; atColumn && k < kHandSlots && hand[k]; ++k, y -= 44) {
            kv_2D_AlphaDraw(frame_, s.cards[board::kCardShadow], x + 1, y + 1, 120, FALSE);
            kv_2D_IntersectBlt(frame_, x, y, nullptr, hand[k]->surface, nullptr, TRUE);
        }
        if (link::ready()) kv_2D_IntersectBlt(frame_, 672, 670, nullptr, s.ready, nullptr, TRUE);
        return frame_;
    }
    // The lost picture with its stepped shadow over the frame drawn last.
    IDirectDrawSurface7* drawLost() {
        const board::State& s = board::state();
        for (int i = 5; i >= 1; --i)
            kv_2D_AlphaDraw(frame_, s.results[board::kLostShadow], 255 + i, 180 + i, 200, FALSE);
        kv_2D_IntersectBlt(frame_, 255, 180, nullptr, s.results[board::kLost], nullptr, TRUE);
        return frame_;
    }

private:
    IDirectDrawSurface7* frame_ = nullptr;
    IDirectDrawSurface7* layer_ = nullptr;
};

// The first pixel where two pictures of the same size differ in colour, as "x,y: a b"; empty when none.
std::string firstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (QColor(a.pixel(x, y)) != QColor(b.pixel(x, y))) {
                char text[64];
                std::snprintf(text, sizeof text, "%d,%d: %06x %06x", x, y, a.pixel(x, y) & 0xFFFFFFu,
                              b.pixel(x, y) & 0xFFFFFFu);
                return text;
            }
    return {};
}

QImage imageOf(IDirectDrawSurface7* s) {
    DDSURFACEDESC2 d;
    if (s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) return {};
    const QImage copy =
        QImage(static_cast<const uchar*>(d.lpSurface), int(d.dwWidth), int(d.dwHeight), d.lPitch, QImage::Format_RGB32)
            .copy();
    s->Unlock(nullptr);
    return copy;
}

// The first pixel where `a` at (ax, ay) and `b` differ over w x h, as "x,y: a b"; empty when none. Both
// surfaces have the same depth.
std::string firstDifference(IDirectDrawSurface7* a, int ax, int ay, IDirectDrawSurface7* b, int w, int h) {
    DDSURFACEDESC2 da, db;
    if (a->Lock(nullptr, &da, DDLOCK_WAIT, nullptr) != DD_OK) return "cannot lock";
    if (b->Lock(nullptr, &db, DDLOCK_WAIT, nullptr) != DD_OK) {
        a->Unlock(nullptr);
        return "cannot lock";
    }
    const std::size_t bytes = da.ddpfPixelFormat.dwRGBBitCount / 8;
    std::string out;
    for (int y = 0; y < h && out.empty(); ++y) {
        const auto* ra = static_cast<const std::uint8_t*>(da.lpSurface) + std::size_t(da.lPitch) * std::size_t(ay + y) +
                         bytes * std::size_t(ax);
        const auto* rb = static_cast<const std::uint8_t*>(db.lpSurface) + std::size_t(db.lPitch) * std::size_t(y);
        for (int x = 0; x < w && out.empty(); ++x) {
            std::uint32_t pa = 0, pb = 0;
            std::memcpy(&pa, ra + bytes * std::size_t(x), bytes);
            std::memcpy(&pb, rb + bytes * std::size_t(x), bytes);
            if (pa != pb) {
                char text[64];
                std::snprintf(text, sizeof text, "%d,%d: %06x %06x", x, y, pa, pb);
                out = text;
            }
        }
    }
    b->Unlock(nullptr);
    a->Unlock(nullptr);
    return out;
}

class FrameTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        WidgetOfWindow(game_->notify())->show();
        LoadResource1(pictures_.cards, pictures_.ready, pictures_.background);
        LoadResource2(pictures_.results);
        reference_ = std::make_unique<DrawingOrder>();
        kv_2D_CreateSurface(board::state().draw, 816, 718, &lastFrame_);
        font_ = CreateFontA(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, NONANTIALIASED_QUALITY, 0, "");
        DrawWord("deal", font_, RGB(0, 0, 0));
    }
    void TearDown() override {
        for (BoardCard& c : cards_)
            if (c.surface) DeleteSurf(&c.surface);
        DeleteObject(font_);
        kv_2D_DeleteSurface(&lastFrame_);
        reference_.reset();
        GameTest::TearDown();
    }
    BoardCard* newCard() {
        BoardCard& c = cards_[used_++ % std::size(cards_)];
        if (c.surface) DeleteSurf(&c.surface);
        c.kind = used_ % 3 ? kBoardCardWord : kBoardCardMeaning;
        const std::string text = "w" + std::to_string(used_);
        EXPECT_EQ(CreateWord(c.kind, text.c_str(), font_, font_, RGB(0, 0, 0), &c.surface), 0);
        return &c;
    }
    // Every row down by one and a new top row, as a deal does; then the slide in from 44 pixels up.
    void deal(const char* when) {
        for (int c = 0; c < kBoardColumns; ++c) {
            for (int r = kBoardRows - 1; r > 0; --r) board_[boardIndex(c, r)] = board_[boardIndex(c, r - 1)];
            board_[boardIndex(c, 0)] = newCard();
        }
        // Some frames of the slide are drawn over before they are shown.
        for (int dy = -44; dy <= 0; dy += 4) check(when, dy, dy % 8 == 0);
    }
    // DrawTo against the drawing order, and Flip against the frame.
    void check(const std::string& when, int dy = 0, bool flip = true) {
        DrawTo(board_, hand_, dy, column_);
        const std::string step = when + " offset " + std::to_string(dy) + " column " + std::to_string(column_);
        EXPECT_EQ(firstDifference(board::state().info.backBuffer, 0, 0, reference_->draw(board_, hand_, dy, column_),
                                  816, 718),
                  "")
            << step;
        keepFrame();
        if (flip) flipAndCompare(step);
    }
    // The frame the next Flip must show.
    void keepFrame() { kv_2D_IntersectBlt(lastFrame_, 0, 0, nullptr, board::state().info.backBuffer, nullptr, FALSE); }
    // What the primary holds there, and what the panel paints.
    void flipAndCompare(const std::string& step) {
        ASSERT_EQ(Flip(), 0) << step;
        QWidget* panelWidget = WidgetOfWindow(game_->draw());
        const QImage painted =
            panelWidget->window()
                ->grab()
                .toImage()
                .convertToFormat(QImage::Format_RGB32)
                .copy(QRect(panelWidget->mapTo(panelWidget->window(), QPoint(0, 0)), QSize(816, 718)));
        RECT panel;
        ASSERT_TRUE(GetWindowRect(game_->draw(), &panel));
        EXPECT_EQ(firstDifference(board::state().info.primary, panel.left, panel.top, lastFrame_, 816, 718), "")
            << "shown after " << step;
        EXPECT_EQ(firstDifference(painted, imageOf(lastFrame_)), "") << "painted after " << step;
    }

    DetailedPictures pictures_;
    HFONT font_ = nullptr;
    BoardCard cards_[120] = {};
    int used_ = 0;
    int column_ = 2;
    BoardCard* board_[kBoardSlots] = {};
    BoardCard* hand_[kHandSlots] = {};
    std::unique_ptr<DrawingOrder> reference_;
    IDirectDrawSurface7* lastFrame_ = nullptr;
};

TEST_F(FrameTest, EveryFrameIsTheOneTheDrawingOrderGives) {
    check("empty board");
    for (int d = 0; d < 5; ++d) deal("deal");
    // Offsets no slide uses: cards and shadows over the word strip and the band, or nearly all gone.
    for (int dy : {24, 52, -690, 700}) check("far offset", dy, false);
    check("the same frame again", 0, false);
    check("and again");
    // A matched pair fades out; then its cells empty.
    BoardCard* a = board_[boardIndex(1, 4)];
    BoardCard* b = board_[boardIndex(4, 4)];
    GrayBox(a->surface, b->surface);
    for (int alpha = 16; alpha <= 256; alpha += 16) {
        a->kind = b->kind = alpha;
        check("fade " + std::to_string(alpha));
    }
    for (int r = 4; r < kBoardRows; ++r) board_[boardIndex(1, r)] = board_[boardIndex(4, r)] = nullptr;
    check("pair gone");
    // The pointer moves; the idle view; cards taken into the hand.
    for (int c : {0, 5, 3, -1, 1}) column_ = c, check("pointer");
    for (int k = 0; k < kHandSlots; ++k) {
        hand_[k] = board_[boardIndex(column_, 4 - k)];
        board_[boardIndex(column_, 4 - k)] = nullptr;
        check("take " + std::to_string(k));
    }
    GrayBox(board_[boardIndex(0, 0)]->surface, board_[boardIndex(5, 2)]->surface);
    check("still cards greyed");
    SetReady(1);
    check("ready");
    DrawWord("a longer pair of words", font_, RGB(200, 0, 0));
    check("new word pair");
    // A card replaced by a new picture, perhaps at the same address.
    BoardCard* c = board_[boardIndex(2, 1)];
    DeleteSurf(&c->surface);
    CreateWord(kBoardCardMeaning, "new", font_, font_, RGB(0, 0, 200), &c->surface);
    c->kind = kBoardCardMeaning;
    check("card replaced");
    hand_[2] = nullptr;
    check("hand card played");
    SetReady(0);
    check("not ready");
    // Drawn over the frame shown last, which the back buffer may not hold after a Flip.
    DrawWin(1);
    reference_->draw(board_, hand_, 0, column_);
    EXPECT_EQ(firstDifference(board::state().info.backBuffer, 0, 0, reference_->drawLost(), 816, 718), "")
        << "result drawn over the last frame";
    keepFrame();
    flipAndCompare("result drawn");
    check("after the result");
    deal("deal after the result");
    // The same frame flipped again, and after the window moved.
    flipAndCompare("again");
    QWidget* form = WidgetOfWindow(game_->notify());
    form->move(form->pos() + QPoint(7, 5));
    flipAndCompare("window moved");
    check("after the move");
    flipAndCompare("after the move");
}

// Slides in both directions and by odd steps, each frame drawn over the one its buffer holds, with
// fading cards moving along and the hand (over the cards of its column) and the ready picture staying
// put.
TEST_F(FrameTest, SlidesUnderFadingCardsAndTheHandMatchTheDrawingOrder) {
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < (c == column_ ? 14 : 3 + c % 3); ++r) board_[boardIndex(c, r)] = newCard();
    board_[boardIndex(1, 1)]->kind = 96;  // a fading card does not end its column
    board_[boardIndex(4, 0)]->kind = 200;
    hand_[0] = newCard();
    hand_[1] = newCard();
    SetReady(1);
    check("before the slide", -44);
    for (int dy = -42; dy <= 0; dy += 2) check("down", dy);
    for (int dy = -6; dy >= -44; dy -= 6) check("up", dy, dy % 12 == 0);
    for (int dy : {-3, 5, 4, -40, -37, 0}) check("jump", dy, dy % 2 == 0);
    SetReady(0);
}

// On a 16-bit desktop every frame is composed from RGB565 layers: deals, slides, a fade, a result.
TEST_F(FrameTest, FramesOfA16BitDesktopMatchTheDrawingOrder) {
    struct Desktop16 {
        Desktop16() { qv::win::setDesktopFormat(16); }
        ~Desktop16() { qv::win::setDesktopFormat(32); }
    } desktop;
    ReleaseDirectDrawObject();
    ASSERT_EQ(CreateDirectDrawObject(game_->draw(), game_->notify(), 816, 718), 0);
    DDPIXELFORMAT format;
    board::state().info.backBuffer->GetPixelFormat(&format);
    ASSERT_EQ(format.dwRGBBitCount, 16u);
    LoadResource1(pictures_.cards, pictures_.ready, pictures_.background);
    LoadResource2(pictures_.results);
    DrawWord("deal", font_, RGB(0, 0, 0));
    DrawingOrder order;
    auto same = [&](const std::string& when, int dy) {
        DrawTo(board_, hand_, dy, column_);
        EXPECT_EQ(
            firstDifference(board::state().info.backBuffer, 0, 0, order.draw(board_, hand_, dy, column_), 816, 718), "")
            << when << " offset " << dy;
    };
    same("empty board", 0);
    for (int d = 0; d < 4; ++d) {
        for (int c = 0; c < kBoardColumns; ++c) {
            for (int r = kBoardRows - 1; r > 0; --r) board_[boardIndex(c, r)] = board_[boardIndex(c, r - 1)];
            board_[boardIndex(c, 0)] = newCard();
        }
        hand_[0] = d > 1 ? newCard() : nullptr;
        for (int dy = -44; dy <= 0; dy += 4) {
            same("slide", dy);
            if (dy % 8 == 0) {
                ASSERT_EQ(Flip(), 0);
            }
        }
    }
    for (int alpha = 16; alpha <= 256; alpha += 48) {
        board_[boardIndex(1, 2)]->kind = alpha;
        same("fade", 0);
        ASSERT_EQ(Flip(), 0);
    }
    DrawWin(1);
    EXPECT_EQ(firstDifference(board::state().info.backBuffer, 0, 0, order.drawLost(), 816, 718), "") << "result";
    same("after the result", 0);
    ReleaseDirectDrawObject();
}

// A field shorter than the cards reach: the card layer ends at the field's bottom, but the shadow of the
// card it cuts goes on below it, and a slide brings the shadow's last rows up into view.
TEST_F(FrameTest, AShadowBelowTheFieldKeepsItsBottomRowWhileTheCardsSlide) {
    constexpr int kShortHeight = 300;  // row 6 of the cards, 264 to 307, is cut; its shadow reaches 308
    ReleaseDirectDrawObject();
    ASSERT_EQ(CreateDirectDrawObject(game_->draw(), game_->notify(), 816, kShortHeight), 0);
    WidgetOfWindow(game_->draw())->resize(816, kShortHeight);
    LoadResource1(pictures_.cards, pictures_.ready, pictures_.background);
    LoadResource2(pictures_.results);
    DrawingOrder order;
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r <= 6 - c % 2; ++r) board_[boardIndex(c, r)] = newCard();
    for (int dy = -44; dy <= 0; dy += 2) {
        DrawTo(board_, hand_, dy, column_);
        EXPECT_EQ(firstDifference(board::state().info.backBuffer, 0, 0, order.draw(board_, hand_, dy, column_), 816,
                                  kShortHeight),
                  "")
            << "offset " << dy;
        if (dy % 4 == 0) {
            ASSERT_EQ(Flip(), 0);
        }
    }
}

// Shadow pixels of one row that end where the next row's begin are still two rows' spans.
TEST_F(FrameTest, ShadowsOfTwoRowsThatTouchStayOnTheirRows) {
    // Column 0 holds one card, whose shadow's last row (44) shows over x 1 to 136. Column 1 holds a
    // fading card and below it a card open along its top row and at the start of the next: nothing of
    // it on row 44, its own shadow from x 137 on row 45.
    BoardCard& open = cards_[used_++];
    open.kind = kBoardCardWord;
    ASSERT_EQ(kv_2D_DuplicateSurface(board::state().cards[board::kWordCard], TRUE, TRUE, &open.surface), 0);
    RECT top{0, 0, 136, 1}, start{0, 1, 20, 2};
    kv_2D_Fill(open.surface, &top, board::kMagenta);
    kv_2D_Fill(open.surface, &start, board::kMagenta);
    board_[boardIndex(0, 0)] = newCard();
    board_[boardIndex(1, 0)] = newCard();
    board_[boardIndex(1, 0)]->kind = 128;
    board_[boardIndex(1, 1)] = &open;
    for (int dy : {0, -2, -4, 0}) check("shadow rows that touch", dy);
}

}  // namespace

namespace {

TEST_F(GameTest, PicturesThatFailedToLoadAreSkipped) {
    // No device contexts: every picture stays none; the background keeps whatever it had.
    EXPECT_EQ(LoadResource1(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(LoadResource2(nullptr), 0);
    for (IDirectDrawSurface7* p : board::state().cards) EXPECT_EQ(p, nullptr);
    EXPECT_EQ(board::state().ready, nullptr);

    IDirectDrawSurface7* made = reinterpret_cast<IDirectDrawSurface7*>(0x1);
    EXPECT_NE(CreateWord(-1, "word", nullptr, nullptr, 0, &made), 0) << "no card picture to copy";
    EXPECT_EQ(made, nullptr);
    EXPECT_NE(CreateWord(1, "word", nullptr, nullptr, 0, nullptr), 0);

    BoardCard blank{1, kBoardCardWord, nullptr}, fading{2, 100, nullptr};
    BoardCard* board[kBoardSlots] = {};
    BoardCard* hand[kHandSlots] = {&blank};
    board[0] = &blank;
    board[1] = &fading;
    SetReady(1);
    DrawTo(board, hand, 0, 0);
    DrawWin(0);
    DrawWin(1);
    SetReady(0);
    EXPECT_EQ(DrawWord("text", nullptr, 0), 0);
    EXPECT_EQ(GrayBox(nullptr, nullptr), KV2D_E_FAULT);
}

TEST(Board, CallsBeforeSetUpDoNothing) {
    BoardCard* board[kBoardSlots] = {};
    BoardCard* hand[kHandSlots] = {};
    DrawTo(board, hand, 0, 0);
    DrawTo(nullptr, nullptr, 0, 0);
    DrawWin(0);
    EXPECT_EQ(LoadResource1(nullptr, nullptr, nullptr), 0);
    EXPECT_NE(Flip(), 0);
    EXPECT_NE(DrawWord("x", nullptr, 0), 0);
    IDirectDrawSurface7* s = nullptr;
    EXPECT_NE(CreateWord(1, "x", nullptr, nullptr, 0, &s), 0);
    EXPECT_EQ(s, nullptr);
}

}  // namespace
