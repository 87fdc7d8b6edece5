// The two-board duel's frame cost on the offscreen platform: one fall tick with both boards
// repainted, against one QPainter pass drawing both boards with the same board painter into an image
// of the window's pixel format (target within 2x). Repetitions are interleaved by default.
#include "qvtest/app.h"
#include "ChildUnit.h"
#include "db/testdb.h"
#include "mediapak/mediapak.h"
#include "tsPublic.h"
#include "ui/prompter.h"

#include "ratio.h"
#include "window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>

#include <memory>

using namespace qv::tumbleduel;

namespace {

QApplication& app() { return qvtest::benchApp("tumbleduel_bench"); }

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
        const int two = db.addUser({QStringLiteral("v"), QStringLiteral("V")});
        s.DefBook = QStringLiteral("4");
        s.DefClass = QStringLiteral("1");
        s.Connection = &db.connection();
        w = std::make_unique<TChildFrm>();
        w->qv::shared::ModuleFrame::ApplySystems(s);
        w->applyPlayers({two, QStringLiteral("v"), QStringLiteral("V"), QStringLiteral("Head002"), 0});
        w->resize(1280, 800);
        w->show();
        w->sbNew()->click();
        while (w->game().board(Mouse).fallSlot() < 5) w->tMoveTimer();
        QCoreApplication::processEvents();
        w->repaint();
    }
    ~Game() {
        w->tMove().stop();
        w.reset();
        qv::shared::SetLauncherDir({});
    }
    // A fall step that moves the words (a full stack starts a new game).
    void tick() {
        if (w->game().board(Mouse).fallSlot() > 8) w->sbNew()->click();
        w->tMoveTimer();
    }
};

void BM_DuelTickRepaintBoards(benchmark::State& state) {
    Game g;
    for (auto _ : state) {
        g.tick();  // marks both boards for repainting, as every tick does
        QCoreApplication::processEvents();
    }
}

// Both boards drawn straight into one image in one pass.
void BM_OnePainterPass(benchmark::State& state) {
    Game g;
    const int h = g.w->pLeft()->height();
    const int right = g.w->pRight()->x() - g.w->pLeft()->x();
    QImage image(right + BoardGeometry::kPanelWidth, h, qvbench::windowFormat(*g.w));
    for (auto _ : state) {
        QPainter p(&image);
        paintBoard(p, g.w->game().board(Mouse), g.w->pLeft()->geometry(), h);
        p.translate(right, 0);
        paintBoard(p, g.w->game().board(Keyboard), g.w->pRight()->geometry(), h);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

}  // namespace

BENCHMARK(BM_DuelTickRepaintBoards)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OnePainterPass)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return qvbench::runWithRatios(argc, argv, {{"BM_DuelTickRepaintBoards", "BM_OnePainterPass", 2.0}},
                                  qvbench::interleavedRepetitions());
}
