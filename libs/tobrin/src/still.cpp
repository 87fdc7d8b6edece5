#include "still.h"

#include "board.h"
#include "pixops.h"  // kv2D's own row routines, so that blended pixels are exactly kv2D's

#include <algorithm>
#include <cstring>
#include <utility>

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
    Pixels(Pixels&& o) noexcept : s_(std::exchange(o.s_, nullptr)), desc_(o.desc_) {}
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
    if (n <= 0) return;
    const std::size_t bytes = std::size_t(n) * sizeof(T);
    // A few pixels (a card's rounded corner, a shadow's edge) are not worth the call into the library.
    if (bytes <= 64)
        std::memcpy(d, s, bytes);
    else
        qv::ddraw::copy(reinterpret_cast<std::uint8_t*>(d), reinterpret_cast<const std::uint8_t*>(s), bytes);
}

template <class T>
void blendRow(T* d, const T* s, int n, unsigned alpha, const kv2d::px::Keys& k) {
    // A few pixels (a shadow's edge beside a card, a rounded corner) are drawn in place: a frame has
    // hundreds of them.
    if (n < 8) {
        for (int i = 0; i < n; ++i) d[i] = kv2d::px::drawnPixel(s[i], d[i], alpha, k);
        return;
    }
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

// Marks the pixels a keyed blit of `card` writes to d of the layer, above row `rows`.
template <class T>
void markCovered(std::vector<std::uint8_t>& covered, int layerWidth, int rows, IDirectDrawSurface7* card, const RECT& d,
                 const RECT& src) {
    Pixels p(card);
    if (!p) return;
    std::uint32_t key = 0;
    const bool keyed = keyOf(card, &key);
    const int n = int(d.right - d.left);
    for (LONG y = d.top; y < std::min<LONG>(d.bottom, rows); ++y) {
        const T* in = p.row<T>(int(src.top + (y - d.top))) + src.left;
        std::uint8_t* out = covered.data() + std::size_t(y) * std::size_t(layerWidth) + d.left;
        if (!keyed)
            std::memset(out, 1, std::size_t(n));
        else
            for (int x = 0; x < n; ++x) out[x] |= std::uint8_t(in[x] != T(key));
    }
}

// The card layer of `cards`: their pixels keyed onto the layer in drawing order, the spans of every
// layer row, and in the layer's pixels under each shadow span the shadow's own pixels, beside the card
// pixels a frame copies from the same lines. A shadow shows wherever no card pixel lies over it, and
// below the play field's height, where the cards are cut off.
template <class T>
void buildCards(State& s, const StillCards& cards) {
    CardLayer& layer = s.cardLayer;
    Pixels pixels(layer.pixels);
    if (!pixels) return;
    const int w = s.width, h = s.height;
    std::vector<std::uint8_t> covered(std::size_t(w) * std::size_t(h), 0);  // the card pixels, a byte each
    const unsigned bits = bitsOf(s.info.backBuffer);
    forEachStill(cards, [&](IDirectDrawSurface7* card, int c, int r) {
        RECT d, src;
        if (!card || bitsOf(card) != bits ||
            kv_2D_IntersectRect(layer.pixels, c * kCardWidth, r * kCardHeight, nullptr, card, nullptr, &d, &src) != 0 ||
            d.left >= d.right || d.top >= d.bottom || d.top >= h)
            return;
        kv_2D_IntersectBlt(layer.pixels, c * kCardWidth, r * kCardHeight, nullptr, card, nullptr, TRUE);
        markCovered<T>(covered, w, h, card, d, src);
    });

    IDirectDrawSurface7* shadow = s.cards[kCardShadow];
    const bool shadows =
        blendDepthOf(s.info.backBuffer) != 0 && blendDepthOf(shadow) == blendDepthOf(s.info.backBuffer);
    DDSURFACEDESC2 sd{};
    if (shadows) shadow->GetSurfaceDesc(&sd);
    // The layer surface is tall enough for the lowest shadow (see CreateDirectDrawObject).
    const int sw = shadows ? int(sd.dwWidth) : 0, sh = shadows ? std::min(int(sd.dwHeight), kCardHeight) : 0;
    int rows = h;
    if (shadows)
        forEachStill(cards, [&](IDirectDrawSurface7*, int, int r) { rows = std::max(rows, r * kCardHeight + 1 + sh); });
    rows = std::min(rows, pixels.height());
    Pixels shadowPicture(shadows ? shadow : nullptr);

    using Span = CardLayer::Span;
    std::vector<std::vector<Span>> byRow(static_cast<std::size_t>(rows));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* cov = covered.data() + std::size_t(y) * std::size_t(w);
        const std::uint8_t* end = cov + w;
        for (const std::uint8_t* p = cov; p < end;) {
            const auto* start = static_cast<const std::uint8_t*>(std::memchr(p, 1, std::size_t(end - p)));
            if (!start) break;
            const auto* stop = std::find(start, end, std::uint8_t(0));
            byRow[std::size_t(y)].push_back({std::int32_t(start - cov), std::int32_t(stop - cov), false});
            p = stop;
        }
    }
    if (shadows && shadowPicture)
        forEachStill(cards, [&](IDirectDrawSurface7*, int c, int r) {
            // Shadows of still cards fall in cells one pixel right of and below theirs, so never on one another.
            const int cellX = c * kCardWidth + 1, cellY = r * kCardHeight + 1;
            const int x0 = std::max(cellX, 0), x1 = std::min(cellX + sw, w);
            for (int y = cellY; y < std::min(cellY + sh, rows); ++y) {
                const std::uint8_t* cov = y < h ? covered.data() + std::size_t(y) * std::size_t(w) : nullptr;
                const T* from = shadowPicture.row<T>(y - cellY) - cellX;
                T* to = pixels.row<T>(y);
                for (int x = x0; x < x1;) {
                    if (cov && cov[x]) {
                        ++x;
                        continue;
                    }
                    const int start = x;
                    while (x < x1 && !(cov && cov[x])) ++x;
                    std::memcpy(to + start, from + start, std::size_t(x - start) * sizeof(T));
                    byRow[std::size_t(y)].push_back({start, x, true});
                }
            }
        });

    // Neighbouring shadows lie side by side and become one span.
    layer.spans.clear();
    layer.rowStart.assign(1, 0);
    for (auto& spans : byRow) {
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.x0 < b.x0; });
        for (const Span& span : spans) {
            const bool joins = layer.spans.size() > layer.rowStart.back() && span.shadow && layer.spans.back().shadow &&
                               layer.spans.back().x1 == span.x0;
            if (joins)
                layer.spans.back().x1 = span.x1;
            else
                layer.spans.push_back(span);
        }
        layer.rowStart.push_back(std::uint32_t(layer.spans.size()));
    }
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

// A later picture made ready to be drawn row by row, as kv2D would draw it whole.
struct Prepared {
    RECT at, from;
    Pixels pixels;
    int alpha;            // -1: a keyed copy
    kv2d::px::Keys keys;  // for a blend; a keyed copy uses keys.hasSrc and keys.src
};

std::vector<Prepared> prepare(const State& s, const std::vector<Later>& later, std::vector<RECT>& over) {
    IDirectDrawSurface7* back = s.info.backBuffer;
    const int depth = blendDepthOf(back);
    std::uint32_t backKey = 0;
    const bool backKeyed = keyOf(back, &backKey);
    std::vector<Prepared> out;
    for (const Later& l : later) {
        RECT at{}, from{};
        const bool drawable =
            l.alpha < 0 ? bitsOf(l.picture) == bitsOf(back) : depth != 0 && blendDepthOf(l.picture) == depth;
        if (!drawable || kv_2D_IntersectRect(back, l.x, l.y, nullptr, l.picture, nullptr, &at, &from) != 0 ||
            at.left >= at.right || at.top >= at.bottom)
            continue;
        Pixels pixels(l.picture);
        if (!pixels) continue;
        kv2d::px::Keys keys;
        keys.hasSrc = keyOf(l.picture, &keys.src);
        keys.hasDst = backKeyed;
        keys.dst = backKey;
        over.push_back(at);
        out.push_back(Prepared{at, from, std::move(pixels), l.alpha < 0 ? -1 : std::min(l.alpha, 256), keys});
    }
    return out;
}

template <class T>
void compose(State& s, int dy, bool atColumn, int hx, const Held* before, const std::vector<Later>& later,
             std::vector<RECT>& over) {
    const CardLayer& layer = s.cardLayer;
    Pixels back(s.info.backBuffer), cards(layer.pixels), under(s.underLayer.pixels), background(s.background);
    if (!back || !cards || !under || !background) return;
    Pixels strip(s.wordStrip), highlight(s.highlight);
    const std::vector<Prepared> pictures = prepare(s, later, over);

    // A pixel with a shadow and no card: the shadow blended over the background, then the word strip
    // and the highlight, as the layers are drawn. Where neither of those lies the under layer holds the
    // background, and its row is in the cache.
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
    auto shade = [&](T* out, const T* bottom, int y, int x0, int x1, const T* shadow) {
        const int n = x1 - x0;
        const bool onStrip = useStrip && y >= kStripY && y < kStripY + strip.height() && x0 < strip.width();
        const bool onHighlight = useHighlight && y < highlight.height() && x1 > hx && x0 < hx + highlight.width();
        if (!onStrip && !onHighlight) {
            if (n < 8) {
                for (int i = 0; i < n; ++i)
                    out[x0 + i] = kv2d::px::drawnPixel(shadow[i], bottom[x0 + i], kShadowAlpha, shadowKeys);
            } else {
                copy(out + x0, bottom + x0, n);
                blendRow(out + x0, shadow, n, kShadowAlpha, shadowKeys);
            }
            return;
        }
        copy(out + x0, background.row<T>(y) + x0, n);
        blendRow(out + x0, shadow, n, kShadowAlpha, shadowKeys);
        if (onStrip) {
            const int b = std::min(x1, strip.width());
            keyedRow(out + x0, strip.row<T>(y - kStripY) + x0, b - x0, stripKeyed, stripKey);
        }
        if (onHighlight) {
            const int a = std::max(x0, hx), b = std::min(x1, hx + highlight.width());
            blendRow(out + a, highlight.row<T>(y) + (a - hx), b - a, kHighlightAlpha, highlightKeys);
        }
    };

    using Span = CardLayer::Span;
    const long long layerRows = std::ssize(layer.rowStart) - 1;
    auto spansOf = [&](long long ly) -> std::pair<const Span*, const Span*> {
        if (ly < 0 || ly >= layerRows) return {nullptr, nullptr};
        return {layer.spans.data() + layer.rowStart[std::size_t(ly)],
                layer.spans.data() + layer.rowStart[std::size_t(ly) + 1]};
    };
    const int w = s.width, h = s.height;

    // The still part of row y over [a, b).
    auto still = [&](T* out, const T* bottom, int y, int a, int b) {
        const long long ly = (long long)y - dy;
        const auto [first, last] = spansOf(ly);
        const T* layerRow = first ? cards.row<T>(int(ly)) : nullptr;
        int x = a;
        for (const Span* span = first; span != last && span->x0 < b; ++span) {
            if (span->x1 <= x) continue;
            const int x0 = std::max(int(span->x0), x), x1 = std::min(int(span->x1), b);
            copy(out + x, bottom + x, x0 - x);
            if (span->shadow)
                shade(out, bottom, y, x0, x1, layerRow + x0);
            else
                copy(out + x0, layerRow + x0, x1 - x0);
            x = x1;
        }
        copy(out + x, bottom + x, b - x);
    };

    // Over the frame the buffer holds (same layers, offset oldDy), only what can differ from it: the still
    // part where later pictures lay and, when the offset changed, every row where the frame before or
    // this one shows a card, a shadow or a later picture. Such a row is drawn whole: working out which
    // of its pixels stay costs more than copying them again.
    const int oldDy = before ? before->still.offsetY : dy;
    std::vector<std::uint8_t> overRows(before ? std::size_t(h) : 0);
    if (before)
        for (const RECT& r : before->over)
            for (long long y = std::max<long long>(r.top, 0); y < std::min<long long>(r.bottom, h); ++y)
                overRows[std::size_t(y)] = 1;
    auto hasSpans = [&](long long ly) {
        const auto [first, last] = spansOf(ly);
        return first != last;
    };
    auto changed = [&](T* out, const T* bottom, int y) {
        const bool overHere = overRows[std::size_t(y)] != 0;
        if (oldDy != dy) {
            if (overHere || hasSpans((long long)y - oldDy) || hasSpans((long long)y - dy)) still(out, bottom, y, 0, w);
        } else if (overHere) {
            for (const RECT& r : before->over)
                if (r.top <= y && y < r.bottom)
                    still(out, bottom, y, std::max(int(r.left), 0), std::min(int(r.right), w));
        }
    };

    // The pictures reaching a row, in drawing order; the list changes only where one starts or ends.
    std::vector<std::size_t> active;
    int activeFrom = 0, activeTo = 0;  // the rows the list holds for
    auto picturesAt = [&](int y) -> const std::vector<std::size_t>& {
        if (activeFrom <= y && y < activeTo) return active;
        active.clear();
        activeFrom = 0;
        activeTo = h;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const RECT& at = pictures[i].at;
            if (at.top <= y && y < at.bottom) active.push_back(i);
            for (const LONG edge : {at.top, at.bottom}) {
                if (edge <= y)
                    activeFrom = std::max(activeFrom, int(edge));
                else
                    activeTo = std::min(activeTo, int(edge));
            }
        }
        return active;
    };

    // Shadow pixels at the cards' corners and beside a column without still cards lie on lines of the
    // layers that nothing else of the frame reads: asked for a few rows ahead, they are there when their
    // row is drawn.
    constexpr int kShadowsAhead = 3;
    auto prefetchShadows = [&](int y) {
        if (y >= h) return;
        const long long ly = (long long)y - dy;
        const auto [first, last] = spansOf(ly);
        const T* bottom = under.row<T>(y);
        for (const Span* span = first; span != last; ++span)
            if (span->shadow) {
                __builtin_prefetch(bottom + span->x0);
                __builtin_prefetch(cards.row<T>(int(ly)) + span->x0);
            }
    };
    // Row by row, the still part and then the later pictures over it, so that each row is still in the
    // cache when they are drawn.
    for (int y = 0; y < h; ++y) {
        T* out = back.row<T>(y);
        const T* bottom = under.row<T>(y);
        prefetchShadows(y + kShadowsAhead);
        if (before)
            changed(out, bottom, y);
        else
            still(out, bottom, y, 0, w);
        for (const std::size_t i : picturesAt(y)) {
            const Prepared& p = pictures[i];
            const T* in = p.pixels.template row<T>(int(p.from.top + (y - p.at.top))) + p.from.left;
            const int n = int(p.at.right - p.at.left);
            if (p.alpha < 0)
                keyedRow(out + p.at.left, in, n, p.keys.hasSrc, p.keys.src);
            else
                blendRow(out + p.at.left, in, n, unsigned(p.alpha), p.keys);
        }
    }
}

}  // namespace

void composeFrame(State& s, const StillCards& cards, int dy, bool atColumn, int x, const Held* before,
                  const std::vector<Later>& later, std::vector<RECT>& over) {
    const bool wide = bitsOf(s.info.backBuffer) == 32;
    if (!s.cardLayer.built || s.cardLayer.pictures != s.cardPictures || !(s.cardLayer.cards == cards)) {
        if (wide)
            buildCards<std::uint32_t>(s, cards);
        else
            buildCards<std::uint16_t>(s, cards);
    }
    if (!s.underLayer.built || s.underLayer.pictures != s.pictures || s.underLayer.column != (atColumn ? x : -1))
        buildUnder(s, atColumn, x);
    if (wide)
        compose<std::uint32_t>(s, dy, atColumn, x, before, later, over);
    else
        compose<std::uint16_t>(s, dy, atColumn, x, before, later, over);
}

}  // namespace tobrin::board
