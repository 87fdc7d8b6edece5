// The two-board duel's frame cost on the offscreen platform: one fall tick with both boards
// repainted, against one QPainter pass drawing the same two boards with QPainter's own calls into an
// image of the window's pixel format (target within 2x): the panel colour, the backdrop stretched to its
// size once, the cell pictures, the meanings laid out once as their cells fit them, and the words.
// Repetitions are interleaved by default.
#include "qvtest/app.h"
#include "ChildUnit.h"
#include "TextFit.h"
#include "db/testdb.h"
#include "mediapak/mediapak.h"
#include "tsPublic.h"
#include "ui/fonts.h"
#include "ui/prompter.h"

#include "ratio.h"
#include "window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPushButton>

#include <memory>

using namespace qv::tumbleduel;
using qv::fallboard::CellHeight;
using qv::fallboard::CellTextInsetX;
using qv::fallboard::CellTextInsetY;
using qv::fallboard::CellWidth;
using qv::fallboard::FallBoard;
using qv::fallboard::Picture;
using qv::fallboard::RowCount;
using qv::fallboard::VisibleRows;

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

// A picture stretched to the size it is shown at, as a scaled drawPixmap stretches it.
QPixmap stretched(const QPixmap& picture, QSize size) {
    QPixmap out(size);
    QPainter p(&out);
    p.drawPixmap(out.rect(), picture);
    return out;
}

// The reference's own things, made once: the pictures decoded, the backdrop at its shown size, a font
// for each size and each meaning laid out as its cell fits it (its size and lines).
struct DirectPainter {
    QPixmap backdrop;
    QHash<QByteArray, QPixmap> pictures;
    QHash<int, QFont> fonts;
    QHash<QString, qv::shared::FittedLayout> meanings;

    explicit DirectPainter(int height)
        : backdrop(stretched(qv::media::jpegPicture(QStringLiteral("TumblePic")),
                             QSize(BoardGeometry::kBackdropWidth, height))) {}

    const QPixmap& picture(const char* name) {
        auto it = pictures.find(name);
        if (it == pictures.end()) it = pictures.insert(name, qv::media::jpegPicture(QString::fromLatin1(name)));
        return *it;
    }
    const QFont& font(int pointSize) {
        auto it = fonts.find(pointSize);
        if (it == fonts.end()) {
            QFont f(qv::ui::installedFace(QStringLiteral("宋体")));
            f.setPointSize(pointSize);
            f.setBold(true);
            it = fonts.insert(pointSize, f);
        }
        return *it;
    }
    const qv::shared::FittedLayout& meaning(const QString& text, QSize box) {
        auto it = meanings.find(text);
        if (it == meanings.end()) it = meanings.insert(text, qv::shared::fitIntoBox(box, text, font(9)));
        return *it;
    }

    void board(QPainter& p, const FallBoard& b, const BoardGeometry& g, int height) {
        p.fillRect(0, 0, g.width, height, QColor(0x0a, 0x24, 0x6a));
        p.drawPixmap(g.backdropLeft(), 0, backdrop);
        p.setPen(Qt::black);
        for (int r = 0; r < VisibleRows; ++r) {
            if (!b.meaningShown(r)) continue;
            const QRect rect(g.meaningLeft(), qv::fallboard::meaningTop(r), CellWidth, CellHeight);
            if (b.meaningPicture(r) != Picture::None)
                p.drawPixmap(rect.topLeft(), picture(qv::fallboard::pictureName(b.meaningPicture(r))));
            const QRect box = rect.adjusted(CellTextInsetX, CellTextInsetY, -CellTextInsetX, -CellTextInsetY);
            const qv::shared::FittedLayout& m = meaning(b.meaningLabel(r).text, box.size());
            p.setClipRect(box);
            p.setFont(m.font);
            for (int k = 0; k < int(m.lines.size()); ++k)
                p.drawText(QRect(box.left(), box.top() + m.top + k * m.lineHeight, box.width(), m.lineHeight),
                           Qt::AlignCenter, m.lines[k]);
            p.setClipping(false);
        }
        for (int s = 0; s < RowCount; ++s) {
            if (!b.slotShown(s)) continue;
            const FallBoard::Slot& slot = b.slot(s);
            const QRect rect(g.wordLeft(), slot.top, CellWidth, CellHeight);
            if (b.slotPicture(s) != Picture::None)
                p.drawPixmap(rect.topLeft(), picture(qv::fallboard::pictureName(b.slotPicture(s))));
            p.setFont(font(slot.fontSize));
            p.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextWordWrap, slot.text);
        }
        if (b.bursting() && b.selMeaning() >= 0) {
            const bool second = b.burstFrame() != 0;
            p.drawPixmap(g.meaningLeft(), qv::fallboard::meaningTop(b.selMeaning()),
                         picture(second ? "dBurst1" : "dBurst"));
            p.drawPixmap(g.wordLeft(), b.slot(b.selWord()).top, picture(second ? "fBurst1" : "fBurst"));
        }
    }
};

// Both boards drawn straight into one image in one pass with QPainter's own calls.
void BM_OnePainterPass(benchmark::State& state) {
    Game g;
    const int h = g.w->pLeft()->height();
    const int right = g.w->pRight()->x() - g.w->pLeft()->x();
    QImage image(right + BoardGeometry::kPanelWidth, h, qvbench::windowFormat(*g.w));
    DirectPainter direct(h);
    for (auto _ : state) {
        QPainter p(&image);
        direct.board(p, g.w->game().board(Mouse), g.w->pLeft()->geometry(), h);
        p.translate(right, 0);
        direct.board(p, g.w->game().board(Keyboard), g.w->pRight()->geometry(), h);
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
