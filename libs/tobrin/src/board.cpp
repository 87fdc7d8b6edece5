#include "board.h"

#include "link.h"
#include "tobrin/tobrin.h"
#include "win/lasterror.h"
#include "win/window.h"

#include <algorithm>
#include <cstring>

namespace tobrin::board {
namespace {

// Where things go on the 816 x 718 play field.
constexpr int kRowHeight = kCardHeight;
constexpr int kColumnWidth = kCardWidth;
constexpr int kBandTop = 660, kBandBottom = 665, kBandRight = 816;  // the red band, rows 660 to 665
constexpr unsigned kBandAlpha = 90;
constexpr int kBaseMarkerY = 667;
constexpr int kBaseShadowY = 668;
constexpr int kHandBottomY = 621;  // the first hand card; the next ones stack upward
constexpr int kReadyX = 672, kReadyY = 670;
constexpr unsigned kLowShadowAlpha = 120;  // under the base marker and the hand
constexpr unsigned kResultShadowAlpha = 200;
constexpr int kResultShadowSteps = 5;
constexpr POINT kWonAt{245, 179};
constexpr POINT kLostAt{255, 180};
constexpr UINT kCardTextFormat = DT_CENTER | DT_VCENTER | DT_WORDBREAK;
constexpr UINT kStripTextFormat = DT_VCENTER;

State& mutableState() {
    static State s;
    return s;
}

void deleteSurface(IDirectDrawSurface7*& s) {
    if (s) kv_2D_DeleteSurface(&s);
    s = nullptr;
}

void setMagentaKey(IDirectDrawSurface7* s) {
    const COLORREF key = kMagenta;
    if (s) kv_2D_SetColorKey(s, &key);
}

// A picture that could not be made stays none, so every use of it can be skipped.
IDirectDrawSurface7* pictureOf(HDC dc) {
    IDirectDrawSurface7* s = nullptr;
    if (kv_2D_GDIToSurf(mutableState().draw, dc, &s) != 0) return nullptr;
    setMagentaKey(s);
    return s;
}

// Cuts `count` blocks of w x h side by side from the top of `strip` into keyed pictures. The caller's
// device context is only read.
void cutPictures(HDC strip, int w, int h, IDirectDrawSurface7** out, int count) {
    for (int i = 0; i < count; ++i) deleteSurface(out[i]);
    HDC block = CreateCompatibleDC(strip);
    HBITMAP bitmap = block ? CreateCompatibleBitmap(strip, w, h) : nullptr;
    HGDIOBJ previous = bitmap ? SelectObject(block, bitmap) : nullptr;
    if (previous) {
        for (int i = 0; i < count; ++i)
            if (BitBlt(block, 0, 0, w, h, strip, w * i, 0, SRCCOPY)) out[i] = pictureOf(block);
        SelectObject(block, previous);
    }
    if (block) DeleteDC(block);
    if (bitmap) DeleteObject(bitmap);
}

// Blits and blends whose failures do not stop the frame; missing pictures are skipped.
void blit(IDirectDrawSurface7* dst, int x, int y, IDirectDrawSurface7* src, bool keyed) {
    if (dst && src) kv_2D_IntersectBlt(dst, x, y, nullptr, src, nullptr, keyed ? TRUE : FALSE);
}

void blend(IDirectDrawSurface7* dst, IDirectDrawSurface7* src, int x, int y, unsigned alpha, bool keyFill) {
    if (dst && src) kv_2D_AlphaDraw(dst, src, x, y, alpha, keyFill ? TRUE : FALSE);
}

// Offsets beyond the field draw nothing visible either way; bounding them keeps the coordinates far
// from overflow.
int boundedOffset(int offsetY) { return std::clamp(offsetY, -(1 << 20), 1 << 20); }

template <class F>
void forEachBoardCard(BoardCard* const* board, F f) {
    if (!board) return;
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r) {
            BoardCard* card = board[boardIndex(c, r)];
            if (!card) break;
            f(*card, c, r);
        }
}

bool still(const BoardCard& card) { return card.kind < 2; }

StillCards stillCardsOf(BoardCard* const* board) {
    StillCards cards;
    forEachBoardCard(board, [&](const BoardCard& card, int c, int r) {
        if (!still(card)) return;
        const std::size_t i = std::size_t(c * kBoardRows + r);
        cards.pictures[i] = card.surface;
        cards.cells[i] = true;
    });
    return cards;
}

// Before drawing over the frame last shown: the back buffer takes it back from the front.
void holdLastFrame(State& s) {
    if (s.stale && s.front) {
        kv_2D_IntersectBlt(s.info.backBuffer, 0, 0, nullptr, s.front, nullptr, FALSE);
        s.backHeld = s.frontHeld;
    }
    s.stale = false;
}

bool isEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }
long long area(const RECT& r) { return isEmpty(r) ? 0 : (long long)(r.right - r.left) * (r.bottom - r.top); }

// Fewer, larger rectangles over the same pixels: two are joined when their bounding box covers little
// more than they do (cards stacked in a column, a shadow beside its card).
void coalesce(std::vector<RECT>& rects) {
    std::erase_if(rects, isEmpty);
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < rects.size() && !joined; ++i)
            for (std::size_t j = i + 1; j < rects.size() && !joined; ++j) {
                const RECT& a = rects[i];
                const RECT& b = rects[j];
                const RECT box{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                               std::max(a.bottom, b.bottom)};
                if (area(box) <= area(a) + area(b) + 2 * (box.right - box.left) + 2 * (box.bottom - box.top)) {
                    rects[i] = box;
                    rects.erase(rects.begin() + std::ptrdiff_t(j));
                    joined = true;
                }
            }
    }
}

// A picture drawn over the back buffer's still part, and the place it takes there.
void drawOver(State& s, IDirectDrawSurface7* picture, int x, int y, int alpha) {
    IDirectDrawSurface7* back = s.info.backBuffer;
    RECT d{}, src{};
    if (!picture || kv_2D_IntersectRect(back, x, y, nullptr, picture, nullptr, &d, &src) != 0 || isEmpty(d)) return;
    s.backHeld.over.push_back(d);
    if (alpha < 0)
        blit(back, x, y, picture, true);
    else
        blend(back, picture, x, y, unsigned(alpha), false);
}

}  // namespace

const State& state() { return mutableState(); }

}  // namespace tobrin::board

using namespace tobrin;
using namespace tobrin::board;

TOBRIN_API HRESULT ReleaseDirectDrawObject() {
    State& s = mutableState();
    link::release();
    for (IDirectDrawSurface7** p :
         {&s.background, &s.highlight, &s.wordStrip, &s.ready, &s.made, &s.cardLayer.pixels, &s.underLayer.pixels})
        deleteSurface(*p);
    for (auto& p : s.cards) deleteSurface(p);
    for (auto& p : s.results) deleteSurface(p);
    const HRESULT r = kv_2D_Release(s.draw);
    s = State{};
    return r;
}

TOBRIN_API int CreateDirectDrawObject(HWND drawWindow, HWND notifyWindow, int width, int height) {
    State& s = mutableState();
    if (s.draw || link::instance()) ReleaseDirectDrawObject();  // one game per process: a second set-up starts clean
    s.drawWindow = drawWindow;
    s.draw = kv_2D_CreateInstance(drawWindow, width, height, 0, FALSE);
    if (!s.draw) return int(GetLastError());
    kv_2D_GetDrawInfo(s.draw, &s.info);
    // The card layer also holds the shadows of the still cards, the lowest of which may hang below the
    // field.
    const int layerHeight = std::max(height, kBoardRows * kRowHeight + 1);
    for (auto [p, h] :
         {std::pair{&s.background, height}, {&s.cardLayer.pixels, layerHeight}, {&s.underLayer.pixels, height}})
        if (HRESULT r = kv_2D_CreateSurface(s.draw, width, h, p); r < 0) return r;
    s.width = width;
    s.height = height;
    if (kv_2D_CreateSurface(s.draw, kCardWidth, height - kRowHeight, &s.highlight) == 0)
        kv_2D_Fill(s.highlight, nullptr, kWhite);
    if (kv_2D_CreateSurface(s.draw, kStripWidth, kStripHeight, &s.wordStrip) == 0) {
        kv_2D_Fill(s.wordStrip, nullptr, kMagenta);
        setMagentaKey(s.wordStrip);
    }
    // Without a second buffer every Flip copies the frame.
    if (kv_2D_CreateSurface(s.draw, width, height, &s.made) == 0) s.front = s.made;
    return link::setUp(notifyWindow);
}

TOBRIN_API HRESULT Flip() {
    State& s = mutableState();
    if (!s.draw) return KV2D_E_INSTANCE;
    RECT target;
    if (!GetWindowRect(s.drawWindow, &target)) return KV2D_E_WINDOW;
    // A window of the frame's size shows the new frame straight from the back buffer, which then
    // becomes the front; with no new frame the front is shown again where the window is now.
    const bool sameSize = target.right - target.left == s.width && target.bottom - target.top == s.height;
    if (sameSize && s.front) {
        const HRESULT hr = qv::ddraw::present(s.info.primary, target, s.drawn ? s.info.backBuffer : s.front);
        if (hr == DD_OK && s.drawn) {
            std::swap(s.info.backBuffer, s.front);
            std::swap(s.backHeld, s.frontHeld);
            s.drawn = false;
            s.stale = true;
        }
        return hr;
    }
    holdLastFrame(s);
    s.drawn = false;
    return s.info.primary->Blt(&target, s.info.backBuffer, nullptr, DDBLT_DONOTWAIT, nullptr);
}

TOBRIN_API int LoadResource1(HDC cards, HDC ready, HDC background) {
    State& s = mutableState();
    if (!s.draw) return 0;
    ++s.pictures;
    ++s.cardPictures;
    cutPictures(cards, kCardWidth, kCardHeight, s.cards, kCardPictures);
    deleteSurface(s.ready);
    s.ready = pictureOf(ready);
    if (s.background) {
        kv_2D_Draw(s.background, 0, 0, background);
        RECT band{0, kBandTop, kBandRight, kBandBottom};
        kv_2D_AlphaFill(s.background, kRed, &band, kBandAlpha);
        blit(s.info.backBuffer, 0, 0, s.background, false);
        s.backHeld.valid = false;
        s.drawn = true;
        s.stale = false;
    }
    return 0;
}

TOBRIN_API int LoadResource2(HDC results) {
    State& s = mutableState();
    if (s.draw) {
        ++s.pictures;
        cutPictures(results, kResultWidth, kResultHeight, s.results, kResultPictures);
    }
    return 0;
}

TOBRIN_API HRESULT CreateWord(int kind, const char* text, HFONT meaningFont, HFONT wordFont, COLORREF colour,
                              IDirectDrawSurface7** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    State& s = mutableState();
    ++s.pictures;
    ++s.cardPictures;
    const bool meaning = kind == kBoardCardMeaning;
    IDirectDrawSurface7* made = nullptr;
    HRESULT r = kv_2D_DuplicateSurface(s.cards[meaning ? kMeaningCard : kWordCard], TRUE, TRUE, &made);
    if (r == 0 && !made) r = KV2D_E_FAULT;
    if (r == 0) kv_2D_DrawText(made, text, meaning ? meaningFont : wordFont, colour, 0, 0, kCardTextFormat);
    *out = r == 0 ? made : nullptr;
    return r;
}

TOBRIN_API HRESULT GrayBox(IDirectDrawSurface7* a, IDirectDrawSurface7* b) {
    ++mutableState().pictures;
    ++mutableState().cardPictures;
    kv_2D_GraySurface(a, nullptr, 0);
    return kv_2D_GraySurface(b, nullptr, 0);
}

TOBRIN_API HRESULT DeleteSurf(IDirectDrawSurface7** inOut) {
    ++mutableState().pictures;
    ++mutableState().cardPictures;
    return kv_2D_DeleteSurface(inOut);
}

TOBRIN_API HRESULT DrawWord(const char* text, HFONT font, COLORREF colour) {
    IDirectDrawSurface7* strip = state().wordStrip;
    if (!strip) return KV2D_E_INSTANCE;
    ++mutableState().pictures;
    kv_2D_Fill(strip, nullptr, kMagenta);
    const std::size_t bytes = text ? std::strlen(text) : 0;
    const LONG white = LONG(std::min<std::size_t>(bytes * kStripLetterWidth, kStripWidth));
    if (white > 0) {
        RECT box{0, 0, white, kStripHeight};
        kv_2D_Fill(strip, &box, kWhite);
    }
    return kv_2D_DrawText(strip, text ? text : "", font, colour, 0, 0, kStripTextFormat);
}

TOBRIN_API void DrawTo(BoardCard* board[kBoardSlots], BoardCard* hand[kHandSlots], int offsetY, int column) {
    State& s = mutableState();
    IDirectDrawSurface7* back = s.info.backBuffer;
    if (!s.draw || !back) return;
    const int dy = boundedOffset(offsetY);
    // Column -1 is the idle view: no highlight, base marker or hand. Skipped rather than drawn off the
    // field, where the shadows' one-pixel overhang would still reach column 0.
    const bool atColumn = column >= 0 && column < kBoardColumns;
    const int x = atColumn ? column * kColumnWidth : 0;

    // The later pictures, in drawing order: the base marker and its shadow, the fading cards, the hand
    // and the ready picture.
    std::vector<Later> later;
    if (atColumn) {
        later.push_back({s.cards[kCardShadow], x + 1, kBaseShadowY, int(kLowShadowAlpha)});
        later.push_back({s.cards[kBaseMarker], x, kBaseMarkerY, -1});
    }
    forEachBoardCard(board, [&](const BoardCard& card, int c, int r) {
        if (!still(card))
            later.push_back({card.surface, c * kColumnWidth, dy + r * kRowHeight, std::min(card.kind, 256)});
    });
    if (hand && atColumn) {
        int y = kHandBottomY;
        for (int k = 0; k < kHandSlots && hand[k]; ++k, y -= kRowHeight) {
            later.push_back({s.cards[kCardShadow], x + 1, y + 1, int(kLowShadowAlpha)});
            later.push_back({hand[k]->surface, x, y, -1});
        }
    }
    if (link::ready()) later.push_back({s.ready, kReadyX, kReadyY, -1});

    // A frame over one the back buffer holds with the same cards, highlight and pictures (a fade, the
    // idle view, the next steps of a slide) draws only the places and rows that can differ from it.
    const StillPart part{dy, atColumn ? column : -1, s.pictures, stillCardsOf(board)};
    Held& held = s.backHeld;
    const bool sameLayers = held.valid && held.still.column == part.column && held.still.pictures == part.pictures &&
                            held.still.cards == part.cards;
    std::vector<RECT> over;
    composeFrame(s, part.cards, dy, atColumn, x, sameLayers ? &held : nullptr, later, over);
    coalesce(over);
    held = Held{true, part, std::move(over)};
    s.drawn = true;
    s.stale = false;
}

TOBRIN_API void DrawWin(int lost) {
    State& s = mutableState();
    if (!s.draw) return;
    holdLastFrame(s);
    s.drawn = true;
    const POINT at = lost ? kLostAt : kWonAt;
    IDirectDrawSurface7* shadow = s.results[lost ? kLostShadow : kWonShadow];
    for (int i = kResultShadowSteps; i >= 1; --i) drawOver(s, shadow, at.x + i, at.y + i, int(kResultShadowAlpha));
    drawOver(s, s.results[lost ? kLost : kWon], at.x, at.y, -1);
    coalesce(s.backHeld.over);
}
