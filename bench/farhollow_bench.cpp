// One frame of the card fade as the window runs it (the table under each of the two faces blended
// onto it at the frame's constant alpha, then both faces turned into the pixmaps the window shows)
// against one QPainter pass doing that blend straight into the two cards' pixmaps, which leaves the
// same pixels ready to show. Target: within 2x. For scale, a plain QPainter pass drawing the two
// faces onto the table. Repetitions are interleaved by default.
#include "CardPaint.h"

#include <benchmark/benchmark.h>

#include "qvtest/qapp.h"
#include "ratio.h"

#include <QGuiApplication>
#include <QPainter>

namespace {

using qv::farhollow::CardGame;

struct Scene {
    QImage table;
    QImage faces[2];
    QPoint at[2] = {{340, 75}, {480, 215}};
    Scene() {
        table = QImage(970, 720, QImage::Format_RGB32);
        QPainter p(&table);
        QLinearGradient g(0, 0, 970, 720);
        g.setColorAt(0, QColor(120, 190, 200));
        g.setColorAt(1, QColor(220, 240, 240));
        p.fillRect(table.rect(), g);
        faces[0] = qv::farhollow::paintFace(QStringLiteral("weekend"), qv::farhollow::kWordCard, 120, 60);
        faces[1] = qv::farhollow::paintFace(QStringLiteral("n. 周末"), qv::farhollow::kMeaningCard, 120, 60);
    }
};

QApplication& app() { return qvtest::benchApp("farhollow_bench"); }

// Frames 1 to 31 over and over, each running `perFace` on both faces with the frame's alpha.
template <class PerFace>
void frames(benchmark::State& state, PerFace perFace) {
    app();
    Scene s;
    int frame = 1;
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) perFace(s, i, CardGame::fadeAlpha(frame));
        benchmark::ClobberMemory();
        frame = frame % 31 + 1;
    }
}

void FadeFrame(benchmark::State& state) {
    frames(state, [](Scene& s, int i, int alpha) {
        qv::farhollow::blendPiece(s.faces[i], s.table, s.at[i], alpha);
        benchmark::DoNotOptimize(QPixmap::fromImage(s.faces[i]));
    });
}

void QPainterBlendPass(benchmark::State& state) {
    app();
    Scene s;
    QPixmap faces[2] = {QPixmap::fromImage(s.faces[0]), QPixmap::fromImage(s.faces[1])};
    int frame = 1;
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            QPainter p(&faces[i]);
            p.setOpacity(CardGame::fadeAlpha(frame) / 255.0);
            p.drawImage(QPoint(0, 0), s.table, QRect(s.at[i], faces[i].size()));
        }
        benchmark::ClobberMemory();
        frame = frame % 31 + 1;
    }
}

void QPainterDrawPass(benchmark::State& state) {
    app();
    Scene s;
    for (auto _ : state) {
        QPainter p(&s.table);
        for (int i = 0; i < 2; ++i) p.drawImage(s.at[i], s.faces[i]);
        p.end();
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(FadeFrame);
BENCHMARK(QPainterBlendPass);
BENCHMARK(QPainterDrawPass);

int main(int argc, char** argv) {
    return qvbench::runWithRatios(
        argc, argv,
        {{"FadeFrame", "QPainterBlendPass", 2.0}, {"FadeFrame", "QPainterDrawPass", 0, qvbench::Goal::AtMost, false}},
        qvbench::interleavedRepetitions());
}
