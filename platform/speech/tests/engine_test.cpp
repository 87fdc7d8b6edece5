#include "speech/engine.h"

#include <gtest/gtest.h>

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
