#pragma once
// The speech wrapper the modules use, and the filter that makes a word speakable.
#include "speech/engine.h"

#include <QString>

#include <memory>
#include <stdexcept>

namespace qv::shared {

// A failing engine call (or no engine at all).
class SpeechError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TTTS {
public:
    // Creates the engine, registers as "Demo1"/"Main.exe", enables the voice and sets `speed`.
    // Throws SpeechError when there is no engine or one of these calls fails.
    explicit TTTS(int speed);
    ~TTTS();
    TTTS(const TTTS&) = delete;
    TTTS& operator=(const TTTS&) = delete;

    // Each throws SpeechError on a failing status.
    void StopSpeaking();
    void SpeakText(const QString& text, int flags);
    void SetVoiceSpeed(int speed);

    // The engine itself, for callers that check statuses on their own.
    qv::speech::Engine& engine() { return *engine_; }

private:
    std::unique_ptr<qv::speech::Engine> engine_;
};

// ASCII letters are kept, every other character becomes a blank; the length is unchanged.
QString SpeakableText(const QString& text);

}  // namespace qv::shared
