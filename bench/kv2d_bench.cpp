// kv2D's per-frame pixel work against references doing the same work, side by side in one run, 32 bits
// per pixel, on the hand game's own pictures (its card strip, drawn by the game's source): one card
// (136 x 44) and the play field (816 x 718) covered with the cards of a full board, the rows below them
// key, drawn onto the game's background:
// - the keyed blit against SDL2's colour-key blit of the same picture with SDL_RLEACCEL, the way SDL is
//   meant to blit keyed pictures (the picture is run-length encoded at its first blit, and later blits
//   copy its opaque runs only); for scale, against memcpy of the same bytes in one piece. Each side is
//   timed in turn with kv2D's blit, so both meet the same load;
// - AlphaDraw of the card shadow (and of a board of shadows) with the shadows' weight against pixman's
//   OVER of the same picture with the key pixels transparent and the weight as a solid mask; for scale,
//   the same OVER without the weight.
// Every keyed blit is checked once against the plain rule before it is timed, so each side does the same
// work. Repetitions run interleaved at random.
#include "kv2d/kv2d.h"
#include "ratio.h"

#include "Pictures.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <QImage>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kKey = 0x00FF00FF;  // the magenta of every picture of the game
constexpr unsigned kAlpha = 136;            // weight of the destination, as the card shadows use
constexpr int kCardW = 136, kCardH = 44;
constexpr int kBoardRows = 15;  // a full board: six columns of fifteen cards
enum Card { kMeaningCard = 0, kWordCard = 1, kCardShadow = 3 };

struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows w pixels apart
};

// A w x h picture covered from the top with the strip's card `first` (and `second` on odd rows), at
// most a full board of them; the rest key.
Picture cards(int w, int h, Card first, Card second) {
    static const QImage strip = qv::fennock::cardStrip();
    Picture p{w, h, std::vector<std::uint32_t>(std::size_t(w) * std::size_t(h), kKey)};
    for (int y = 0; y + kCardH <= std::min(h, kBoardRows * kCardH); y += kCardH)
        for (int x = 0; x + kCardW <= w; x += kCardW) {
            const int from = ((y / kCardH) % 2 ? second : first) * kCardW;
            for (int r = 0; r < kCardH; ++r) {
                const auto* in = reinterpret_cast<const std::uint32_t*>(strip.constScanLine(r)) + from;
                std::uint32_t* out = p.pixels.data() + std::size_t(y + r) * std::size_t(w) + x;
                for (int c = 0; c < kCardW; ++c) out[c] = in[c] & 0x00FFFFFFu;
            }
        }
    return p;
}

Picture cardPicture(int w, int h) { return cards(w, h, kWordCard, kMeaningCard); }
Picture shadowPicture(int w, int h) { return cards(w, h, kCardShadow, kCardShadow); }

// The play field's background, cut to w x h: what the cards are drawn onto.
Picture field(int w, int h) {
    static const QImage back = qv::fennock::background(816, 718);
    Picture p{w, h, std::vector<std::uint32_t>(std::size_t(w) * std::size_t(h))};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                reinterpret_cast<const std::uint32_t*>(back.constScanLine(y))[x] & 0x00FFFFFFu;
    return p;
}

// The keyed blit's rule, pixel by pixel: what every side must leave in the destination.
std::vector<std::uint32_t> keyedOnto(const Picture& src, std::vector<std::uint32_t> dst) {
    for (std::size_t i = 0; i < dst.size(); ++i)
        if (src.pixels[i] != kKey) dst[i] = src.pixels[i];
    return dst;
}

struct Surfaces {
    IDirectDraw7* dd = nullptr;
    IDirectDrawSurface7* src = nullptr;
    IDirectDrawSurface7* dst = nullptr;

    Surfaces(const Picture& from, const Picture& onto) {
        DirectDrawCreateEx(nullptr, &dd);
        src = make(from);
        dst = make(onto);
        DDCOLORKEY k;
        k.dwColorSpaceLowValue = k.dwColorSpaceHighValue = kKey;
        src->SetColorKey(DDCKEY_SRCBLT, &k);
    }
    ~Surfaces() {
        src->Release();
        dst->Release();
        dd->Release();
    }
    IDirectDrawSurface7* make(const Picture& p) {
        DDSURFACEDESC2 d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = DWORD(p.w);
        d.dwHeight = DWORD(p.h);
        d.ddpfPixelFormat.dwFlags = DDPF_RGB;
        d.ddpfPixelFormat.dwRGBBitCount = 32;
        d.ddpfPixelFormat.dwRBitMask = 0x00FF0000;
        d.ddpfPixelFormat.dwGBitMask = 0x0000FF00;
        d.ddpfPixelFormat.dwBBitMask = 0x000000FF;
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        IDirectDrawSurface7* s = nullptr;
        dd->CreateSurface(&d, &s, nullptr);
        DDSURFACEDESC2 l;
        s->Lock(nullptr, &l, DDLOCK_WAIT, nullptr);
        for (int y = 0; y < p.h; ++y)
            std::memcpy(static_cast<std::uint8_t*>(l.lpSurface) + std::size_t(l.lPitch) * std::size_t(y),
                        p.pixels.data() + std::size_t(y) * std::size_t(p.w), std::size_t(p.w) * 4);
        s->Unlock(nullptr);
        return s;
    }
    std::vector<std::uint32_t> read(IDirectDrawSurface7* s, int w, int h) {
        std::vector<std::uint32_t> out(std::size_t(w) * std::size_t(h));
        DDSURFACEDESC2 l;
        s->Lock(nullptr, &l, DDLOCK_WAIT, nullptr);
        for (int y = 0; y < h; ++y)
            std::memcpy(out.data() + std::size_t(y) * std::size_t(w),
                        static_cast<const std::uint8_t*>(l.lpSurface) + std::size_t(l.lPitch) * std::size_t(y),
                        std::size_t(w) * 4);
        s->Unlock(nullptr);
        return out;
    }
};

void bytes(benchmark::State& state, int w, int h) {
    state.SetBytesProcessed(std::int64_t(state.iterations()) * w * h * 4);
}

// One side of a keyed blit comparison, set up on w x h pixels, checked once against the rule.
struct KeyedBlit {
    Picture src, dst;
    std::vector<std::uint32_t> want;
    KeyedBlit(int w, int h) : src(cardPicture(w, h)), dst(field(w, h)), want(keyedOnto(src, dst.pixels)) {}
};

struct Kv2DBlit : KeyedBlit {
    Surfaces s{src, dst};
    Kv2DBlit(benchmark::State& state, int w, int h) : KeyedBlit(w, h) {
        (*this)();
        if (s.read(s.dst, w, h) != want) state.SkipWithError("kv2D's blit broke the rule");
    }
    void operator()() { benchmark::DoNotOptimize(kv_2D_IntersectBlt(s.dst, 0, 0, nullptr, s.src, nullptr, TRUE)); }
};

// SDL at its best: the colour key with SDL_RLEACCEL, encoded at the first blit.
struct SdlBlit : KeyedBlit {
    SDL_Surface* from;
    SDL_Surface* onto;
    SdlBlit(benchmark::State& state, int w, int h)
        : KeyedBlit(w, h),
          from(SDL_CreateRGBSurfaceWithFormatFrom(src.pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGB888)),
          onto(SDL_CreateRGBSurfaceWithFormatFrom(dst.pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGB888)) {
        SDL_SetColorKey(from, SDL_TRUE, kKey);
        SDL_SetSurfaceRLE(from, 1);
        (*this)();
        if (!SDL_HasSurfaceRLE(from)) state.SkipWithError("SDL did not encode the picture");
        if (dst.pixels != want) state.SkipWithError("SDL's blit broke the rule");
    }
    ~SdlBlit() {
        SDL_FreeSurface(from);
        SDL_FreeSurface(onto);
    }
    void operator()() {
        SDL_Rect r{0, 0, src.w, src.h};
        benchmark::DoNotOptimize(SDL_BlitSurface(from, nullptr, onto, &r));
    }
};

struct Memcpy : KeyedBlit {
    Memcpy(benchmark::State&, int w, int h) : KeyedBlit(w, h) {}
    void operator()() {
        std::memcpy(dst.pixels.data(), src.pixels.data(), src.pixels.size() * 4);
        benchmark::ClobberMemory();
    }
};

// Blits of a card a hundred at a time, of the field one at a time: each side's turn lasts tens of
// microseconds, long enough that the other's leftovers in the cache hardly count.
int batchFor(int w, int h) { return std::max(1, 2'000'000 / (w * h * 4)); }

// kv2D's blit in turn with the reference: the ratio of their times, judged against `target`, or shown
// for scale when there is none.
template <class Reference>
void keyedBlitInTurn(benchmark::State& state, const char* name, const char* referenceName, double target) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Kv2DBlit ours(state, w, h);
    Reference reference(state, w, h);
    const double ratio = qvbench::inTurn(state, batchFor(w, h), "kv2D", ours, referenceName, reference);
    const std::string what = name + ("/" + std::to_string(w) + "/" + std::to_string(h));
    const std::string against = std::string(referenceName) + ", in turn";
    if (target > 0)
        qvbench::verdict(state, what, ratio, "x", against, target);
    else
        qvbench::ratio(state, what, ratio, against);
    bytes(state, w, h);
}

// The blit against SDL's RLE blit of the same picture, the same work done the best way SDL has: at
// most 1.2x its time, a little room for the machine's load. memcpy of the same bytes in one piece is
// shown for scale: it neither compares pixels nor keeps any of the destination, and it writes the
// destination without reading it first, which a keyed blit must.
void BM_KeyedBlitVsSDL2(benchmark::State& state) {
    keyedBlitInTurn<SdlBlit>(state, "BM_KeyedBlitVsSDL2", "SDL2_RLE", 1.2);
}
void BM_KeyedBlitVsMemcpy(benchmark::State& state) {
    keyedBlitInTurn<Memcpy>(state, "BM_KeyedBlitVsMemcpy", "memcpy", 0);
}

void BM_AlphaDraw_kv2D(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Surfaces s(shadowPicture(w, h), field(w, h));
    for (auto _ : state) benchmark::DoNotOptimize(kv_2D_AlphaDraw(s.dst, s.src, 0, 0, kAlpha, FALSE));
    bytes(state, w, h);
}

// The shadows for pixman: key pixels transparent, the rest opaque.
std::vector<std::uint32_t> withAlpha(const Picture& p) {
    std::vector<std::uint32_t> out(p.pixels);
    for (auto& px : out) px = px == kKey ? 0 : (px | 0xFF000000);
    return out;
}

void pixmanOver(benchmark::State& state, bool weighted) {
    const int w = int(state.range(0)), h = int(state.range(1));
    auto srcPixels = withAlpha(shadowPicture(w, h));
    auto dstPixels = field(w, h).pixels;
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, srcPixels.data(), w * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, dstPixels.data(), w * 4);
    const pixman_color_t weight{0, 0, 0, std::uint16_t((256 - kAlpha) * 256)};
    pixman_image_t* mask = weighted ? pixman_image_create_solid_fill(&weight) : nullptr;
    for (auto _ : state) pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, w, h);
    bytes(state, w, h);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    if (mask) pixman_image_unref(mask);
}

void BM_AlphaDraw_pixmanOver(benchmark::State& state) { pixmanOver(state, true); }

// The plainer yardstick: OVER of the same source without the weight.
void BM_AlphaDraw_pixmanOverNoMask(benchmark::State& state) { pixmanOver(state, false); }

void sizes(benchmark::internal::Benchmark* b) { b->Args({kCardW, kCardH})->Args({816, 718}); }

BENCHMARK(BM_KeyedBlitVsMemcpy)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyedBlitVsSDL2)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlphaDraw_kv2D)->Apply(sizes);
BENCHMARK(BM_AlphaDraw_pixmanOver)->Apply(sizes);
BENCHMARK(BM_AlphaDraw_pixmanOverNoMask)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
    std::vector<qvbench::RatioRule> rules;
    for (const char* size : {"/136/44", "/816/718"}) {
        const std::string s = size;
        rules.push_back({"BM_AlphaDraw_kv2D" + s, "BM_AlphaDraw_pixmanOver" + s, 1.0});
        rules.push_back(
            {"BM_AlphaDraw_kv2D" + s, "BM_AlphaDraw_pixmanOverNoMask" + s, 0, qvbench::Goal::AtMost, false});
    }
    return qvbench::runWithRatios(argc, argv, rules, qvbench::interleavedRepetitions());
}
