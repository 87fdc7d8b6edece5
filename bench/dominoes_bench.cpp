// Dominoes on the offscreen platform: the whole table with all 25 tiles repainted through the widgets
// against one QPainter pass drawing the same picture straight into an image of the window's pixel
// format, tile faces, bevels, cells and letters with QPainter's own calls (target: within 2x); the
// frame's time is shown beside the 16.7 ms of 60 frames a second. A drag frame (one pointer move over a
// tile in the hand and the repaint of what it uncovers and covers) is shown beside it for information:
// it paints a few tiles, the pass the whole table. Repetitions are interleaved by default.
// The module's start is measured with the others' in module_start_bench.
#include <benchmark/benchmark.h>

#include "ChildUnit.h"
#include "db/testdb.h"
#include "tsPublic.h"
#include "ui/clock.h"
#include "ui/prompter.h"

#include "qvtest/app.h"
#include "ratio.h"
#include "window.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <chrono>
#include <memory>

namespace {

QApplication& app() { return qvtest::benchApp("dominoes_bench"); }

struct Fixture {
    qv::testdb::TempDatabase db;
    qv::ui::ScriptedPrompter prompter;
    qv::ui::SeededRandom random{3};
    qv::shared::Systems systems;

    Fixture() {
        qv::shared::SetLauncherDir(db.dir());
        db.addWords(60, QStringLiteral("word"), 4, 1);
        systems.UserID = db.addUser({QStringLiteral("u1"), QStringLiteral("小明")});
        systems.DefBook = QStringLiteral("4");
        systems.DefClass = QStringLiteral("1");
        systems.GroupSize = 30;
        systems.OrderMode = qv::shared::woAlphabet;
        systems.Connection = &db.connection();
    }
};

void send(QWidget* on, QEvent::Type type, Qt::MouseButton b, Qt::MouseButtons held, QPoint at) {
    QMouseEvent e(type, at, on->mapToGlobal(at), b, held, Qt::NoModifier);
    QCoreApplication::sendEvent(on, &e);
}

// A table with all 25 tiles dealt, the first laid in the middle, and tile 1 held by the pointer.
struct Table {
    Fixture f;
    std::unique_ptr<qv::dominoes::TChildFrm> w = std::make_unique<qv::dominoes::TChildFrm>();
    Table() {
        w->ApplySystems(f.systems);
        w->resize(1280, 800);
        w->show();
        QApplication::processEvents();
        w->sbNew()->click();
        for (int i = 6; i < 25; ++i) w->sbFetch()->click();
        // Spread the hand over the table so the pass below has every tile to draw.
        for (int i = 0; i < 25; ++i) {
            QWidget* c = w->tile(i)->Cells()[0];
            send(c, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {4, 4});
            send(c, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton,
                 QPoint(4, 4) + QPoint(40 + (i % 4) * 220, 20 + (i / 4) * 100) - w->tile(i)->pos());
            if (i == 0) send(c, QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton, {4, 4});
            send(c, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {4, 4});
        }
        QApplication::processEvents();
    }
};

void BM_DragFrame(benchmark::State& state) {
    app();
    Table t;
    QWidget* back = t.w->pBack();
    qv::shared::TWordStyle* held = t.w->tile(1);
    QWidget* cell = held->Cells()[0];
    const QPoint grab(4, 4);
    send(cell, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, grab);
    int step = 0;
    for (auto _ : state) {
        const QRect before = held->geometry();
        // Back and forth across the table, 6 pixels a frame.
        const int dx = (step++ / 100) % 2 ? -6 : 6;
        send(cell, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, grab + QPoint(dx, 0));
        back->repaint(before.united(held->geometry()));
    }
    send(cell, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, grab);
}

// The worst frame: every widget of the table marked and painted in one pass of the window, as after
// a resize (a repaint of the table alone paints nothing under its opaque tiles).
void BM_WholeTableRepaint(benchmark::State& state) {
    app();
    Table t;
    QList<QWidget*> table = t.w->pBack()->findChildren<QWidget*>();
    table << t.w->pBack();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (QWidget* w : table) w->update();
        QCoreApplication::processEvents();
    }
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    if (state.iterations() > 0)
        qvbench::ratio(state, "BM_WholeTableRepaint: a frame", spent.count() / double(state.iterations()),
                       "a 16.7 ms frame (60 a second)", "ms");
}

// A one-pixel bevel as the tiles and cells draw it: `light` on the top and left edges, `dark` on the
// others.
void bevel(QPainter& p, const QRect& r, const QColor& light, const QColor& dark) {
    const QLine lit[] = {{r.topLeft(), r.topRight()}, {r.topLeft(), r.bottomLeft()}};
    const QLine shaded[] = {{r.bottomLeft(), r.bottomRight()}, {r.topRight(), r.bottomRight()}};
    p.setPen(light);
    p.drawLines(lit, 2);
    p.setPen(dark);
    p.drawLines(shaded, 2);
}

// The reference: the table's picture (smoothed to the table's size once, as the window keeps it) and
// every shown tile drawn straight with QPainter in one pass, tile by tile in the order they lie: its
// face and bevel, then each cell's white square, its bevel and its letter.
void BM_OnePainterPass(benchmark::State& state) {
    app();
    Table t;
    QWidget* back = t.w->pBack();
    QImage target(back->size(), qvbench::windowFormat(*t.w));
    QPixmap picture(back->size());
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(picture.rect(), t.w->iBack()->pixmap());
    }
    const QColor frameDark(64, 64, 64), cellDark(128, 128, 128);
    for (auto _ : state) {
        QPainter p(&target);
        p.drawPixmap(0, 0, picture);
        for (int i = 0; i < 25; ++i) {
            qv::shared::TWordStyle* tile = t.w->tile(i);
            if (!tile->isVisible()) continue;
            const QRect r = tile->geometry();
            p.fillRect(r, tile->Color().isValid() ? tile->Color() : tile->palette().color(QPalette::Window));
            bevel(p, r, Qt::white, frameDark);
            p.setFont(tile->font());
            for (qv::shared::TWordCell* c : tile->Cells()) {
                const QRect cell = c->geometry().translated(r.topLeft());
                p.fillRect(cell, Qt::white);
                bevel(p, cell, cellDark, Qt::white);
                if (c->Caption().isSpace()) continue;
                p.setPen(Qt::black);
                p.drawText(cell, Qt::AlignCenter, QString(c->Caption()));
            }
        }
        p.end();
        benchmark::DoNotOptimize(target.bits());
    }
}

}  // namespace

BENCHMARK(BM_DragFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeTableRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OnePainterPass)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return qvbench::runWithRatios(argc, argv,
                                  {{"BM_WholeTableRepaint", "BM_OnePainterPass", 2.0},
                                   {"BM_DragFrame", "BM_OnePainterPass", 0, qvbench::Goal::AtMost, false}},
                                  qvbench::interleavedRepetitions());
}
