// Frames of the hand game: DrawTo of a full board (75 still cards, a column of 15 fading cards, three
// cards in the hand, the ready picture) and Flip onto the window's part of the primary, at 816 x 718
// and 32 bits per pixel, against memcpy of the same frame's bytes in one piece into two buffers in turn,
// as frames alternate between the back buffer and the one shown. memcpy draws nothing: it stands for
// writing every pixel of a frame once, where a slide frame copies its rows from two layers (the still
// cards and what lies under them) and blends the fading cards and the shadows at the cards' corners.
// Repetitions run interleaved at random, so each figure and its reference see the same load.
#include "board.h"
#include "pictures.h"
#include "link.h"
#include "tobrin/tobrin.h"
#include "win/window.h"
#include "qvtest/qapp.h"
#include "frames.h"
#include "ratio.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using tobtest::pictureDC;

constexpr int kWidth = qvbench::kFieldWidth, kHeight = qvbench::kFieldHeight;

struct Frame {
    QWidget form;
    HWND draw = nullptr, notify = nullptr;
    std::vector<BoardCard> cards = std::vector<BoardCard>(kBoardSlots + kHandSlots);
    BoardCard* board[kBoardSlots] = {};
    BoardCard* hand[kHandSlots] = {};

    Frame() {
        form.resize(1016, 729);
        auto* panel = new QWidget(&form);
        panel->setGeometry(2, 9, kWidth, kHeight);
        draw = RegisterWindow(panel, [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        notify = RegisterWindow(&form, [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        tobrin::link::setGamePort(0);
        CreateDirectDrawObject(draw, notify, kWidth, kHeight);
        // Cards with rounded (magenta) corners, a shadow, a marker; the background a gradient.
        HDC strip = pictureDC(4 * 136, 44, [](int x, int y) -> std::uint32_t {
            const int cx = x % 136;
            if ((cx < 3 || cx > 132) && (y < 3 || y > 40)) return 0x00FF00FF;
            constexpr std::uint32_t colours[4] = {0x00E0E8FF, 0x00FFF0D0, 0x00C03030, 0x00000000};
            return colours[x / 136];
        });
        HDC ready = pictureDC(104, 32, [](int, int) { return 0x0030C030u; });
        HDC back = pictureDC(kWidth, kHeight, [](int x, int y) { return std::uint32_t((x / 4) << 8 | (y / 3)); });
        HDC results = pictureDC(4 * 187, 57, [](int x, int) { return x % 187 < 2 ? 0x00FF00FFu : 0x00806040u; });
        LoadResource1(strip, ready, back);
        LoadResource2(results);
        HFONT font = CreateFontA(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "SimSun");
        for (int c = 0; c < kBoardColumns; ++c)
            for (int r = 0; r < kBoardRows; ++r) {
                const int kind = c == 2 ? 128 : (r % 2 ? kBoardCardMeaning : kBoardCardWord);
                BoardCard& card = cards[std::size_t(boardIndex(c, r))];
                card = {r, kind, nullptr};
                CreateWord(kind == kBoardCardMeaning ? 1 : -1, r % 2 ? "\xb5\xa5\xb4\xca" : "word", font, font, 0,
                           &card.surface);
                board[boardIndex(c, r)] = &card;
            }
        for (int k = 0; k < kHandSlots; ++k) {
            BoardCard& card = cards[std::size_t(kBoardSlots + k)];
            card = {k, kBoardCardWord, nullptr};
            CreateWord(-1, "hand", font, font, 0, &card.surface);
            hand[k] = &card;
        }
        DrawWord("apple \xc6\xbb\xb9\xfb", font, 0);
        SetReady(1);
        form.show();
    }
    ~Frame() {
        for (BoardCard& c : cards)
            if (c.surface) DeleteSurf(&c.surface);
        ReleaseDirectDrawObject();
    }
};

QApplication& app() { return qvtest::benchApp("tobrin_bench"); }

// The frames the hand game draws most, one after another: a fade (the fading column a step further each
// frame, over the same still cards) and a slide (a newly dealt row moving in, every still card and
// shadow 4 pixels further down each frame).
struct Frames {
    const char* name;
    int frames;
    void (*step)(Frame& f, int i, int& offsetY);
};
const Frames kFade{"fade", 15, [](Frame& f, int i, int& offsetY) {
                       offsetY = 0;
                       for (int r = 0; r < kBoardRows; ++r) f.board[boardIndex(2, r)]->kind = 16 + 16 * i;
                   }};
const Frames kSlide{"slide", 12, [](Frame&, int i, int& offsetY) { offsetY = -44 + 4 * i; }};

void drawFrames(benchmark::State& state, const Frames& frames, bool flip) {
    app();
    Frame f;
    int i = 0, offsetY = 0;
    for (auto _ : state) {
        frames.step(f, i, offsetY);
        i = (i + 1) % frames.frames;
        DrawTo(f.board, f.hand, offsetY, 3);
        if (flip) benchmark::DoNotOptimize(Flip());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * qvbench::kFieldBytes);
}

void BM_MemcpyFrame(benchmark::State& state) { qvbench::copyFrames(state, 1); }
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    for (const Frames* frames : {&kFade, &kSlide}) {
        benchmark::RegisterBenchmark((std::string("BM_DrawToAndFlip/") + frames->name).c_str(), drawFrames, *frames,
                                     true)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_DrawToOnly/") + frames->name).c_str(), drawFrames, *frames, false)
            ->Unit(benchmark::kMicrosecond);
    }
    return qvbench::runWithRatios(argc, argv, {{"BM_DrawTo", "BM_MemcpyFrame", 3.0}},
                                  qvbench::interleavedRepetitions(7));
}
