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
constexpr int kStripY = 668;
constexpr int kBaseMarkerY = 667;
constexpr int kBaseShadowY = 668;
constexpr int kHandBottomY = 621;  // the first hand card; the next ones stack upward
constexpr int kReadyX = 672, kReadyY = 670;
constexpr unsigned kShadowAlpha = 136;
constexpr unsigned kHighlightAlpha = 180;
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

RECT shadowCell(int column, int row) {
    const LONG x = column * kColumnWidth + 1, y = row * kRowHeight + 1;
    return RECT{x, y, x + kCardWidth, y + kCardHeight};
}

void makeShadowedBackground(State& s) {
    deleteSurface(s.shadowedBackground);
    if (!s.background || !s.cards[kCardShadow]) return;
    if (kv_2D_DuplicateSurface(s.background, TRUE, FALSE, &s.shadowedBackground) != 0) {
        s.shadowedBackground = nullptr;
        return;
    }
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r) {
            const RECT cell = shadowCell(c, r);
            blend(s.shadowedBackground, s.cards[kCardShadow], cell.left, cell.top, kShadowAlpha, true);
        }
}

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

// The background with the shadows of the still cards. At offset 0 these are cells of the shadowed
// background: start from whichever background needs fewer cells patched from the other.
void drawBackgroundAndShadows(const State& s, BoardCard* const* board, int dy) {
    IDirectDrawSurface7* back = s.info.backBuffer;
    if (dy != 0 || !s.shadowedBackground) {
        blit(back, 0, 0, s.background, false);
        forEachBoardCard(board, [&](const BoardCard& card, int c, int r) {
            if (still(card))
                blend(back, s.cards[kCardShadow], c * kColumnWidth + 1, dy + r * kRowHeight + 1, kShadowAlpha, true);
        });
        return;
    }
    bool shadowed[kBoardColumns][kBoardRows] = {};
    int count = 0;
    forEachBoardCard(board, [&](const BoardCard& card, int c, int r) {
        shadowed[c][r] = still(card);
        count += still(card);
    });
    const bool fromShadowed = 2 * count > kBoardColumns * kBoardRows;
    blit(back, 0, 0, fromShadowed ? s.shadowedBackground : s.background, false);
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r)
            if (shadowed[c][r] != fromShadowed) {
                RECT cell = shadowCell(c, r);
                kv_2D_IntersectBlt(back, 0, 0, nullptr, shadowed[c][r] ? s.shadowedBackground : s.background, &cell,
                                   FALSE);
            }
}

// The still part of the frame DrawTo is asked for.
StillPart stillPartOf(const State& s, BoardCard* const* board, int dy, int column) {
    StillPart p;
    p.offsetY = dy;
    p.column = column;
    p.pictures = s.pictures;
    forEachBoardCard(board, [&](const BoardCard& card, int c, int r) {
        if (still(card)) p.cards[std::size_t(c * kBoardRows + r)] = card.surface;
    });
    return p;
}

// Draws the still part whole: the background, the still cards' shadows, the word strip, the highlight
// and the still cards.
void drawStillPart(const State& s, BoardCard* const* board, int dy, bool atColumn, int x) {
    IDirectDrawSurface7* back = s.info.backBuffer;
    drawBackgroundAndShadows(s, board, dy);
    blit(back, 0, kStripY, s.wordStrip, true);
    if (atColumn) blend(back, s.highlight, x, 0, kHighlightAlpha, false);
    // The still cards, keyed, moved by offsetY and cut to the play field's size at that offset: the
    // frame a keyed card layer would give when moved as a whole, without filling and copying a whole
    // frame's layer in software first.
    RECT field{0, dy, s.width, dy + s.height};
    forEachBoardCard(board, [&](const BoardCard& card, int c, int r) {
        if (still(card) && card.surface)
            kv_2D_IntersectBlt(back, c * kColumnWidth, dy + r * kRowHeight, &field, card.surface, nullptr, TRUE);
    });
}

// One picture drawn over the still part: a keyed blit, or a blend that keeps `alpha` of what lies below.
struct Later {
    IDirectDrawSurface7* picture;
    int x, y;
    int alpha;  // -1: a keyed blit
};

// The part of the back buffer a picture drawn at (x, y) changes; empty when none or the picture is gone.
RECT touched(IDirectDrawSurface7* back, const Later& l) {
    RECT d{}, src{};
    if (!l.picture || kv_2D_IntersectRect(back, l.x, l.y, nullptr, l.picture, nullptr, &d, &src) != 0 ||
        d.left >= d.right || d.top >= d.bottom)
        return RECT{};
    return d;
}

bool isEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }
bool contains(const RECT& outer, const RECT& r) {
    return outer.left <= r.left && outer.top <= r.top && r.right <= outer.right && r.bottom <= outer.bottom;
}
long long area(const RECT& r) { return isEmpty(r) ? 0 : (long long)(r.right - r.left) * (r.bottom - r.top); }

// Fewer, larger rectangles over the same pixels: two are joined when their bounding box covers little
// more than they do (cards stacked in a column, a shadow beside its card). Copies then cost fewer calls.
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

void copyRects(IDirectDrawSurface7* dst, IDirectDrawSurface7* src, const std::vector<RECT>& rects) {
    for (RECT r : rects) dst->Blt(&r, src, &r, DDBLT_WAIT, nullptr);
}

// Pixels of the back buffer that the primary does not show yet.
void unshow(State& s, const std::vector<RECT>& rects) {
    if (!s.shown) return;
    s.unshown.insert(s.unshown.end(), rects.begin(), rects.end());
    if (s.unshown.size() > 64)
        coalesce(s.unshown);  // frames drawn without a Flip between them mostly repeat their rectangles
}

// The back buffer changed in a way the still part does not describe: the next frame and Flip go whole.
void forgetFrame(State& s) {
    s.holdsStill = false;
    s.over.clear();
    s.saved.clear();
    s.shown = false;
    s.unshown.clear();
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
         {&s.background, &s.shadowedBackground, &s.highlight, &s.wordStrip, &s.ready, &s.under})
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
    if (HRESULT r = kv_2D_CreateSurface(s.draw, width, height, &s.background); r < 0) return r;
    s.width = width;
    s.height = height;
    if (kv_2D_CreateSurface(s.draw, kCardWidth, height - kRowHeight, &s.highlight) == 0)
        kv_2D_Fill(s.highlight, nullptr, kWhite);
    if (kv_2D_CreateSurface(s.draw, kStripWidth, kStripHeight, &s.wordStrip) == 0) {
        kv_2D_Fill(s.wordStrip, nullptr, kMagenta);
        setMagentaKey(s.wordStrip);
    }
    // Without it every frame is drawn whole.
    if (kv_2D_CreateSurface(s.draw, width, height, &s.under) != 0) s.under = nullptr;
    return link::setUp(notifyWindow);
}

TOBRIN_API HRESULT Flip() {
    State& s = mutableState();
    if (!s.draw) return KV2D_E_INSTANCE;
    RECT target;
    if (!GetWindowRect(s.drawWindow, &target)) return KV2D_E_WINDOW;
    // Where the primary already shows this back buffer at the same place and size, only the pixels that
    // changed since go out; the others are there already.
    const bool sameSize = target.right - target.left == s.width && target.bottom - target.top == s.height;
    if (s.shown && sameSize && std::memcmp(&target, &s.shownAt, sizeof target) == 0) {
        coalesce(s.unshown);
        for (const RECT& r : s.unshown) {
            RECT to{target.left + r.left, target.top + r.top, target.left + r.right, target.top + r.bottom};
            RECT from = r;
            if (const HRESULT hr = s.info.primary->Blt(&to, s.info.backBuffer, &from, DDBLT_DONOTWAIT, nullptr);
                hr != DD_OK) {
                s.shown = false;  // partly out: the next Flip copies the whole frame
                return hr;
            }
        }
        s.unshown.clear();
        return DD_OK;
    }
    const HRESULT hr = s.info.primary->Blt(&target, s.info.backBuffer, nullptr, DDBLT_DONOTWAIT, nullptr);
    s.shown = hr == DD_OK;
    s.shownAt = target;
    s.unshown.clear();
    return hr;
}

TOBRIN_API int LoadResource1(HDC cards, HDC ready, HDC background) {
    State& s = mutableState();
    if (!s.draw) return 0;
    ++s.pictures;
    forgetFrame(s);
    cutPictures(cards, kCardWidth, kCardHeight, s.cards, kCardPictures);
    deleteSurface(s.ready);
    s.ready = pictureOf(ready);
    if (s.background) {
        kv_2D_Draw(s.background, 0, 0, background);
        RECT band{0, kBandTop, kBandRight, kBandBottom};
        kv_2D_AlphaFill(s.background, kRed, &band, kBandAlpha);
        blit(s.info.backBuffer, 0, 0, s.background, false);
    }
    makeShadowedBackground(s);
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
    kv_2D_GraySurface(a, nullptr, 0);
    return kv_2D_GraySurface(b, nullptr, 0);
}

TOBRIN_API HRESULT DeleteSurf(IDirectDrawSurface7** inOut) {
    ++mutableState().pictures;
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

    // The still part changes with a deal, a step of a slide, a move of the column or a changed picture;
    // between those (a fade, the idle view) only the later layers are drawn again over it.
    const StillPart part = stillPartOf(s, board, dy, atColumn ? column : -1);
    if (s.holdsStill && s.still == part) {
        copyRects(back, s.under, s.over);
        unshow(s, s.over);
    } else {
        // A still part drawn twice in a row will likely stay for a while: only then is it worth
        // keeping its pixels under the later layers. A slide draws a new one every frame.
        const bool again = s.still == part;
        drawStillPart(s, board, dy, atColumn, x);
        s.holdsStill = again && s.under;
        s.still = part;
        s.saved.clear();
        s.shown = false;
        s.unshown.clear();
    }

    // The later layers, in drawing order: the base marker and its shadow, the fading cards, the hand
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

    s.over.clear();
    for (const Later& l : later) s.over.push_back(touched(back, l));
    coalesce(s.over);
    if (s.saved.size() > 32)
        s.saved.clear();  // saved again where needed: the back buffer holds the still part everywhere now
    if (s.holdsStill)
        for (const RECT& r : s.over)
            if (std::none_of(s.saved.begin(), s.saved.end(), [&](const RECT& k) { return contains(k, r); })) {
                copyRects(s.under, back, {r});
                s.saved.push_back(r);
            }
    unshow(s, s.over);
    for (const Later& l : later) {
        if (l.alpha < 0)
            blit(back, l.x, l.y, l.picture, true);
        else
            blend(back, l.picture, l.x, l.y, unsigned(l.alpha), false);
    }
}

TOBRIN_API void DrawWin(int lost) {
    State& s = mutableState();
    forgetFrame(s);
    const POINT at = lost ? kLostAt : kWonAt;
    IDirectDrawSurface7* shadow = s.results[lost ? kLostShadow : kWonShadow];
    for (int i = kResultShadowSteps; i >= 1; --i)
        blend(s.info.backBuffer, shadow, at.x + i, at.y + i, kResultShadowAlpha, false);
    blit(s.info.backBuffer, at.x, at.y, s.results[lost ? kLost : kWon], true);
}
