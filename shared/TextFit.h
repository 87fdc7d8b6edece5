#pragma once
// Fitting a text to a place: the font size at which a word is narrower than its label or card, and a
// meaning broken into two or three lines. Widths come from an injected measure, so the rules run
// without fonts in tests; widthIn/widthAt adapt a QFont.
//
// Lines break between characters of the text. A QString character is one GB2312 character (one or
// two bytes), so no break ever falls inside a Chinese character; surrogate pairs stay whole too.
#include <QFont>
#include <QPoint>
#include <QSize>

class QPainter;
class QRect;
class QWidget;
#include <QString>
#include <QStringList>

#include <functional>

namespace qv::shared {

// Pixel width of a text in one font.
using Measure = std::function<int(const QString& text)>;
// Pixel width of a text in a font of the given point size.
using SizedMeasure = std::function<int(const QString& text, int pointSize)>;

// Sizes below this are unreadable; a word too long for its place is drawn at it and clipped.
constexpr int kMinFontSize = 6;

// The largest size from `start` down to `minSize` at which `text` is narrower than `width`;
// `minSize` when even that is not.
int fitFontSize(const QString& text, int start, int width, const SizedMeasure& measure, int minSize = kMinFontSize);

// The largest size from `start` down to `minSize` whose line height is at most `height` pixels.
int fitFontHeight(QFont font, int start, int height, int minSize = kMinFontSize);

// Number of characters of the longest beginning of `text` at most `width` wide; at least one
// character (a line always makes progress), 0 only for an empty text.
int fittingPrefix(const QString& text, int width, const Measure& measure);

// A meaning wider than its place, broken: line 1 is the longest beginning at most `width` wide; the
// rest is line 2 when it fits whole, otherwise line 2 is its longest fitting beginning and line 3
// everything after it, however wide (the caller clips it). A line gives characters to the next so
// that no line begins with a closing mark (）」』】，。；：！？、) and the last is not one character.
QStringList breakLines(const QString& text, int width, const Measure& measure);

// One line when the text is at most `width` wide, else breakLines.
QStringList meaningLines(const QString& text, int width, const Measure& measure);

// "…", the mark that ends a text cut short.
inline constexpr QChar kEllipsis(u'\u2026');

// `text` when it is at most `width` wide, else its longest beginning that is at most `width` wide
// with kEllipsis after it (at least one character: a place narrower than that clips it).
QString elideText(const QString& text, int width, const Measure& measure);

// A text fitted into a box: the size it is drawn at and its lines.
struct FittedText {
    int size = 0;
    QStringList lines;
};

// The largest size from `start` down to `minSize` at which `text` fits a box `width` by `height`:
// each of its paragraphs (split at '\n') on one line when it is at most `width` wide, else broken
// by breakLines, every line at most `width` wide and all lines together, `lineHeight(size)` each,
// at most `height` high. At `minSize` the lines as they come (the caller clips them).
FittedText fitText(const QString& text, int start, int width, int height, const SizedMeasure& measure,
                   const std::function<int(int size)>& lineHeight, int minSize = kMinFontSize);

// A text fitted into a box of `size` by fitText from a font's size down to a least size: the font it is
// drawn in and its lines, each in its band from the box's top-left corner.
struct FittedLayout {
    QSize size;
    QFont font;
    QStringList lines;
    int top = 0;         // the first line's top
    int lineHeight = 0;  // each line's height, the next below it
};
FittedLayout fitIntoBox(QSize size, const QString& text, QFont font, int minSize = kMinFontSize);

// Draws a fitted text in a box of its size at `topLeft`, each line centred, clipped to the box.
void drawFitted(QPainter& p, QPoint topLeft, const FittedLayout& layout);

// Draws `text` centred in `box` in `font` (point-sized) fitted by fitText from the font's size down
// to `minSize`, each line centred, clipped to the box: fitIntoBox, then drawFitted.
void drawFittedText(QPainter& p, const QRect& box, const QString& text, QFont font, int minSize = kMinFontSize);

// Top of line k of `lines` lines stacked in equal bands over `height` pixels, each centred in its band.
inline int lineTop(int k, int lines, int height, int lineHeight) {
    const int band = height / lines;
    return (band - lineHeight) / 2 + k * band;
}

// Measures in a real font.
Measure widthIn(const QFont& font);
SizedMeasure widthAt(const QFont& font);

// Sets the point size of a widget's font (nothing when it has that size already).
void setPointSize(QWidget* w, int size);

}  // namespace qv::shared
