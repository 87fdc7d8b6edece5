#include "speech/engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

using namespace qv;

TEST(FakeEngines, RecordsFailsOnRequestAndRestoresTheSystemEngine) {
    {
        speech::FakeEngines fake;
        auto engine = speech::createEngine();
        ASSERT_TRUE(engine);
        fake.fail = QStringLiteral("StopSpeaking");
        EXPECT_TRUE(speech::failed(engine->StopSpeaking()));
        EXPECT_EQ(engine->SetVoiceSpeed(130), speech::kOk);
        ASSERT_EQ(fake.calls.size(), 2u);
        EXPECT_EQ(fake.calls[1].number, 130);
        fake.noEngine = true;
        EXPECT_FALSE(speech::createEngine());
    }
    speech::setEngineFactory([] { return std::unique_ptr<speech::Engine>(); });
    EXPECT_FALSE(speech::createEngine());
    speech::setEngineFactory({});
}

// On a machine with espeak-ng but no application or audio device the system's engine answers every
// call at once and stays silent; on one without espeak-ng there is simply no engine.
TEST(Engine, SystemEngineIsSilentWithoutAudio) {
    auto engine = speech::createEngine();
    if (!engine) GTEST_SKIP() << "no espeak-ng on this machine";
    EXPECT_EQ(engine->Register(QStringLiteral("Demo1"), QStringLiteral("Main.exe")), speech::kOk);
    EXPECT_EQ(engine->SetVoiceEnabled(1), speech::kOk);
    EXPECT_EQ(engine->SetVoiceSpeed(140), speech::kOk);
    EXPECT_EQ(engine->SpeakText(QStringLiteral("hello"), 0), speech::kOk);
    EXPECT_EQ(engine->StopSpeaking(), speech::kOk);
    auto second = speech::createEngine();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->SpeakText(QStringLiteral("again"), 129), speech::kOk);
}

namespace {

struct Speech {
    QByteArray pcm;
    int sampleRate = 0;
    double seconds() const { return sampleRate > 0 ? double(pcm.size() / 2) / sampleRate : 0; }
    // Share of the samples louder than a whisper.
    double voiced() const {
        const auto* s = reinterpret_cast<const std::int16_t*>(pcm.constData());
        const qsizetype n = pcm.size() / 2;
        qsizetype loud = 0;
        for (qsizetype i = 0; i < n; ++i) loud += std::abs(int(s[i])) > 1000;
        return n ? double(loud) / double(n) : 0;
    }
};

}  // namespace

// The system engine really speaks: a word becomes a plausible length of audible samples, and a higher
// speed makes it shorter. The project's packages install espeak-ng.
TEST(Engine, SpeaksAWordAsAudibleSamplesShorterAtAHigherSpeed) {
    auto engine = speech::createEngine();
    ASSERT_TRUE(engine) << "espeak-ng is not installed";
    // Shared with the speech thread, which may outlive a failed wait.
    struct Heard {
        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<Speech> speech;
    };
    auto heard = std::make_shared<Heard>();
    speech::setSampleSink([heard](const QByteArray& pcm, int rate) {
        std::lock_guard lock(heard->mutex);
        heard->speech.push_back({pcm, rate});
        heard->arrived.notify_all();
    });
    auto speakAt = [&](int speed) {
        EXPECT_EQ(engine->SetVoiceSpeed(speed), speech::kOk);
        std::unique_lock lock(heard->mutex);
        const size_t before = heard->speech.size();
        lock.unlock();
        EXPECT_EQ(engine->SpeakText(QStringLiteral("vocabulary"), 0), speech::kOk);
        lock.lock();
        heard->arrived.wait_for(lock, std::chrono::seconds(30), [&] { return heard->speech.size() > before; });
        return heard->speech.size() > before ? heard->speech.back() : Speech{};
    };
    const Speech slow = speakAt(100);
    const Speech fast = speakAt(300);
    speech::setSampleSink({});

    ASSERT_GE(slow.sampleRate, 8000);
    EXPECT_GT(slow.seconds(), 0.3);
    EXPECT_LT(slow.seconds(), 4.0);
    EXPECT_GT(slow.voiced(), 0.1);
    EXPECT_GT(fast.voiced(), 0.1);
    EXPECT_LT(fast.seconds(), 0.75 * slow.seconds());
    EXPECT_GT(fast.seconds(), 0.1);
}
