// The falling-word window's frame cost and its idle load, on the offscreen platform.
// - One fall tick with a repaint of the whole play area against one QPainter pass drawing the same
//   picture into an image: target within 2x. The repaint of only what the tick changed is shown
//   beside it for information (it paints a few cells, the pass the whole area).
// - A running game with no input, timers only, against a bare window where one word cell falls at the
//   same interval and repaints where it was and where it is: the process's CPU time in two seconds of
//   each, target within 2x.
// Repetitions are interleaved by default, so a change of the machine's load falls on both sides.
#include "qvtest/app.h"
#include "ChildUnit.h"
#include "db/testdb.h"
#include "mediapak/mediapak.h"
#include "TextFit.h"
#include "tsPublic.h"
#include "ui/prompter.h"

#include "ratio.h"
#include "window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QTimer>

#include <memory>

using qv::fallboard::CellHeight;
using qv::fallboard::CellTextInsetX;
using qv::fallboard::CellTextInsetY;
using qv::fallboard::FallBoard;
using qv::fallboard::Picture;
using qv::fallboard::CellWidth;
using qv::fallboard::RowCount;
using qv::tumblestack::TChildFrm;
using qv::fallboard::VisibleRows;

namespace {

QApplication& app() { return qvtest::benchApp("tumblestack_bench"); }

// A picture smoothed to the size it is shown at.
QPixmap stretched(const QPixmap& picture, QSize size) {
    QPixmap out(size);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(out.rect(), picture);
    return out;
}

const QPixmap& cellPicture(Picture picture) {
    static QHash<int, QPixmap> decoded;
    auto it = decoded.find(int(picture));
    if (it == decoded.end())
        it = decoded.insert(int(picture),
                            picture == Picture::None
                                ? QPixmap()
                                : qv::media::jpegPicture(QString::fromLatin1(qv::fallboard::pictureName(picture))));
    return *it;
}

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

// The whole play area painted again: its backdrop repainted, so every widget over it paints too (a
// repaint of pBack alone paints nothing where its opaque backdrop covers it).
void BM_FallTickRepaintPlayArea(benchmark::State& state) {
    Game g;
    QWidget* backdrop = g.w->pBack()->findChild<QWidget*>(QStringLiteral("BottomImage"));
    for (auto _ : state) {
        g.tick();
        backdrop->repaint();
    }
}

// The same picture drawn directly, into an image of the window's pixel format: the backdrop and the
// meaning column at their shown sizes (stretched once, as the window keeps them), the ten meaning
// cells with their texts fitted as the cells fit them, the word column and its cells with their words.
void BM_OnePainterPass(benchmark::State& state) {
    Game g;
    const QSize size = g.w->pBack()->size();
    const QRect column = g.w->iAcceBack()->geometry();
    const QPixmap bottom = stretched(qv::media::bitmapPicture(QStringLiteral("Bottom")), size);
    const QPixmap columnPicture = stretched(qv::media::jpegPicture(QStringLiteral("TumblePic")), column.size());
    const QFont meaningFont = g.w->view(0, 0)->font();
    const QFont wordFont = g.w->view(0, 1)->font();
    const FallBoard& board = g.w->board();
    QImage image(size, qvbench::windowFormat(*g.w));
    const QRect wordColumn = g.w->pWord()->geometry();
    for (auto _ : state) {
        QPainter p(&image);
        p.drawPixmap(0, 0, bottom);
        p.drawPixmap(column.topLeft(), columnPicture);
        for (int r = 0; r < VisibleRows; ++r) {
            const QRect cell(board.meaningRecord(r).X, board.meaningRecord(r).Y, CellWidth, CellHeight);
            p.drawPixmap(cell.topLeft(), cellPicture(board.meaningPicture(r)));
            if (!board.meaningShown(r)) continue;
            qv::shared::drawFittedText(p,
                                       cell.adjusted(CellTextInsetX, CellTextInsetY, -CellTextInsetX, -CellTextInsetY),
                                       board.meaningLabel(r).text, meaningFont);
        }
        p.fillRect(wordColumn, QColor(0x0a, 0x24, 0x6a));
        QFont font = wordFont;
        for (int s = 0; s < RowCount; ++s) {
            if (!board.slotShown(s)) continue;
            const QRect cell(wordColumn.x() + board.wordRecord(s).X, board.slot(s).top, CellWidth, CellHeight);
            p.drawPixmap(cell.topLeft(), cellPicture(board.slotPicture(s)));
            font.setPointSize(board.slot(s).fontSize);
            p.setFont(font);
            p.drawText(cell, Qt::AlignCenter | Qt::TextWordWrap, board.slot(s).text);
        }
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

constexpr int kIdleMs = 2000;

// A running game at the default fall interval, nothing pressed.
void BM_IdleGameCpu(benchmark::State& state) {
    Game g;
    qvbench::idleLoad(state, kIdleMs);
}

// The same idle work done plainly: a bare window of the word column's size, one word cell on its
// picture falling a step each fall interval, each step repainting where it was and where it is (the
// column's colour, the picture, the word), a new word starting at the top when it lands.
class FallingCell : public QWidget {
public:
    FallingCell(QSize column, int x, const QPixmap& picture, const QFont& font, const QString& word)
        : x_(x), picture_(picture), word_(word) {
        setFont(font);
        resize(column);
        setAttribute(Qt::WA_OpaquePaintEvent);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const QRect before = cell();
            top_ = top_ + qv::fallboard::FallStepPx + CellHeight > height() ? 0 : top_ + qv::fallboard::FallStepPx;
            update(before.united(cell()));
        });
        timer_.start(qv::fallboard::DefaultFallInterval * 100);
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.fillRect(e->rect(), QColor(0x0a, 0x24, 0x6a));
        p.drawPixmap(cell().topLeft(), picture_);
        p.drawText(cell(), Qt::AlignCenter | Qt::TextWordWrap, word_);
    }

private:
    QRect cell() const { return {x_, top_, CellWidth, CellHeight}; }
    QTimer timer_;
    int x_, top_ = 0;
    QPixmap picture_;
    QString word_;
};

void BM_IdleBareCpu(benchmark::State& state) {
    // The column, the falling cell's picture, font and word, as a game shows them.
    QSize column;
    int x = 0;
    Picture picture = Picture::None;
    QFont font;
    QString word;
    {
        Game g;
        const FallBoard& board = g.w->board();
        const int s = board.fallSlot();
        column = g.w->pWord()->size();
        x = board.wordRecord(s).X;
        picture = board.slotPicture(s);
        font = g.w->view(0, 1)->font();
        font.setPointSize(board.slot(s).fontSize);
        word = board.slot(s).text;
    }
    FallingCell bare(column, x, cellPicture(picture), font, word);
    bare.show();
    qvbench::idleLoad(state, kIdleMs);
}

}  // namespace

BENCHMARK(BM_FallTickRepaintDirty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FallTickRepaintPlayArea)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OnePainterPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleGameCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleBareCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return qvbench::runWithRatios(argc, argv,
                                  {{"BM_FallTickRepaintPlayArea", "BM_OnePainterPass", 2.0},
                                   {"BM_IdleGameCpu", "BM_IdleBareCpu", 2.0},
                                   {"BM_FallTickRepaintDirty", "BM_OnePainterPass", 0, qvbench::Goal::AtMost, false}},
                                  qvbench::interleavedRepetitions());
}
