#pragma once
// The hand game's pictures, drawn here: the card strip (meaning card, word card, base marker,
// shadow; 136 x 44 each), the result strip (won, lost and their shadows; 187 x 57 each), the ready
// picture and the background. Magenta is the transparent colour.
#include <QImage>
#include <QPixmap>

namespace qv::fennock {

QImage cardStrip();
QImage resultStrip();
QImage readyPicture();
QImage background(int width, int height);
// The picture with its magenta pixels transparent, for drawing outside the play field.
QImage keyed(const QImage& picture);

}  // namespace qv::fennock
