#include "MusicBridge.h"

#include <QFileInfo>
#include <QWidget>

#ifdef LINTREL_HAVE_MEDIAPAK
#include "mediapak/mediapak.h"
#include "mediapak/musicplayer.h"
#endif
#ifdef LINTREL_HAVE_VIDEO
#include <QMediaPlayer>
#include <QVBoxLayout>
#include <QVideoWidget>
#endif

namespace lintrel {

#ifdef LINTREL_HAVE_MEDIAPAK

MusicBridge::MusicBridge(QWidget* videoArea) : videoArea_(videoArea), player_(new qv::media::MusicPlayer) {}
MusicBridge::~MusicBridge() { delete player_; }

bool MusicBridge::playMusic(const QString& path, const QString& name) {
    return pPlayMusic(player_, path.toUtf8().constData(), name.toLatin1().constData());
}
void MusicBridge::play() { player_->play(); }
void MusicBridge::pause() { player_->pause(); }
void MusicBridge::stop() { player_->stop(); }
void MusicBridge::close() {
    player_->close();
    videoArea_->hide();
}

bool MusicBridge::openAndPlay(const QString& path) {
#ifdef LINTREL_HAVE_VIDEO
    if (QMediaPlayer* mp = player_->mediaPlayer()) {
        auto* video = videoArea_->findChild<QVideoWidget*>();
        if (!video) {
            video = new QVideoWidget(videoArea_);
            video->setMinimumHeight(120);
            auto* layout = new QVBoxLayout(videoArea_);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(video);
        }
        mp->setVideoOutput(video);
        videoArea_->setVisible(QFileInfo(path).suffix().compare(QLatin1String("avi"), Qt::CaseInsensitive) == 0);
    }
#endif
    return player_->openAndPlay(path);
}

#else  // no media library in this build: no music

MusicBridge::MusicBridge(QWidget* videoArea) : videoArea_(videoArea) {}
MusicBridge::~MusicBridge() = default;
bool MusicBridge::playMusic(const QString&, const QString&) { return false; }
void MusicBridge::play() {}
void MusicBridge::pause() {}
void MusicBridge::stop() {}
void MusicBridge::close() {}
bool MusicBridge::openAndPlay(const QString&) { return false; }

#endif

}  // namespace lintrel
