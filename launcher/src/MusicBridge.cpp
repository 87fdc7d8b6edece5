#include "MusicBridge.h"

#include "MediaBridge.h"

namespace lintrel {

MusicBridge::MusicBridge(QWidget* videoArea) : api_(mediaApi()) {
    if (api_) music_ = api_->musicCreate(videoArea);
}

MusicBridge::~MusicBridge() {
    if (api_) api_->musicDestroy(music_);
}

bool MusicBridge::playMusic(const QString& path, const QString& name) {
    return api_ && api_->musicStart(music_, path.toUtf8().constData(), name.toLatin1().constData());
}

void MusicBridge::command(int c) {
    if (api_) api_->musicCommand(music_, c);
}

bool MusicBridge::openAndPlay(const QString& path) {
    return api_ && api_->musicOpen(music_, path.toUtf8().constData());
}

}  // namespace lintrel
