#pragma once
// The fakes a module's window test runs under: a database of its own, scripted message boxes, a clock
// and a pacer that never wait, a seeded random source and a speech engine that records its calls.
// Each installs itself for the fixture's lifetime.
#include "db/testdb.h"
#include "speech/engine.h"
#include "ui/clock.h"
#include "ui/pacer.h"
#include "ui/prompter.h"

#include <cstdint>

namespace qvtest {

struct WindowFakes {
    explicit WindowFakes(std::uint32_t seed) : random(seed) {}

    qv::testdb::TempDatabase db;
    qv::ui::ScriptedPrompter prompter;
    qv::ui::FakeClock clock;
    qv::ui::FakePacer pacer;
    qv::ui::SeededRandom random;
    qv::speech::FakeEngines engines;
};

}  // namespace qvtest
