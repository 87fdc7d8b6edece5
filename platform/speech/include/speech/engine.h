#pragma once
// The speech engine: the five operations the program uses. Results are status codes in the HRESULT
// layout (negative = failure). createEngine() gives the system's engine (espeak-ng when installed) or
// nullptr; tests install a recording fake through setEngineFactory.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv::speech {

using Status = std::int32_t;
constexpr Status kOk = 0;
constexpr Status kFail = static_cast<Status>(0x80004005u);
inline bool failed(Status s) { return s < 0; }

class Engine {
public:
    virtual ~Engine() = default;
    virtual Status Register(const QString& site, const QString& application) = 0;
    // Queues the text and returns at once; the engine speaks on its own thread.
    virtual Status SpeakText(const QString& text, std::int32_t flags) = 0;
    // Stops what is being spoken and drops what is queued.
    virtual Status StopSpeaking() = 0;
    virtual Status SetVoiceSpeed(std::int32_t speed) = 0;
    virtual Status SetVoiceEnabled(std::int32_t enabled) = 0;
};

using EngineFactory = std::function<std::unique_ptr<Engine>()>;

// A new engine object, or nullptr when the machine has no speech engine.
std::unique_ptr<Engine> createEngine();

// Where the system engine's speech goes: normally to the audio output, and without an audio device
// nothing is synthesised at all. An installed sink receives the samples of each spoken text instead
// (16-bit signed mono, on the speech thread), audio device or not; an empty sink restores the output.
using SampleSink = std::function<void(const QByteArray& pcm, int sampleRate)>;
void setSampleSink(SampleSink sink);
// Replaces how engines are made (tests); an empty factory restores the system's engine.
void setEngineFactory(EngineFactory factory);

// For tests: installs a factory of recording engines for its lifetime. Every engine made writes its calls
// to `calls`; `fail` makes the named operation (e.g. "SetVoiceSpeed") return kFail; `noEngine` makes
// creation fail as on a machine without speech.
class FakeEngines {
public:
    struct Call {
        QString op;
        QString text;   // first text argument, if any
        QString text2;  // second text argument, if any
        std::int32_t number = 0;
        bool operator==(const Call&) const = default;
    };

    FakeEngines();
    ~FakeEngines();
    FakeEngines(const FakeEngines&) = delete;
    FakeEngines& operator=(const FakeEngines&) = delete;

    std::vector<Call> calls;
    std::optional<QString> fail;
    bool noEngine = false;
    int created = 0;
};

}  // namespace qv::speech
