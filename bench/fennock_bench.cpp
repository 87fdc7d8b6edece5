// The hand game: a running round's frames through tobrin (a deal and the 22 steps of its slide, each
// presented) against memcpy of as many frames' bytes into two frame buffers in turn; a fade's frame
// against the same frame drawn by a plain QPainter pass (within 2x, as the other windows' frames against
// theirs); and the process's CPU while a round runs with no input, under 10% of one core, beside a bare
// window sliding in the same row for scale. memcpy draws nothing: it stands for writing every pixel of
// each frame once, where the frames also make the dealt cards' pictures, blend shadows and send the board.
#include "qvtest/app.h"
#include "frames.h"
#include "ratio.h"
#include "window.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPaintEvent>
#include <QTimer>
#include <QImage>
#include <QPainter>

#include "Fennock.h"
#include "Pictures.h"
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

// A fade's frame: 48 still cards, the player at column 3 with the base marker and its shadow under it,
// and two matched cards at the bottom of column 2 fading a step further each frame, as a match fades
// (from weight 32 to 256 and again).
constexpr int kFadeColumn = 2, kFadeRows[] = {8, 9};

int fadeWeight(int frame) { return 2 * kBoardCardFadeStart + kBoardCardFadeStart * (frame % 15); }

void BM_FadeFrame(benchmark::State& state) {
    Game g;
    RoundModel& r = g.form->round();
    r.startForTest(GameOpt{});
    for (int c = 0; c < 6; ++c)
        for (int row = 0; row < 8; ++row)
            r.placeForTest(c, row, c * 10 + row, row % 2 ? kBoardCardWord : kBoardCardMeaning, "card");
    for (int row : kFadeRows) r.placeForTest(kFadeColumn, row, 99, fadeWeight(0), "fading");
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // The round fades its matched cards in place, as here.
        for (int row : kFadeRows) const_cast<BoardCard*>(r.card(kFadeColumn, row))->kind = fadeWeight(frame);
        r.redraw();
        g.form->present();
    }
    state.SetLabel("one frame: 48 still cards, 2 fading, presented");
}
BENCHMARK(BM_FadeFrame)->Unit(benchmark::kMicrosecond);

// The same frame drawn by a plain QPainter pass into an image of the window's format: the frame's still
// part (background, the 48 cards and their shadows) drawn once and kept, as a QPainter program would;
// each frame puts the still part back under the places it draws again (the fading cards, the base
// marker and its shadow) and draws them there, the fading cards at their weight, the shadow at the
// shadows' 120 of 256, the keyed pictures through their transparent key pixels; then it asks a window
// of the field's size to repaint those places, as the game's present does.
void BM_FadeFramePainter(benchmark::State& state) {
    app();
    constexpr int kW = RoundModel::kCardWidth, kH = RoundModel::kCardHeight;
    const QImage strip = keyed(cardStrip()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto card = [&](int i) { return strip.copy(i * kW, 0, kW, kH); };
    const QImage meaning = card(0), word = card(1), marker = card(2), shadow = card(3);
    QWidget field;
    field.resize(qvbench::kFieldWidth, qvbench::kFieldHeight);
    field.show();
    QCoreApplication::processEvents();  // painted once, so its backing store has its format
    QImage still(field.size(), qvbench::windowFormat(field));
    if (still.isNull()) {
        state.SkipWithError("no image of the window's format");
        return;
    }
    {
        QPainter p(&still);
        p.drawImage(0, 0, background(still.width(), still.height()));
        for (int c = 0; c < 6; ++c)
            for (int row = 0; row < 8; ++row) {
                p.setOpacity((256 - 136) / 256.0);
                p.drawImage(c * kW + 1, row * kH + 1, shadow);
                p.setOpacity(1);
                p.drawImage(c * kW, row * kH, row % 2 ? word : meaning);
            }
    }
    QImage frameImage = still;
    // Where the game's board puts the base marker and its shadow under the player's column.
    const QPoint markerAt(RoundModel::kStartColumn * kW, 667), markerShadowAt = markerAt + QPoint(1, 1);
    const QRect places[] = {{QPoint(kFadeColumn * kW, kFadeRows[0] * kH), QSize(kW, kH)},
                            {QPoint(kFadeColumn * kW, kFadeRows[1] * kH), QSize(kW, kH)},
                            QRect(markerAt, QSize(kW, kH)).united(QRect(markerShadowAt, QSize(kW, kH)))};
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        QPainter p(&frameImage);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& place : places) p.drawImage(place.topLeft(), still, place);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setOpacity((256 - 120) / 256.0);
        p.drawImage(markerShadowAt, shadow);
        p.setOpacity(1);
        p.drawImage(markerAt, marker);
        p.setOpacity((256 - std::min(fadeWeight(frame), 256)) / 256.0);
        for (int i = 0; i < 2; ++i) p.drawImage(places[i].topLeft(), word);
        p.end();
        for (const QRect& place : places) field.update(place);
        benchmark::DoNotOptimize(frameImage.constBits());
    }
    state.SetLabel("the same frame with QPainter");
}
BENCHMARK(BM_FadeFramePainter)->Unit(benchmark::kMicrosecond);

constexpr int kIdleMs = 2000;

// A running round on the real clock with no input for two seconds, frames presented whenever the loop
// is about to wait (as the launcher's idle call does). The two seconds start just after the round's
// first deal, so they hold that row's slide, drawn frame by frame, and then the wait for the next deal.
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
    qvbench::idleLoad(state, kIdleMs);
    QObject::disconnect(c);
    if (r.offset() != 0) state.SkipWithError("the slide did not reach its place");
    state.counters["slide_frames"] = slideFrames;
    qvbench::verdict(state, "BM_IdleRoundCpu: share of one core", state.counters["cpu_percent"], "%", "", 10);
}
BENCHMARK(BM_IdleRoundCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// For scale, the same two seconds done plainly: a bare window of the play field where a dealt row of six cards
// with their shadows (drawn once into a picture of its own) slides in as the round's does, 2 pixels
// every 20 ms for 22 steps, each step repainting the band it moves in (the background and the row),
// then nothing until the next deal.
class SlidingRow : public QWidget {
public:
    SlidingRow() : back_(background(qvbench::kFieldWidth, qvbench::kFieldHeight)) {
        constexpr int kW = RoundModel::kCardWidth, kH = RoundModel::kCardHeight;
        resize(back_.size());
        setAttribute(Qt::WA_OpaquePaintEvent);
        const QImage strip = keyed(cardStrip()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        row_ = QImage(width(), kH + 1, QImage::Format_ARGB32_Premultiplied);
        row_.fill(Qt::transparent);
        {
            QPainter p(&row_);
            for (int c = 0; c < 6; ++c) {
                p.setOpacity((256 - 136) / 256.0);
                p.drawImage(c * kW + 1, 1, strip, 3 * kW, 0, kW, kH);
                p.setOpacity(1);
                p.drawImage(c * kW, 0, strip, (c % 2) * kW, 0, kW, kH);
            }
        }
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (++step_ == kSteps) timer_.stop();
            update(band());
        });
    }
    // The deal: the row starts to slide in.
    void deal() { timer_.start(RoundModel::kScrollStepMs); }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.drawImage(e->rect().topLeft(), back_, e->rect());
        p.drawImage(0, offset(), row_);
    }

private:
    static constexpr int kSteps = 22;
    int offset() const { return -RoundModel::kCardHeight + 2 * step_; }
    QRect band() const { return {0, 0, width(), row_.height()}; }
    QImage back_, row_;
    QTimer timer_;
    int step_ = 0;
};

void BM_IdleSlideCpu(benchmark::State& state) {
    app();
    SlidingRow bare;
    bare.show();
    QCoreApplication::processEvents();  // shown and painted whole, as the game's field is before its deal
    bare.deal();
    qvbench::idleLoad(state, kIdleMs);
}
BENCHMARK(BM_IdleSlideCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// 23 frames of the play field copied, as many as a deal and its slide draw.
void BM_MemcpyFrames(benchmark::State& state) { qvbench::copyFrames(state, int(state.range(0))); }
BENCHMARK(BM_MemcpyFrames)->Arg(23)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return qvbench::runWithRatios(argc, argv,
                                  {{"BM_DealAndSlide", "BM_MemcpyFrames/23", 3.0},
                                   {"BM_FadeFrame", "BM_FadeFramePainter", 2.0},
                                   {"BM_IdleRoundCpu", "BM_IdleSlideCpu", 0, qvbench::Goal::AtMost, false}},
                                  qvbench::interleavedRepetitions());
}
