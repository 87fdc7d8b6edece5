/*
 * Tests for SpeakableText and for TTTS, run against FakeEngines. FakeEngines records each engine
 * call with its arguments and counts how many engines were created. It can be set to fail one
 * named operation or to report no engine, which lets the tests check both the order of calls and
 * how failures surface.
 */
#include "TTTS.h"
#include "speech/engine.h"

#include <gtest/gtest.h>

using namespace qv::shared;
using qv::speech::FakeEngines;

TEST(SpeakableText, KeepsAsciiLettersOnlySameLength) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"don't", "don t"},
        {"Hello", "Hello"},
        {"ice-cream 2", "ice cream  "},
        {"x\xE5\x90\x8Dy", "x y"},  // a Chinese character becomes one blank
        {"\xC3\xA9t\xC3\xA9", " t "},
    };
    // Length is counted in QChars, so each multi-byte UTF-8 character decodes to one QChar and
    // becomes a single blank.
    for (const auto& c : cases) EXPECT_EQ(SpeakableText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(TTTS, CreationRegistersEnablesAndSetsSpeed) {
    FakeEngines fake;
    {
        // The inner scope destroys tts before the comparison, so the expected list also shows that
        // destruction adds no call.
        TTTS tts(125);
        tts.StopSpeaking();
        tts.SpeakText(SpeakableText(QStringLiteral("it's")), 10);
    }
    const std::vector<FakeEngines::Call> expected{
        {QStringLiteral("Register"), QStringLiteral("Demo1"), QStringLiteral("Main.exe"), 0},
        {QStringLiteral("SetVoiceEnabled"), {}, {}, 1},
        {QStringLiteral("SetVoiceSpeed"), {}, {}, 125},
        {QStringLiteral("StopSpeaking"), {}, {}, 0},
        {QStringLiteral("SpeakText"), QStringLiteral("it s"), {}, 10},
    };
    EXPECT_EQ(fake.calls, expected);
    EXPECT_EQ(fake.created, 1);
}

TEST(TTTS, FailingStatusRaises) {
    // Each operation gets a fresh fake, so every constructor step fails on its own and must throw.
    for (const char* op : {"Register", "SetVoiceEnabled", "SetVoiceSpeed"}) {
        FakeEngines fake;
        fake.fail = QString::fromLatin1(op);
        EXPECT_THROW(TTTS tts(100), SpeechError) << op;
    }
    FakeEngines fake;
    TTTS tts(100);
    // The same fake keeps its hold on the engine after construction, so changing fail here tests
    // the later methods.
    fake.fail = QStringLiteral("SpeakText");
    EXPECT_THROW(tts.SpeakText(QStringLiteral("word"), 0), SpeechError);
    fake.fail = QStringLiteral("StopSpeaking");
    EXPECT_THROW(tts.StopSpeaking(), SpeechError);
    fake.fail = QStringLiteral("SetVoiceSpeed");
    EXPECT_THROW(tts.SetVoiceSpeed(140), SpeechError);
}

TEST(TTTS, NoEngineMeansCreationFails) {
    FakeEngines fake;
    fake.noEngine = true;
    EXPECT_THROW(TTTS tts(100), SpeechError);
    // Creation fails before Register, so no call is recorded.
    EXPECT_TRUE(fake.calls.empty());
}
