#include "TTTS.h"

namespace qv::shared {
namespace {

void check(qv::speech::Status status, const char* op) {
    if (qv::speech::failed(status))
        throw SpeechError(std::string("语音引擎调用失败: ") + op + " (0x" +
                          QString::number(static_cast<quint32>(status), 16).toStdString() + ")");
}

}  // namespace

TTTS::TTTS(int speed) : engine_(qv::speech::createEngine()) {
    if (!engine_) throw SpeechError("没有语音引擎");
    check(engine_->Register(QStringLiteral("Demo1"), QStringLiteral("Main.exe")), "Register");
    check(engine_->SetVoiceEnabled(1), "SetVoiceEnabled");
    check(engine_->SetVoiceSpeed(speed), "SetVoiceSpeed");
}

TTTS::~TTTS() = default;

void TTTS::StopSpeaking() { check(engine_->StopSpeaking(), "StopSpeaking"); }

void TTTS::SpeakText(const QString& text, int flags) { check(engine_->SpeakText(text, flags), "SpeakText"); }

void TTTS::SetVoiceSpeed(int speed) { check(engine_->SetVoiceSpeed(speed), "SetVoiceSpeed"); }

QString SpeakableText(const QString& text) {
    QString out(text.size(), QLatin1Char(' '));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) out[i] = text[i];
    }
    return out;
}

}  // namespace qv::shared
