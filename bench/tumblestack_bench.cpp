// The falling-word window's frame cost and its idle load, on the offscreen platform.
// - One fall tick with the repaint it causes (the dirty cells only, and the whole play area) against
//   one QPainter pass drawing the same pictures and texts into an image: target within 2x.
// - A running game with no input, timers only: target under 5% of one core.
#include "qvtest/app.h"
#include "ChildUnit.h"
#include "db/testdb.h"
#include "mediapak/mediapak.h"
#include "tsPublic.h"
#include "ui/prompter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QImage>
#include <QPainter>
#include <QPushButton>

#include <ctime>
#include <memory>

using qv::tumblestack::CellHeight;
using qv::tumblestack::CellWidth;
using qv::tumblestack::RowCount;
using qv::tumblestack::TChildFrm;
using qv::tumblestack::VisibleRows;

namespace {

QApplication& app() { return qvtest::benchApp("tumblestack_bench"); }

struct Game {
    qv::testdb::TempDatabase db;
    qv::ui::ScriptedPrompter boxes;
    std::unique_ptr<TChildFrm> w;

    Game() {
        app();
        qv::shared::SetLauncherDir(db.dir());
        db.begin();
        db.addWords(200, QStringLiteral("word"), 4, 1);
        db.commit();
        qv::shared::Systems s;
        s.UserID = db.addUser({QStringLiteral("u"), QStringLiteral("U")});
        s.DefBook = QStringLiteral("4");
        s.DefClass = QStringLiteral("1");
        s.GroupSize = 50;
        s.Connection = &db.connection();
        w = std::make_unique<TChildFrm>();
        w->ApplySystems(s);
        w->resize(1280, 800);
        w->show();
        w->sbNew()->click();
        while (w->board().turning()) w->tTurnTimer();
        while (w->board().fallSlot() < 5) w->tMoveTimer();
        // Mapped and painted once, so a repaint paints.
        QCoreApplication::processEvents();
        w->repaint();
    }
    ~Game() {
        w->tMove().stop();
        w.reset();
        qv::shared::SetLauncherDir({});
    }
    // A fall step that moves the word (a landing would start the next one at the top).
    void tick() {
        if (w->board().fallSlot() > 8) {
            w->sbNew()->click();
            while (w->board().turning()) w->tTurnTimer();
        }
        w->tMoveTimer();
    }
};

void BM_FallTickRepaintDirty(benchmark::State& state) {
    Game g;
    for (auto _ : state) {
        g.tick();
        QCoreApplication::processEvents();  // paints what the tick moved
    }
}

void BM_FallTickRepaintPlayArea(benchmark::State& state) {
    Game g;
    for (auto _ : state) {
        g.tick();
        g.w->pBack()->repaint();
    }
}

// The same picture drawn directly: backdrop, meaning column, ten meaning cells with their texts,
// the word column and its cells with their words.
void BM_OnePainterPass(benchmark::State& state) {
    Game g;
    const QSize size = g.w->pBack()->size();
    const QPixmap bottom = qv::media::bitmapPicture(QStringLiteral("Bottom"));
    const QPixmap column = qv::media::jpegPicture(QStringLiteral("TumblePic"));
    const QPixmap sBack = qv::media::jpegPicture(QStringLiteral("sBack"));
    const QPixmap wBack = qv::media::jpegPicture(QStringLiteral("wBack"));
    const QFont meaningFont = g.w->view(0, 0)->font();
    const QFont wordFont = g.w->view(0, 1)->font();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    const QRect wordColumn = g.w->pWord()->geometry();
    for (auto _ : state) {
        QPainter p(&image);
        p.drawPixmap(QRect(QPoint(0, 0), size), bottom);
        p.drawPixmap(g.w->iAcceBack()->geometry(), column);
        p.setFont(meaningFont);
        for (int r = 0; r < VisibleRows; ++r) {
            const QRect cell(g.w->board().meaningRecord(r).X, g.w->board().meaningRecord(r).Y, CellWidth, CellHeight);
            p.drawPixmap(cell, sBack);
            p.drawText(cell, Qt::AlignCenter | Qt::TextWordWrap, g.w->board().meaningLabel(r).text);
        }
        p.fillRect(wordColumn, QColor(0x0a, 0x24, 0x6a));
        p.setFont(wordFont);
        for (int s = 0; s <= g.w->board().fallSlot(); ++s) {
            const QRect cell(wordColumn.x() + g.w->board().wordRecord(s).X, g.w->board().slot(s).top, CellWidth,
                             CellHeight);
            p.drawPixmap(cell, wBack);
            p.drawText(cell, Qt::AlignCenter, g.w->board().slot(s).text);
        }
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Three seconds of a running game at the default fall interval, nothing pressed.
void BM_IdleGameCpu(benchmark::State& state) {
    Game g;
    for (auto _ : state) {
        const double cpu0 = processSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        const double wallSeconds = double(wall.elapsed()) / 1000;
        state.counters["cpu_percent"] = 100 * (processSeconds() - cpu0) / wallSeconds;
        state.SetIterationTime(wallSeconds);
    }
}

}  // namespace

BENCHMARK(BM_FallTickRepaintDirty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FallTickRepaintPlayArea)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OnePainterPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleGameCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
