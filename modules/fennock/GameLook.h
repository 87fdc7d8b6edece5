#pragma once
// What the hand game's window files share: the title of its boxes, the card size and its fonts.
#include <QFont>
#include <QString>

#include "RoundModel.h"

namespace qv::fennock {

// The title of every box of the game.
const QString kTitle = QStringLiteral("Quorvel");
constexpr int kCardW = RoundModel::kCardWidth;
constexpr int kCardH = RoundModel::kCardHeight;

// A font of the game. The face name is copied out of this library: Qt's font cache keeps it after
// the library is unloaded. Fully hinted: card text is drawn without antialiasing, where partly
// hinted glyphs leave gaps inside words at some sizes.
inline QFont gameFont(const char* face, int px, bool bold = true) {
    QFont f(QString::fromUtf8(face));
    f.setPixelSize(px);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

}  // namespace qv::fennock
