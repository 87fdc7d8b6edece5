// The window's sounds and speech: the game's sounds through Mediapak, and each taken word spoken at
// the speed of the "读音" bar. Without an engine or an audio device the game runs silently.
#include "MainUnit.h"

#include "TTTS.h"
#include "mediapak/mediapak.h"
#include "text/qgb2312.h"

namespace qv::fennock {

namespace {

const char* soundName(Sound s) {
    switch (s) {
    case Sound::Go: return "GO";
    case Sound::GetCard: return "GETCARD";
    case Sound::Ready: return "READY";
    case Sound::Win: return "WIN";
    case Sound::Lose: return "LOSE";
    case Sound::Enter: return "ENTER";
    }
    return "";
}

}  // namespace

void TMainForm::startSpeech() {
    try {
        speech_ = std::make_unique<qv::shared::TTTS>(file_.readVoiceSpeed());
    } catch (...) {
    }
}

void TMainForm::setVoiceSpeed(int speed) {
    try {
        if (speech_) speech_->SetVoiceSpeed(speed);
    } catch (...) {
    }
}

void TMainForm::play(Sound sound) { pPlaySound(soundName(sound)); }

void TMainForm::speak(const QByteArray& word) {
    if (!speech_) return;
    QString t = qv::text::fromGb2312(word);
    t.remove(QLatin1Char('.'));
    t.remove(QLatin1Char(','));
    try {
        speech_->StopSpeaking();
        speech_->SpeakText(t, 129);
    } catch (...) {
        // Speech degrades to silence; the taken card stays in the hand.
    }
}

}  // namespace qv::fennock
