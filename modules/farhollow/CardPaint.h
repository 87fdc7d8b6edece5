#pragma once
// The card game's pictures, without widgets: card faces, the hint image, the table picture with the
// red line, and one frame of the fade (a piece of the table blended onto a face).
#include "CardGame.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace qv::farhollow {

inline const QColor kWordColor{209, 254, 237};
inline const QColor kMeaningColor{143, 193, 243};
inline const QColor kShadowColor{Qt::black};

// The face of a card: a word card shows its word in bold at 14 points or the largest smaller size
// narrower than the card; a meaning card (or an empty one) its meaning at 10 points in one to three
// lines, never broken inside a Chinese character.
QImage paintFace(const QString& text, int status, int width, int height);

// The hint image: its lines in bold 楷体_GB2312 in `text` colour on `back`, with the part the sweep
// has cleared filled with `back`.
void paintHint(QImage& image, const CardGame::Hint& hint, const QColor& back, const QColor& text);

// The table picture: `bottom` as it is, with the red line scaled from a table of `tableW` by
// `tableH` pixels (the picture is stretched over the table).
QPixmap tablePicture(const QPixmap& bottom, const std::optional<CardGame::Line>& line, int tableW, int tableH);

// One fade frame for one face: the part of `table` (the table picture at table size) under the face
// at `at` is blended onto `face` with the constant alpha (0-255) over the face's own size.
void blendPiece(QImage& face, const QImage& table, QPoint at, int alpha);

}  // namespace qv::farhollow
