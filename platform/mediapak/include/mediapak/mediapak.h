#pragma once
// Named pictures, sounds and music, built into the library. Names match case-insensitively; a name
// the library does not hold shows no picture, plays nothing, and makes pPlayMusic return false.
// Names and paths are 8-bit strings (names are ASCII; a path is the local file name as UTF-8).
#include <QPixmap>
#include <QString>

class QLabel;

namespace qv::media {
class MusicPlayer;
}

// The control shows the named JPEG picture when the call returns (unknown name: the control is emptied).
void pLoadJpeg(QLabel* picture, const char* name);
// The control shows the named bitmap when the call returns (unknown name: the control is emptied).
void pLoadBitmap(QLabel* picture, const char* name);
// Starts the named sound and returns at once. Silent without an audio device or a sound of that name.
void pPlaySound(const char* name);
// Writes the named music to `path` (creating its folder) and starts it in `player`. False when there is
// no such music, the file cannot be written, or the player cannot play it (no audio device): the caller
// then disables its player. A relative path (either slash) is taken from the launcher's directory.
bool pPlayMusic(qv::media::MusicPlayer* player, const char* path, const char* name);

namespace qv::media {

// For controls that are not labels: the picture of that kind and name, or a null pixmap.
QPixmap jpegPicture(const QString& name);
QPixmap bitmapPicture(const QString& name);
// The encoded bytes of a named music (MP3), empty when unknown.
QByteArray musicData(const QString& name);

// True when the machine has an audio output device to play on.
bool audioAvailable();

// The launcher's directory (from /proc/self/exe) unless a test set another; "" restores it.
QString launcherDir();
void setLauncherDir(const QString& dir);
// Where the launcher keeps the background music: <launcher dir>/Temp/TEMP.MP3.
QString musicFilePath();

}  // namespace qv::media
