#pragma once
// The background music player of the main window, over the media library's player.
#include <QString>

class QWidget;

namespace qv::media {
class MusicPlayer;
}

namespace lintrel {

class MusicBridge {
public:
    explicit MusicBridge(QWidget* videoArea);
    ~MusicBridge();
    MusicBridge(const MusicBridge&) = delete;
    MusicBridge& operator=(const MusicBridge&) = delete;

    // Writes the named music to `path` and plays it; false when there is no music to play.
    bool playMusic(const QString& path, const QString& name);
    void play();
    void pause();
    void stop();
    void close();
    // Plays a chosen file; a video shows in the video area.
    bool openAndPlay(const QString& path);

private:
    QWidget* videoArea_;
    qv::media::MusicPlayer* player_ = nullptr;  // owned
};

}  // namespace lintrel
