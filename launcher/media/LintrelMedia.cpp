// The launcher's media helper: pictures and music from the media library behind a small C interface.
// The launcher loads it only once its sign-in dialog is on the screen, so the audio stack that the
// media library brings along does not delay the program's first window.
#include <QFileInfo>
#include <QLabel>
#include <QMediaPlayer>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <QWidget>

#include "mediapak/mediapak.h"
#include "mediapak/musicplayer.h"

#define LINTREL_MEDIA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Music {
    qv::media::MusicPlayer player;
    QWidget* videoArea = nullptr;
};

}  // namespace

LINTREL_MEDIA_EXPORT void lintrelShowHead(QLabel* image, const char* name) { pLoadJpeg(image, name); }

LINTREL_MEDIA_EXPORT void* lintrelMusicCreate(QWidget* videoArea) {
    auto* m = new Music;
    m->videoArea = videoArea;
    return m;
}

LINTREL_MEDIA_EXPORT void lintrelMusicDestroy(void* music) { delete static_cast<Music*>(music); }

LINTREL_MEDIA_EXPORT bool lintrelMusicStart(void* music, const char* path, const char* name) {
    return pPlayMusic(&static_cast<Music*>(music)->player, path, name);
}

// 0 play, 1 pause, 2 stop, 3 close.
LINTREL_MEDIA_EXPORT void lintrelMusicCommand(void* music, int command) {
    auto* m = static_cast<Music*>(music);
    switch (command) {
    case 0: m->player.play(); break;
    case 1: m->player.pause(); break;
    case 2: m->player.stop(); break;
    case 3:
        m->player.close();
        if (m->videoArea) m->videoArea->hide();
        break;
    default: break;
    }
}

// Plays a chosen file; a video shows in the video area.
LINTREL_MEDIA_EXPORT bool lintrelMusicOpen(void* music, const char* path) {
    auto* m = static_cast<Music*>(music);
    const QString file = QString::fromUtf8(path);
    if (QMediaPlayer* mp = m->player.mediaPlayer(); mp && m->videoArea) {
        auto* video = m->videoArea->findChild<QVideoWidget*>();
        if (!video) {
            video = new QVideoWidget(m->videoArea);
            video->setMinimumHeight(120);
            auto* layout = new QVBoxLayout(m->videoArea);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(video);
        }
        mp->setVideoOutput(video);
        m->videoArea->setVisible(QFileInfo(file).suffix().compare(QLatin1String("avi"), Qt::CaseInsensitive) == 0);
    }
    return m->player.openAndPlay(file);
}
