#pragma once
// The launcher's music player: one media file, played through the default audio output. Without an
// audio device it opens nothing and every call is harmless.
#include <QObject>
#include <QString>

class QMediaPlayer;
class QAudioOutput;

namespace qv::media {

class MusicPlayer : public QObject {
    Q_OBJECT
public:
    explicit MusicPlayer(QObject* parent = nullptr);
    ~MusicPlayer() override;

    // Takes `path` and starts it. False when it cannot be played: no audio device, the file is missing
    // or the media cannot be decoded (waits at most a few seconds for the media to load).
    bool openAndPlay(const QString& path);
    void play();
    void pause();
    void stop();
    // Stops and lets go of the file (so it can be deleted).
    void close();

    QString fileName() const { return file_; }
    bool isPlaying() const;
    // The underlying player, e.g. to attach a video output; null without an audio device.
    QMediaPlayer* mediaPlayer() const { return player_; }

signals:
    // The media failed after it had started (unreadable data, device lost).
    void failed(const QString& message);

private:
    QMediaPlayer* player_ = nullptr;
    QAudioOutput* output_ = nullptr;
    QString file_;
};

}  // namespace qv::media
