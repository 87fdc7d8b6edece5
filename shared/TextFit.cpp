/*
 * Works out how large a text may be drawn and where it breaks so that it fits a place. Widths come
 * from an injected measure, so `fitText` can try sizes from large to small, and `linesAt`,
 * `meaningLines`, `breakLines` and `lineEnd` split the text at each size, all resting on
 * `fittingPrefix`. `fitIntoBox` feeds a real font into that search and works out where the lines
 * go vertically. `drawFitted` then paints the result.
 */
#include "TextFit.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

namespace qv::shared {

int fitFontSize(const QString& text, int start, int width, const SizedMeasure& measure, int minSize) {
    int size = start;
    while (size > minSize && measure(text, size) >= width) --size;
    // A `start` already below `minSize` skips the loop and is raised to `minSize` here.
    return size < minSize ? minSize : size;
}

// `font` is taken by value, so changing its size here leaves the caller's font alone. `minSize`
// itself is never tested, only returned.
int fitFontHeight(QFont font, int start, int height, int minSize) {
    int size = start;
    for (; size > minSize; --size) {
        font.setPointSize(size);
        if (QFontMetrics(font).height() <= height) break;
    }
    return size < minSize ? minSize : size;
}

namespace {

// One character back from `end`, keeping a surrogate pair whole.
int previousBoundary(const QString& text, int end) {
    --end;
    if (end > 0 && text.at(end).isLowSurrogate() && text.at(end - 1).isHighSurrogate()) --end;
    return end;
}

int firstCharLength(const QString& text) {
    return text.size() >= 2 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate() ? 2 : 1;
}

}  // namespace

int fittingPrefix(const QString& text, int width, const Measure& measure) {
    if (text.isEmpty()) return 0;
    int n = int(text.size());
    while (n > 0 && measure(text.left(n)) > width) n = previousBoundary(text, n);
    // When not even the first character fits, it is kept anyway, so callers that cut lines always
    // make progress.
    return n > 0 ? n : firstCharLength(text);
}

namespace {

// Marks that close what comes before them: a line never begins with one.
bool closing(QChar c) { return QStringView(u"）」』】，。；：！？、").contains(c); }

// Where a line of `text` ends: its longest fitting beginning, less the characters that must go down
// with what follows, so the next line neither begins with a closing mark nor is a last line of one
// character. A line that would be left empty keeps what fits.
int lineEnd(const QString& text, int width, const Measure& measure) {
    const int fit = fittingPrefix(text, width, measure);
    const auto poorStart = [&text](int at) {
        // `at == size` means the whole text fits, which is never a poor start. Otherwise the next
        // line is poor if it opens with a closing mark or holds a single character.
        return at < text.size() && (closing(text.at(at)) || at + firstCharLength(text.mid(at)) == text.size());
    };
    int end = fit;
    while (end > 0 && poorStart(end)) end = previousBoundary(text, end);
    return end > 0 ? end : fit;
}

}  // namespace

QStringList breakLines(const QString& text, int width, const Measure& measure) {
    const int first = lineEnd(text, width, measure);
    const QString rest = text.mid(first);
    // `fittingPrefix` returns the rest's full length only when the rest fits whole, so the result
    // has two lines.
    if (fittingPrefix(rest, width, measure) >= rest.size()) return {text.left(first), rest};
    const int second = lineEnd(rest, width, measure);
    return {text.left(first), rest.left(second), rest.mid(second)};
}

QStringList meaningLines(const QString& text, int width, const Measure& measure) {
    if (measure(text) <= width) return {text};
    return breakLines(text, width, measure);
}

QString elideText(const QString& text, int width, const Measure& measure) {
    if (measure(text) <= width) return text;
    // Each candidate beginning is measured with the ellipsis attached. Because `fittingPrefix`
    // keeps at least one character, the result can still be wider than `width`.
    return text.left(fittingPrefix(text, width, [&](const QString& t) { return measure(t + kEllipsis); })) + kEllipsis;
}

namespace {

QStringList linesAt(const QString& text, int width, const Measure& measure) {
    QStringList lines;
    // Every paragraph gives its own lines, including empty ones between consecutive newlines.
    for (const QString& paragraph : text.split(u'\n')) lines += meaningLines(paragraph, width, measure);
    return lines;
}

}  // namespace

FittedText fitText(const QString& text, int start, int width, int height, const SizedMeasure& measure,
                   const std::function<int(int size)>& lineHeight, int minSize) {
    FittedText fit;
    // The lines are rebuilt at each size because the break points depend on the widths at that
    // size. A `start` at or below `minSize` is tried once and kept as given.
    for (fit.size = start;; --fit.size) {
        const Measure at = [&measure, size = fit.size](const QString& t) { return measure(t, size); };
        fit.lines = linesAt(text, width, at);
        if (fit.size <= minSize) break;
        // Example: 3 lines at 20 px each need 60, which fits a height of 64.
        bool fits = int(fit.lines.size()) * lineHeight(fit.size) <= height;
        // Checked per line because the third line of `breakLines` may be wider than `width`.
        for (const QString& line : fit.lines) fits = fits && at(line) <= width;
        if (fits) break;
    }
    return fit;
}

FittedLayout fitIntoBox(QSize size, const QString& text, QFont font, int minSize) {
    // An unchanged copy for the measuring lambdas, since `font` is resized below.
    const QFont base = font;
    const FittedText fit = fitText(
        text, font.pointSize(), size.width(), size.height(), widthAt(base),
        [base](int pointSize) {
            QFont f = base;
            f.setPointSize(pointSize);
            return QFontMetrics(f).height();
        },
        minSize);
    font.setPointSize(fit.size);
    const int lineHeight = QFontMetrics(font).height();
    // `top` centres the block: a box 100 high holding 3 lines of 20 gives 20. It goes negative
    // when the lines at `minSize` overflow, and `drawFitted` clips them.
    return {size, font, fit.lines, (size.height() - int(fit.lines.size()) * lineHeight) / 2, lineHeight};
}

void drawFitted(QPainter& p, QPoint topLeft, const FittedLayout& layout) {
    const QRect box(topLeft, layout.size);
    // `save` and `restore` keep the clip and the font from leaking to the caller. `IntersectClip`
    // narrows any clip already set rather than replacing it.
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    p.setFont(layout.font);
    for (int k = 0; k < int(layout.lines.size()); ++k)
        p.drawText(QRect(box.left(), box.top() + layout.top + k * layout.lineHeight, box.width(), layout.lineHeight),
                   Qt::AlignCenter, layout.lines[k]);
    p.restore();
}

void drawFittedText(QPainter& p, const QRect& box, const QString& text, QFont font, int minSize) {
    drawFitted(p, box.topLeft(), fitIntoBox(box.size(), text, font, minSize));
}

Measure widthIn(const QFont& font) {
    // One `QFontMetrics` is built and reused for every measurement.
    return [metrics = QFontMetrics(font)](const QString& text) { return metrics.horizontalAdvance(text); };
}

SizedMeasure widthAt(const QFont& font) {
    // Each call copies the font and builds metrics for the requested size.
    return [font](const QString& text, int pointSize) {
        QFont f = font;
        f.setPointSize(pointSize);
        return QFontMetrics(f).horizontalAdvance(text);
    };
}

void setPointSize(QWidget* w, int size) {
    if (w->font().pointSize() == size) return;
    QFont f = w->font();
    f.setPointSize(size);
    w->setFont(f);
}

}  // namespace qv::shared
