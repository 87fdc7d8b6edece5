#include "pcm_player.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QMetaObject>
#include <QThread>

#include <deque>
#include <memory>
#include <mutex>

namespace qv::speech {
namespace {

class PcmPlayer : public QObject {
public:
    explicit PcmPlayer(QObject* parent) : QObject(parent) {}
    ~PcmPlayer() override;

    void enqueue(QByteArray pcm, int rate) {
        waiting_.push_back({std::move(pcm), rate});
        if (!sink_) next();
    }

    void stopAll() {
        waiting_.clear();
        finish();
    }

private:
    struct Clip {
        QByteArray pcm;
        int rate;
    };

    void next() {
        finish();
        if (waiting_.empty()) return;
        Clip clip = std::move(waiting_.front());
        waiting_.pop_front();
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        QAudioFormat format;
        format.setSampleRate(clip.rate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (device.isNull() || !device.isFormatSupported(format)) {
            waiting_.clear();
            return;
        }
        buffer_ = std::make_unique<QBuffer>();
        buffer_->setData(std::move(clip.pcm));
        buffer_->open(QIODevice::ReadOnly);
        sink_ = std::make_unique<QAudioSink>(device, format);
        connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::IdleState ||
                (state == QAudio::StoppedState && sink_ && sink_->error() != QAudio::NoError))
                QMetaObject::invokeMethod(
                    this, [this] { next(); }, Qt::QueuedConnection);
        });
        sink_->start(buffer_.get());
    }

    void finish() {
        if (sink_) {
            sink_->disconnect(this);
            sink_->stop();
        }
        sink_.reset();
        buffer_.reset();
    }

    std::deque<Clip> waiting_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QAudioSink> sink_;
};

std::mutex g_mutex;
PcmPlayer* g_player = nullptr;

PcmPlayer::~PcmPlayer() {
    std::lock_guard lock(g_mutex);
    g_player = nullptr;
}

}  // namespace

bool prepareAudio() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return false;
    if (QMediaDevices::audioOutputs().isEmpty()) return false;
    std::lock_guard lock(g_mutex);
    if (!g_player) g_player = new PcmPlayer(app);
    return true;
}

void deliver(QByteArray pcm, int sampleRate) {
    std::lock_guard lock(g_mutex);
    if (!g_player) return;
    PcmPlayer* player = g_player;
    QMetaObject::invokeMethod(
        player, [player, pcm = std::move(pcm), sampleRate]() mutable { player->enqueue(std::move(pcm), sampleRate); },
        Qt::QueuedConnection);
}

void stopPlayback() {
    std::lock_guard lock(g_mutex);
    if (!g_player) return;
    PcmPlayer* player = g_player;
    if (QThread::currentThread() == player->thread())
        player->stopAll();
    else
        QMetaObject::invokeMethod(
            player, [player] { player->stopAll(); }, Qt::QueuedConnection);
}

}  // namespace qv::speech
