#include "still.h"

#include "board.h"
#include "pixops.h"  // kv2D's own row routines, so that blended pixels are exactly kv2D's

#include <algorithm>
#include <cstring>

namespace tobrin::board {
namespace {

// Bits per pixel, as a blit compares them.
unsigned bitsOf(IDirectDrawSurface7* s) {
    DDPIXELFORMAT f;
    return s && qv::ddraw::isLive(s) && s->GetPixelFormat(&f) == DD_OK ? unsigned(f.dwRGBBitCount) : 0;
}

// The depth kv2D blends at: 16 for RGB565, 32, or 0 where it blends nothing.
int blendDepthOf(IDirectDrawSurface7* s) {
    DDPIXELFORMAT f;
    if (!s || !qv::ddraw::isLive(s) || s->GetPixelFormat(&f) != DD_OK) return 0;
    if (f.dwRGBBitCount == 16)
        return f.dwRBitMask == 0xF800 && f.dwGBitMask == 0x07E0 && f.dwBBitMask == 0x001F ? 16 : 0;
    return f.dwRGBBitCount == 32 ? 32 : 0;
}

bool keyOf(IDirectDrawSurface7* s, std::uint32_t* key) {
    DDCOLORKEY k;
    if (!s || s->GetColorKey(DDCKEY_SRCBLT, &k) != DD_OK) return false;
    *key = k.dwColorSpaceLowValue;
    return true;
}

// A whole surface locked for one composition; none when the surface is missing or cannot be locked.
class Pixels {
public:
    explicit Pixels(IDirectDrawSurface7* s) {
        if (s && qv::ddraw::isLive(s) && s->Lock(nullptr, &desc_, DDLOCK_WAIT, nullptr) == DD_OK) s_ = s;
    }
    ~Pixels() {
        if (s_) s_->Unlock(nullptr);
    }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    explicit operator bool() const { return s_ != nullptr; }
    int width() const { return int(desc_.dwWidth); }
    int height() const { return int(desc_.dwHeight); }
    template <class T>
    T* row(int y) const {
        return reinterpret_cast<T*>(static_cast<std::uint8_t*>(desc_.lpSurface) + std::size_t(desc_.lPitch) * y);
    }

private:
    IDirectDrawSurface7* s_ = nullptr;
    DDSURFACEDESC2 desc_{};
};

template <class T>
void copy(T* d, const T* s, int n) {
    if (n > 0)
        qv::ddraw::copy(reinterpret_cast<std::uint8_t*>(d), reinterpret_cast<const std::uint8_t*>(s),
                        std::size_t(n) * sizeof(T));
}

template <class T>
void blendRow(T* d, const T* s, int n, unsigned alpha, const kv2d::px::Keys& k) {
    if constexpr (sizeof(T) == 4)
        kv2d::px::ops().alphaDraw32(d, s, std::size_t(n), alpha, k);
    else
        kv2d::px::ops().alphaDraw16(d, s, std::size_t(n), alpha, k);
}

template <class T>
void keyedRow(T* d, const T* s, int n, bool keyed, std::uint32_t key) {
    if (!keyed)
        copy(d, s, n);
    else if constexpr (sizeof(T) == 4)
        qv::ddraw::keyedCopy32(d, s, std::size_t(n), key);
    else
        qv::ddraw::keyedCopy16(d, s, std::size_t(n), std::uint16_t(key));
}

template <class F>
void forEachStill(const StillCards& cards, F f) {
    for (int c = 0; c < kBoardColumns; ++c)
        for (int r = 0; r < kBoardRows; ++r) {
            const std::size_t i = std::size_t(c * kBoardRows + r);
            if (cards.cells[i]) f(cards.pictures[i], c, r);
        }
}

// Marks the pixels a keyed blit of `card` to (x, y) of the layer writes.
template <class T>
void markCovered(CardLayer& layer, int layerWidth, IDirectDrawSurface7* card, const RECT& d, const RECT& src) {
    Pixels p(card);
    if (!p) return;
    std::uint32_t key = 0;
    const bool keyed = keyOf(card, &key);
    for (LONG y = d.top; y < d.bottom; ++y) {
        const T* in = p.row<T>(int(src.top + (y - d.top))) + src.left;
        std::uint8_t* out = layer.covered.data() + std::size_t(y) * std::size_t(layerWidth);
        for (LONG x = d.left; x < d.right; ++x)
            if (!keyed || in[x - d.left] != T(key)) out[x] = 1;
    }
}

// The card layer of `cards`: their pixels keyed onto the layer in drawing order, and the spans of every
// layer row. A shadow shows wherever no card pixel lies over it, and below the layer, where the cards
// are cut off at the play field's height.
template <class T>
void buildCards(State& s, const StillCards& cards) {
    CardLayer& layer = s.cardLayer;
    const int w = s.width, h = s.height;
    layer.covered.assign(std::size_t(w) * std::size_t(h), 0);
    const unsigned bits = bitsOf(s.info.backBuffer);
    forEachStill(cards, [&](IDirectDrawSurface7* card, int c, int r) {
        RECT d, src;
        if (!card || bitsOf(card) != bits ||
            kv_2D_IntersectRect(layer.pixels, c * kCardWidth, r * kCardHeight, nullptr, card, nullptr, &d, &src) != 0 ||
            d.left >= d.right || d.top >= d.bottom)
            return;
        kv_2D_IntersectBlt(layer.pixels, c * kCardWidth, r * kCardHeight, nullptr, card, nullptr, TRUE);
        markCovered<T>(layer, w, card, d, src);
    });

    IDirectDrawSurface7* shadow = s.cards[kCardShadow];
    const bool shadows = blendDepthOf(s.info.backBuffer) != 0 && blendDepthOf(shadow) == blendDepthOf(s.info.backBuffer);
    DDSURFACEDESC2 sd{};
    if (shadows) shadow->GetSurfaceDesc(&sd);
    const int sw = shadows ? int(sd.dwWidth) : 0, sh = shadows ? int(sd.dwHeight) : 0;
    int rows = h;
    if (shadows) forEachStill(cards, [&](IDirectDrawSurface7*, int, int r) { rows = std::max(rows, r * kCardHeight + 1 + sh); });

    std::vector<std::vector<CardLayer::Span>> byRow(static_cast<std::size_t>(rows));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* cov = layer.covered.data() + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w;) {
            if (!cov[x]) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < w && cov[x]) ++x;
            byRow[std::size_t(y)].push_back({x0, x, -1, 0});
        }
    }
    if (shadows)
        forEachStill(cards, [&](IDirectDrawSurface7*, int c, int r) {
            // Shadows of still cards fall in cells one pixel right of and below theirs, so never on one another.
            const int cellX = c * kCardWidth + 1, cellY = r * kCardHeight + 1;
            const int x0 = std::max(cellX, 0), x1 = std::min(cellX + sw, w);
            for (int y = cellY; y < cellY + sh; ++y) {
                const std::uint8_t* cov = y < h ? layer.covered.data() + std::size_t(y) * std::size_t(w) : nullptr;
                for (int x = x0; x < x1;) {
                    if (cov && cov[x]) {
                        ++x;
                        continue;
                    }
                    const int from = x;
                    while (x < x1 && !(cov && cov[x])) ++x;
                    byRow[std::size_t(y)].push_back({from, x, from - cellX, y - cellY});
                }
            }
        });

    layer.spans.clear();
    layer.rowStart.assign(1, 0);
    for (auto& spans : byRow) {
        std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.x0 < b.x0; });
        layer.spans.insert(layer.spans.end(), spans.begin(), spans.end());
        layer.rowStart.push_back(std::uint32_t(layer.spans.size()));
    }
    layer.covered.clear();
    layer.covered.shrink_to_fit();
    layer.cards = cards;
    layer.pictures = s.cardPictures;
    layer.built = true;
}

// The under layer for the highlight at x (none unless atColumn), drawn with the back buffer's key so
// that its blends treat keyed pixels as the back buffer's would.
void buildUnder(State& s, bool atColumn, int x) {
    UnderLayer& under = s.underLayer;
    DDCOLORKEY key;
    const bool keyed = s.info.backBuffer->GetColorKey(DDCKEY_SRCBLT, &key) == DD_OK;
    under.pixels->SetColorKey(DDCKEY_SRCBLT, keyed ? &key : nullptr);
    if (s.background) kv_2D_IntersectBlt(under.pixels, 0, 0, nullptr, s.background, nullptr, FALSE);
    if (s.wordStrip) kv_2D_IntersectBlt(under.pixels, 0, kStripY, nullptr, s.wordStrip, nullptr, TRUE);
    if (atColumn && s.highlight) kv_2D_AlphaDraw(under.pixels, s.highlight, x, 0, kHighlightAlpha, FALSE);
    under.pictures = s.pictures;
    under.column = atColumn ? x : -1;
    under.built = true;
}

template <class T>
void compose(State& s, int dy, bool atColumn, int hx, const std::vector<RECT>& rects) {
    const CardLayer& layer = s.cardLayer;
    Pixels back(s.info.backBuffer), cards(layer.pixels), under(s.underLayer.pixels), background(s.background);
    if (!back || !cards || !under || !background) return;
    Pixels shadow(s.cards[kCardShadow]), strip(s.wordStrip), highlight(s.highlight);

    // A pixel with a shadow and no card: the shadow blended over the background, then the word strip
    // and the highlight, as the layers are drawn.
    kv2d::px::Keys shadowKeys, highlightKeys;
    shadowKeys.hasDst = highlightKeys.hasDst = keyOf(s.info.backBuffer, &shadowKeys.dst);
    highlightKeys.dst = shadowKeys.dst;
    shadowKeys.hasSrc = keyOf(s.cards[kCardShadow], &shadowKeys.src);
    shadowKeys.keyFill = true;
    highlightKeys.hasSrc = keyOf(s.highlight, &highlightKeys.src);
    std::uint32_t stripKey = 0;
    const bool stripKeyed = keyOf(s.wordStrip, &stripKey);
    const bool useStrip = strip && bitsOf(s.wordStrip) == bitsOf(s.info.backBuffer);
    const int depth = blendDepthOf(s.info.backBuffer);
    const bool useHighlight = atColumn && highlight && depth != 0 && blendDepthOf(s.highlight) == depth;
    auto shade = [&](T* out, int y, int x0, int x1, int shadowX, int shadowRow) {
        const int n = x1 - x0;
        copy(out + x0, background.row<T>(y) + x0, n);
        if (shadow) blendRow(out + x0, shadow.row<T>(shadowRow) + shadowX, n, kShadowAlpha, shadowKeys);
        if (useStrip && y >= kStripY && y < kStripY + strip.height()) {
            const int a = std::max(x0, 0), b = std::min(x1, strip.width());
            if (a < b) keyedRow(out + a, strip.row<T>(y - kStripY) + a, b - a, stripKeyed, stripKey);
        }
        if (useHighlight && y < highlight.height()) {
            const int a = std::max(x0, hx), b = std::min(x1, hx + highlight.width());
            if (a < b) blendRow(out + a, highlight.row<T>(y) + (a - hx), b - a, kHighlightAlpha, highlightKeys);
        }
    };

    const long long layerRows = std::ssize(layer.rowStart) - 1;
    for (const RECT& r : rects)
        for (int y = int(r.top); y < int(r.bottom); ++y) {
            T* out = back.row<T>(y);
            const T* bottom = under.row<T>(y);
            const int left = int(r.left), right = int(r.right);
            int x = left;
            const long long ly = (long long)y - dy;
            if (ly >= 0 && ly < layerRows) {
                const T* cardRow = ly < s.height ? cards.row<T>(int(ly)) : nullptr;
                const auto* span = layer.spans.data() + layer.rowStart[std::size_t(ly)];
                const auto* end = layer.spans.data() + layer.rowStart[std::size_t(ly) + 1];
                for (; span != end && span->x0 < right; ++span) {
                    if (span->x1 <= left) continue;
                    const int x0 = std::max(int(span->x0), left), x1 = std::min(int(span->x1), right);
                    copy(out + x, bottom + x, x0 - x);
                    if (span->shadowX < 0)
                        copy(out + x0, cardRow + x0, x1 - x0);
                    else
                        shade(out, y, x0, x1, span->shadowX + (x0 - span->x0), span->shadowRow);
                    x = x1;
                }
            }
            copy(out + x, bottom + x, right - x);
        }
}

}  // namespace

void composeStill(State& s, const StillCards& cards, int dy, bool atColumn, int x, const std::vector<RECT>* within) {
    const bool wide = bitsOf(s.info.backBuffer) == 32;
    if (!s.cardLayer.built || s.cardLayer.pictures != s.cardPictures || !(s.cardLayer.cards == cards)) {
        if (wide)
            buildCards<std::uint32_t>(s, cards);
        else
            buildCards<std::uint16_t>(s, cards);
    }
    if (!s.underLayer.built || s.underLayer.pictures != s.pictures || s.underLayer.column != (atColumn ? x : -1))
        buildUnder(s, atColumn, x);
    // Only inside the back buffer: a rectangle past it would reach outside its rows.
    const RECT whole{0, 0, s.width, s.height};
    std::vector<RECT> rects;
    for (const RECT& r : within ? *within : std::vector<RECT>{whole})
        if (const RECT c = qv::ddraw::intersect(r, whole); c.right > c.left) rects.push_back(c);
    if (wide)
        compose<std::uint32_t>(s, dy, atColumn, x, rects);
    else
        compose<std::uint16_t>(s, dy, atColumn, x, rects);
}

}  // namespace tobrin::board
