#pragma once
// The background music player of the main window, over the media library's player. Without the
// media helper there is no music: every call is harmless and playMusic() is false.
#include <QString>

class QWidget;

namespace lintrel {

struct MediaApi;

class MusicBridge {
public:
    explicit MusicBridge(QWidget* videoArea);
    ~MusicBridge();
    MusicBridge(const MusicBridge&) = delete;
    MusicBridge& operator=(const MusicBridge&) = delete;

    // Writes the named music to `path` and plays it; false when there is no music to play.
    bool playMusic(const QString& path, const QString& name);
    void play() { command(0); }
    void pause() { command(1); }
    void stop() { command(2); }
    void close() { command(3); }
    // Plays a chosen file; a video shows in the video area.
    bool openAndPlay(const QString& path);

private:
    void command(int c);
    const MediaApi* api_;
    void* music_ = nullptr;
};

}  // namespace lintrel
