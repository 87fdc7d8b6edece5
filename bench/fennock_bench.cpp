// The hand game: a running round's frames through tobrin (a deal and the 22 steps of its slide, a frame
// with fading cards, each presented) against memcpy of as many frames' bytes into two frame buffers in
// turn, and the process's CPU while a round runs with no input. memcpy draws nothing: it stands for
// writing every pixel of each frame once, where the frames also make the dealt cards' pictures, blend
// shadows and fading cards and send the board, and a frame that changes little writes less.
#include "qvtest/app.h"
#include "frames.h"
#include "ratio.h"
#include "window.h"
#include <benchmark/benchmark.h>

#include <optional>

#include <QAbstractEventDispatcher>
#include <QApplication>

#include "Fennock.h"
#include "MainUnit.h"
#include "db/testdb.h"
#include "mediapak/mediapak.h"
#include "tobrin/tobrin.h"
#include "ui/clock.h"
#include "win/window.h"

using namespace qv::fennock;

namespace {

QApplication& app() { return qvtest::benchApp("fennock_bench"); }

struct Game {
    enum class Time { Fake, Real };
    // Installed before the round is made, which keeps the clock it finds; none for a round on the
    // real clock.
    std::optional<qv::ui::FakeClock> clock;
    qv::testdb::TempDatabase db;
    QObject launcher;
    TGameLaunchInfo info{};
    TMainForm* form = nullptr;

    explicit Game(Time time = Time::Fake) {
        if (time == Time::Fake) clock.emplace();
        app();
        qv::media::setLauncherDir(db.dir());
        db.addWords(60, QStringLiteral("word"), 0);
        OptionFile(db.dir()).writeOptions(GameOpt{15000, QStringLiteral("0"), 3});
        info = qv::shared::MakeGameLaunchInfo(
            1, QStringLiteral("bench"), &db.connection(),
            RegisterWindow(&launcher, [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; }));
        InitGame(&info);
        form = gameWindow();
        auto notify = [this](int code, LPARAM d) { SendMessage(form->handle(), WM_GAMENOTIFY, WPARAM(code), d); };
        notify(GN_ACCEPTED, 0);
        form->StartButtonClick();
        notify(GN_PEER_READY, 1);
        notify(GN_GAME_DATA_SENT, 0);
    }
    ~Game() {
        form->close();
        QCoreApplication::processEvents();
    }
};

void BM_DealAndSlide(benchmark::State& state) {
    Game g;
    RoundModel& r = g.form->round();
    for (auto _ : state) {
        if (r.card(0, 8)) {  // keep the board from overflowing
            state.PauseTiming();
            r.startForTest(GameOpt{15000, QStringLiteral("0"), 3});
            state.ResumeTiming();
        }
        r.dealNow();  // one DrawTo at offset -44
        g.form->present();
        for (int step = 0; step < 22; ++step) {  // 2 pixels further each 20 ms
            g.clock->advance(RoundModel::kScrollStepMs);
            r.tick();
            g.form->present();
        }
        if (r.offset() != 0) state.SkipWithError("the slide did not reach its place");
    }
    state.SetItemsProcessed(state.iterations() * 23);
    state.SetLabel("frames: one deal and its 22-step slide");
}
BENCHMARK(BM_DealAndSlide)->Unit(benchmark::kMicrosecond);

void BM_FadeFrame(benchmark::State& state) {
    Game g;
    RoundModel& r = g.form->round();
    r.startForTest(GameOpt{});
    for (int c = 0; c < 6; ++c)
        for (int row = 0; row < 8; ++row)
            r.placeForTest(c, row, c * 10 + row, row % 2 ? kBoardCardWord : kBoardCardMeaning, "card");
    for (int row = 8; row < 10; ++row) r.placeForTest(2, row, 99, 16 * (row - 6), "fading");
    for (auto _ : state) {
        r.redraw();
        g.form->present();
    }
    state.SetLabel("one frame: 48 still cards, 2 fading, presented");
}
BENCHMARK(BM_FadeFrame)->Unit(benchmark::kMicrosecond);

// A running round on the real clock with no input for two seconds, frames presented whenever the loop
// is about to wait (as the launcher's idle call does): CPU time over wall time. The two seconds start
// just after the round's first deal, so they hold that row's slide, drawn frame by frame, and then
// the wait for the next deal.
void BM_IdleRoundCpu(benchmark::State& state) {
    Game g(Game::Time::Real);
    const RoundModel& r = g.form->round();
    int slideFrames = 0, lastOffset = r.offset();
    auto c =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, g.form, [&] {
            if (r.offset() != lastOffset) {  // a step of the slide was drawn
                lastOffset = r.offset();
                ++slideFrames;
            }
            Idle();
        });
    double share = 0;
    for (auto _ : state) share = qvbench::runEventLoop(2000).coreShare;
    QObject::disconnect(c);
    if (r.offset() != 0) state.SkipWithError("the slide did not reach its place");
    state.counters["cpu_percent_of_core"] = share * 100;
    state.counters["slide_frames"] = slideFrames;
    qvbench::verdict(state, "BM_IdleRoundCpu", share * 100, "%", "", 10);
}
BENCHMARK(BM_IdleRoundCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

// range(0) frames of the play field copied: 23 for a deal and its slide, 1 for a fading frame.
void BM_MemcpyFrames(benchmark::State& state) { qvbench::copyFrames(state, int(state.range(0))); }
BENCHMARK(BM_MemcpyFrames)->Arg(1)->Arg(23)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return qvbench::runWithRatios(
        argc, argv, {{"BM_DealAndSlide", "BM_MemcpyFrames/23", 3.0}, {"BM_FadeFrame", "BM_MemcpyFrames/1", 1.0}},
        qvbench::interleavedRepetitions(3));
}
