#include "speech/engine.h"

#include "espeak_engine.h"

#include <mutex>

namespace qv::speech {
namespace {

std::mutex g_mutex;
EngineFactory g_factory;
FakeEngines* g_fakes = nullptr;

class FakeEngine : public Engine {
public:
    explicit FakeEngine(FakeEngines* owner) : owner_(owner) {}

    Status Register(const QString& site, const QString& application) override {
        return record({QStringLiteral("Register"), site, application, 0});
    }
    Status SpeakText(const QString& text, std::int32_t flags) override {
        return record({QStringLiteral("SpeakText"), text, {}, flags});
    }
    Status StopSpeaking() override { return record({QStringLiteral("StopSpeaking"), {}, {}, 0}); }
    Status SetVoiceSpeed(std::int32_t speed) override {
        return record({QStringLiteral("SetVoiceSpeed"), {}, {}, speed});
    }
    Status SetVoiceEnabled(std::int32_t enabled) override {
        return record({QStringLiteral("SetVoiceEnabled"), {}, {}, enabled});
    }

private:
    Status record(FakeEngines::Call call) {
        // An engine that outlives its recorder keeps answering but records nothing.
        if (g_fakes != owner_) return kOk;
        const bool fails = owner_->fail && *owner_->fail == call.op;
        owner_->calls.push_back(std::move(call));
        return fails ? kFail : kOk;
    }

    FakeEngines* owner_;
};

}  // namespace

std::unique_ptr<Engine> createEngine() {
    EngineFactory factory;
    {
        std::lock_guard lock(g_mutex);
        factory = g_factory;
    }
    if (factory) return factory();
    return createEspeakEngine();
}

void setEngineFactory(EngineFactory factory) {
    std::lock_guard lock(g_mutex);
    g_factory = std::move(factory);
}

FakeEngines::FakeEngines() {
    g_fakes = this;
    setEngineFactory([this]() -> std::unique_ptr<Engine> {
        if (noEngine) return nullptr;
        ++created;
        return std::make_unique<FakeEngine>(this);
    });
}

FakeEngines::~FakeEngines() {
    setEngineFactory({});
    g_fakes = nullptr;
}

}  // namespace qv::speech
