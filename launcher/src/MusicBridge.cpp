#include "MusicBridge.h"

namespace lintrel {

MusicBridge::MusicBridge(QWidget* videoArea) : videoArea_(videoArea) {}
MusicBridge::~MusicBridge() = default;

bool MusicBridge::playMusic(const QString&, const QString&) { return false; }
void MusicBridge::play() {}
void MusicBridge::pause() {}
void MusicBridge::stop() {}
void MusicBridge::close() {}
bool MusicBridge::openAndPlay(const QString&) { return false; }

}  // namespace lintrel
