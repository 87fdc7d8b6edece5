// The window as the round's host: the words of the chosen grades, the cards' pictures and their
// fonts, and what the round draws, sends and ends.
#include "MainUnit.h"

#include <QPushButton>
#include <QStringList>
#include <QTextLayout>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "GameLook.h"
#include "TextFit.h"
#include "db/db.h"
#include "text/qgb2312.h"
#include "tobrin/tobrin.h"
#include "win/gdi.h"

namespace qv::fennock {

namespace {

// Card text keeps clear of the card's rounded frame.
constexpr int kCardTextWidth = kCardW - 2 * 7;
constexpr int kMeaningPx = 14;
constexpr int kMeaningFontSteps = 3;  // 14, 12 and 10 pixels
constexpr int kWordPx = 24;

// The lines Qt's word wrap makes of `text` at `width` (breaks between words only), and the widest.
QStringList wrapWords(const QString& text, const QFont& font, int width, int* widest) {
    QTextLayout layout(text, font);
    QStringList lines;
    *widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        *widest = std::max(*widest, int(std::ceil(line.naturalTextWidth())));
    }
    layout.endLayout();
    return lines;
}

}  // namespace

std::optional<std::vector<WordRow>> TMainForm::queryWords(const std::vector<int>& books) {
    if (!info_.Connection || books.empty()) return std::vector<WordRow>{};
    QStringList tags;
    for (int b : books) tags << QString::number(b);  // numbers only: they come from gradeBooks
    try {
        qv::db::DataSet ds(info_.Connection);
        ds.open(QStringLiteral("select ID, 单词, 词意 from TWord where Tag in (%1)").arg(tags.join(QLatin1Char(','))));
        std::vector<WordRow> rows;
        for (ds.first(); !ds.eof(); ds.next())
            rows.push_back({ds.value(QStringLiteral("ID")).toInt(), ds.value(QStringLiteral("单词")).toString(),
                            ds.value(QStringLiteral("词意")).toString()});
        return rows;
    } catch (const qv::db::DbError& e) {
        postBox(QStringLiteral("读取单词出错: ") + qv::db::describeError(e), true);
        return std::nullopt;
    }
}

HFONT TMainForm::wordFont(int px) {
    const int i = std::clamp((px - kMinWordFontPx) / 4, 0, int(wordFonts_.size()) - 1);
    if (!wordFonts_[std::size_t(i)])
        wordFonts_[std::size_t(i)] = qv::win::fontFromQFont(gameFont("Times New Roman", kMinWordFontPx + 4 * i));
    return wordFonts_[std::size_t(i)];
}

HFONT TMainForm::meaningFont(int px) {
    const int i = std::clamp((kMeaningPx - px) / 2, 0, kMeaningFontSteps - 1);
    if (!meaningFonts_[std::size_t(i)])
        meaningFonts_[std::size_t(i)] = qv::win::fontFromQFont(gameFont("SimSun", kMeaningPx - 2 * i));
    return meaningFonts_[std::size_t(i)];
}

IDirectDrawSurface7* TMainForm::makePicture(int kind, const QByteArray& text) {
    if (!drawing_) return nullptr;
    const QString t = qv::text::fromGb2312(text);
    QStringList lines;
    int px = 0;
    if (kind == kBoardCardMeaning) {
        // The meaning in lines of the card's inner width, smaller when two lines do not hold it.
        for (int step = 0; step < kMeaningFontSteps; ++step) {
            px = kMeaningPx - 2 * step;
            const QFont f = gameFont("SimSun", px);
            lines = qv::shared::meaningLines(t, kCardTextWidth, qv::shared::widthIn(f));
            if (lines.size() * QFontMetrics(f).height() <= kCardH) break;
        }
    } else {
        // The word font shrinks until the word, wrapped between words, fits the card's inner box.
        px = fitWordFont(kWordPx, [&](int size) {
            const QFont f = gameFont("Times New Roman", size);
            int widest = 0;
            lines = wrapWords(t, f, kCardTextWidth, &widest);
            return widest <= kCardTextWidth && lines.size() * QFontMetrics(f).height() <= kCardH;
        });
        int widest = 0;
        lines = wrapWords(t, gameFont("Times New Roman", px), kCardTextWidth, &widest);
    }
    // Broken here, so the card's own word wrap over its full width never joins them again.
    const QByteArray drawn = qv::text::toGb2312(lines.join(QLatin1Char('\n')));
    IDirectDrawSurface7* s = nullptr;
    CreateWord(kind, drawn.constData(), meaningFont(kind == kBoardCardMeaning ? px : kMeaningPx), wordFont(px),
               RGB(0, 0, 0), &s);
    return s;
}

void TMainForm::deletePicture(IDirectDrawSurface7* picture) {
    if (drawing_ && picture) DeleteSurf(&picture);
}

void TMainForm::grayPair(IDirectDrawSurface7* a, IDirectDrawSurface7* b) {
    if (drawing_) GrayBox(a, b);
}

void TMainForm::showPair(const QByteArray& text) {
    if (drawing_) DrawWord(text.constData(), stripFont_, RGB(0, 0, 0));
}

void TMainForm::draw(BoardCard** board, BoardCard** hand, int offsetY, int column) {
    if (!drawing_) return;
    DrawTo(board, hand, offsetY, column);
    dirty_ = true;
}

void TMainForm::pause(int ms) {
    // The fade runs to its end inside one event, as the round expects.
    QThread::msleep(ulong(ms));
}

void TMainForm::sendBoard(BoardCard** board, int score) { SendRemote(board, score); }

void TMainForm::sendLost() { SendLost(); }

void TMainForm::showResult(bool lost) {
    if (drawing_) {
        DrawWin(lost ? 1 : 0);
        dirty_ = true;
    }
    roundOver();
    session_->roundEnded();
}

void TMainForm::roundOver() {
    present();
    ReStartButton->hide();
    clock_->stop();
}

}  // namespace qv::fennock
