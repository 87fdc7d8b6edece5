// kv2D's per-frame pixel work against references doing the same work, side by side in one run, 32 bits
// per pixel, sizes one card (136 x 44) and the whole play field (816 x 718):
// - the keyed blit (30% key pixels at random) against memcpy of the same bytes in one piece (the blit
//   also reads the destination it keeps under key pixels), and against SDL2's colour-key blit of the
//   same picture;
// - AlphaDraw (a keyed source blended with a constant weight) against pixman's OVER of the same
//   picture with the key pixels transparent and the weight as a solid mask; for scale, the same OVER
//   without the weight.
// Repetitions run interleaved at random, so each figure and its reference see the same load.
#include "kv2d/kv2d.h"
#include "ratio.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t kKey = 0x00FF00FF;
constexpr unsigned kAlpha = 136;  // weight of the destination, as the card shadows use

std::vector<std::uint32_t> picture(int w, int h, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> v(std::size_t(w) * std::size_t(h));
    for (auto& p : v) p = rng() % 100 < 30 ? kKey : (rng() & 0x00FFFFFF);
    return v;
}

struct Surfaces {
    IDirectDraw7* dd = nullptr;
    IDirectDrawSurface7* src = nullptr;
    IDirectDrawSurface7* dst = nullptr;

    Surfaces(int w, int h) {
        DirectDrawCreateEx(nullptr, &dd);
        src = make(w, h, picture(w, h, 1));
        dst = make(w, h, picture(w, h, 2));
        DDCOLORKEY k;
        k.dwColorSpaceLowValue = k.dwColorSpaceHighValue = kKey;
        src->SetColorKey(DDCKEY_SRCBLT, &k);
    }
    ~Surfaces() {
        src->Release();
        dst->Release();
        dd->Release();
    }
    IDirectDrawSurface7* make(int w, int h, const std::vector<std::uint32_t>& pixels) {
        DDSURFACEDESC2 d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = DWORD(w);
        d.dwHeight = DWORD(h);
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
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<std::uint8_t*>(l.lpSurface) + std::size_t(l.lPitch) * std::size_t(y),
                        pixels.data() + std::size_t(y) * std::size_t(w), std::size_t(w) * 4);
        s->Unlock(nullptr);
        return s;
    }
};

void bytes(benchmark::State& state, int w, int h) {
    state.SetBytesProcessed(std::int64_t(state.iterations()) * w * h * 4);
}

void BM_KeyedBlit_kv2D(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Surfaces s(w, h);
    for (auto _ : state) benchmark::DoNotOptimize(kv_2D_IntersectBlt(s.dst, 0, 0, nullptr, s.src, nullptr, TRUE));
    bytes(state, w, h);
}

void BM_KeyedBlit_SDL2(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    auto srcPixels = picture(w, h, 1), dstPixels = picture(w, h, 2);
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(srcPixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(dstPixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGB888);
    SDL_SetColorKey(src, SDL_TRUE, kKey);
    for (auto _ : state) {
        SDL_Rect r{0, 0, w, h};
        benchmark::DoNotOptimize(SDL_BlitSurface(src, nullptr, dst, &r));
    }
    bytes(state, w, h);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

void BM_Memcpy(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    auto src = picture(w, h, 1), dst = picture(w, h, 2);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * 4);
        benchmark::ClobberMemory();
    }
    bytes(state, w, h);
}

void BM_AlphaDraw_kv2D(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Surfaces s(w, h);
    for (auto _ : state) benchmark::DoNotOptimize(kv_2D_AlphaDraw(s.dst, s.src, 0, 0, kAlpha, FALSE));
    bytes(state, w, h);
}

void BM_AlphaDraw_pixmanOver(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    auto srcPixels = picture(w, h, 1), dstPixels = picture(w, h, 2);
    for (auto& p : srcPixels) p = p == kKey ? 0 : (p | 0xFF000000);  // key pixels transparent, the rest opaque
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, srcPixels.data(), w * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, dstPixels.data(), w * 4);
    const pixman_color_t weight{0, 0, 0, std::uint16_t((256 - kAlpha) * 256)};
    pixman_image_t* mask = pixman_image_create_solid_fill(&weight);
    for (auto _ : state) pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, w, h);
    bytes(state, w, h);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    pixman_image_unref(mask);
}

// The plainer yardstick: OVER of the same source without the weight.
void BM_AlphaDraw_pixmanOverNoMask(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    auto srcPixels = picture(w, h, 1), dstPixels = picture(w, h, 2);
    for (auto& p : srcPixels) p = p == kKey ? 0 : (p | 0xFF000000);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, srcPixels.data(), w * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, dstPixels.data(), w * 4);
    for (auto _ : state) pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
    bytes(state, w, h);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

void sizes(benchmark::internal::Benchmark* b) { b->Args({136, 44})->Args({816, 718}); }

BENCHMARK(BM_KeyedBlit_kv2D)->Apply(sizes);
BENCHMARK(BM_KeyedBlit_SDL2)->Apply(sizes);
BENCHMARK(BM_Memcpy)->Apply(sizes);
BENCHMARK(BM_AlphaDraw_kv2D)->Apply(sizes);
BENCHMARK(BM_AlphaDraw_pixmanOver)->Apply(sizes);
BENCHMARK(BM_AlphaDraw_pixmanOverNoMask)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
    std::vector<qvbench::RatioRule> rules;
    for (const char* size : {"/136/44", "/816/718"}) {
        const std::string s = size;
        rules.push_back({"BM_KeyedBlit_kv2D" + s, "BM_Memcpy" + s, 1.5});
        rules.push_back({"BM_KeyedBlit_kv2D" + s, "BM_KeyedBlit_SDL2" + s, 0.33});
        rules.push_back({"BM_AlphaDraw_kv2D" + s, "BM_AlphaDraw_pixmanOver" + s, 1.0});
        rules.push_back(
            {"BM_AlphaDraw_kv2D" + s, "BM_AlphaDraw_pixmanOverNoMask" + s, 0, qvbench::Goal::AtMost, false});
    }
    return qvbench::runWithRatios(argc, argv, rules, qvbench::interleavedRepetitions());
}
