#include "mediapak/musicplayer.h"

#include "mediapak/mediapak.h"

#include <QAudioOutput>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

namespace qv::media {
namespace {
constexpr int kLoadWaitMs = 3000;
}

MusicPlayer::MusicPlayer(QObject* parent) : QObject(parent) {}

MusicPlayer::~MusicPlayer() { close(); }

bool MusicPlayer::openAndPlay(const QString& path) {
    close();
    file_ = path;
    if (!audioAvailable() || !QFileInfo(path).isFile()) return false;

    output_ = new QAudioOutput(this);
    player_ = new QMediaPlayer(this);
    player_->setAudioOutput(output_);
    connect(player_, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& message) { emit failed(message); });

    // Wait, without taking input, until the media has loaded or failed, so a false answer is known now.
    QEventLoop wait;
    bool ok = false;
    auto settle = [&](bool result) {
        ok = result;
        wait.quit();
    };
    auto statusConn = connect(player_, &QMediaPlayer::mediaStatusChanged, &wait, [&](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia || s == QMediaPlayer::BufferingMedia)
            settle(true);
        else if (s == QMediaPlayer::InvalidMedia)
            settle(false);
    });
    auto errorConn = connect(player_, &QMediaPlayer::errorOccurred, &wait, [&] { settle(false); });
    QTimer::singleShot(kLoadWaitMs, &wait, [&] { settle(false); });
    player_->setSource(QUrl::fromLocalFile(path));
    if (player_->error() == QMediaPlayer::NoError && player_->mediaStatus() != QMediaPlayer::LoadedMedia)
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    else
        ok = player_->error() == QMediaPlayer::NoError;
    disconnect(statusConn);
    disconnect(errorConn);

    if (!ok) {
        close();
        file_ = path;
        return false;
    }
    player_->play();
    return player_->error() == QMediaPlayer::NoError;
}

void MusicPlayer::play() {
    if (player_) player_->play();
}

void MusicPlayer::pause() {
    if (player_) player_->pause();
}

void MusicPlayer::stop() {
    if (player_) player_->stop();
}

void MusicPlayer::close() {
    if (player_) {
        player_->stop();
        player_->setSource(QUrl());
        player_->deleteLater();
        player_ = nullptr;
    }
    if (output_) {
        output_->deleteLater();
        output_ = nullptr;
    }
}

bool MusicPlayer::isPlaying() const { return player_ && player_->playbackState() == QMediaPlayer::PlayingState; }

}  // namespace qv::media
