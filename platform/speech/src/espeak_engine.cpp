// espeak-ng, loaded when first asked for. Synthesis runs on one worker thread (espeak keeps global state,
// so every engine object shares it); the samples come back to the user-interface thread and play
// through Qt's audio output, or go to the sample sink when one is installed. Without an audio device
// and without a sink nothing is synthesised at all.
#include "espeak_engine.h"

#include "pcm_player.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace qv::speech {
namespace {

// The few entry points used, declared here so the build does not need espeak-ng's headers.
using SynthCallback = int (*)(short* wav, int samples, void* events);
using InitializeFn = int (*)(int output, int bufferMs, const char* path, int options);
using SetSynthCallbackFn = void (*)(SynthCallback);
using SetVoiceByNameFn = int (*)(const char* name);
using SetParameterFn = int (*)(int parameter, int value, int relative);
using SynthFn = int (*)(const void* text, size_t size, unsigned position, int positionType, unsigned endPosition,
                        unsigned flags, unsigned* id, void* userData);

constexpr int kOutputSynchronous = 2;
constexpr int kInitializeDontExit = 0x8000;
constexpr int kParameterRate = 1;
constexpr int kPositionCharacter = 1;
constexpr unsigned kCharsUtf8 = 1;
constexpr int kRateMin = 80;
constexpr int kRateMax = 450;

std::mutex g_sinkMutex;
SampleSink g_sink;

SampleSink currentSink() {
    std::lock_guard lock(g_sinkMutex);
    return g_sink;
}

struct Request {
    std::uint64_t generation;
    QByteArray utf8;
    int rate;
};

class Runtime {
public:
    static Runtime* instance() {
        static Runtime* runtime = [] {
            auto* r = new Runtime;  // lives to process exit: engines may be released in any order
            if (!r->start()) {
                delete r;
                return static_cast<Runtime*>(nullptr);
            }
            return r;
        }();
        return runtime;
    }

    void speak(const QString& text, int rate) {
        if (!currentSink() && !prepareAudio()) return;
        std::lock_guard lock(mutex_);
        queue_.push_back({generation_, text.toUtf8(), rate});
        wake_.notify_one();
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            ++generation_;
            queue_.clear();
        }
        stopPlayback();
    }

private:
    bool start() {
        handle_ = dlopen("libespeak-ng.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!handle_) return false;
        initialize_ = reinterpret_cast<InitializeFn>(dlsym(handle_, "espeak_Initialize"));
        setCallback_ = reinterpret_cast<SetSynthCallbackFn>(dlsym(handle_, "espeak_SetSynthCallback"));
        setVoice_ = reinterpret_cast<SetVoiceByNameFn>(dlsym(handle_, "espeak_SetVoiceByName"));
        setParameter_ = reinterpret_cast<SetParameterFn>(dlsym(handle_, "espeak_SetParameter"));
        synth_ = reinterpret_cast<SynthFn>(dlsym(handle_, "espeak_Synth"));
        if (!initialize_ || !setCallback_ || !setVoice_ || !setParameter_ || !synth_) return false;

        std::promise<int> started;
        auto result = started.get_future();
        worker_ = std::thread([this, &started] { run(started); });
        sampleRate_ = result.get();
        if (sampleRate_ <= 0) {
            worker_.join();
            return false;
        }
        worker_.detach();
        return true;
    }

    void run(std::promise<int>& started) {
        const int rate = initialize_(kOutputSynchronous, 0, nullptr, kInitializeDontExit);
        if (rate <= 0) {
            started.set_value(rate);
            return;
        }
        setCallback_(&Runtime::onSamples);
        setVoice_("en");
        started.set_value(rate);
        for (;;) {
            Request request;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !queue_.empty(); });
                request = std::move(queue_.front());
                queue_.pop_front();
                if (request.generation != generation_) continue;
            }
            current_ = request.generation;
            pcm_.clear();
            setParameter_(kParameterRate, std::clamp(request.rate, kRateMin, kRateMax), 0);
            synth_(request.utf8.constData(), static_cast<size_t>(request.utf8.size()) + 1, 0, kPositionCharacter, 0,
                   kCharsUtf8, nullptr, nullptr);
            if (SampleSink sink = currentSink()) {
                if (current_ == generation_ && !pcm_.isEmpty()) sink(pcm_, sampleRate_);
                continue;
            }
            std::lock_guard lock(mutex_);
            if (current_ == generation_ && !pcm_.isEmpty()) deliver(std::move(pcm_), sampleRate_);
        }
    }

    // Called by espeak on the worker thread; returning 1 abandons a text that StopSpeaking dropped.
    static int onSamples(short* wav, int samples, void*) {
        Runtime* self = instance_;
        if (self->current_ != self->generation_.load()) return 1;
        if (wav && samples > 0)
            self->pcm_.append(reinterpret_cast<const char*>(wav), static_cast<qsizetype>(samples) * 2);
        return 0;
    }

    Runtime() { instance_ = this; }

    static inline Runtime* instance_ = nullptr;

    void* handle_ = nullptr;
    InitializeFn initialize_ = nullptr;
    SetSynthCallbackFn setCallback_ = nullptr;
    SetVoiceByNameFn setVoice_ = nullptr;
    SetParameterFn setParameter_ = nullptr;
    SynthFn synth_ = nullptr;

    std::thread worker_;
    int sampleRate_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request> queue_;
    std::atomic<std::uint64_t> generation_{0};
    std::uint64_t current_ = 0;  // worker thread only
    QByteArray pcm_;             // worker thread only
};

class EspeakEngine : public Engine {
public:
    explicit EspeakEngine(Runtime* runtime) : runtime_(runtime) {}

    Status Register(const QString&, const QString&) override { return kOk; }
    Status SpeakText(const QString& text, std::int32_t) override {
        if (enabled_ && !text.trimmed().isEmpty()) runtime_->speak(text, speed_);
        return kOk;
    }
    Status StopSpeaking() override {
        runtime_->stop();
        return kOk;
    }
    Status SetVoiceSpeed(std::int32_t speed) override {
        speed_ = speed;
        return kOk;
    }
    Status SetVoiceEnabled(std::int32_t enabled) override {
        enabled_ = enabled != 0;
        return kOk;
    }

private:
    Runtime* runtime_;
    int speed_ = 175;
    bool enabled_ = true;
};

}  // namespace

void setSampleSink(SampleSink sink) {
    std::lock_guard lock(g_sinkMutex);
    g_sink = std::move(sink);
}

std::unique_ptr<Engine> createEspeakEngine() {
    Runtime* runtime = Runtime::instance();
    if (!runtime) return nullptr;
    return std::make_unique<EspeakEngine>(runtime);
}

}  // namespace qv::speech
