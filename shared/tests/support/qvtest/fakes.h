#pragma once
// The fakes a module's window test runs under: a database of its own (the launcher's directory for the
// fixture's lifetime), scripted message boxes, a clock and a pacer that never wait, a seeded random
// source and a speech engine that records its calls. Each installs itself for the fixture's lifetime.
#include "db/testdb.h"
#include "tsPublic.h"
#include "speech/engine.h"
#include "ui/clock.h"
#include "ui/pacer.h"
#include "ui/prompter.h"

#include <cstdint>

namespace qvtest {

struct WindowFakes {
    explicit WindowFakes(std::uint32_t seed) : random(seed) { qv::shared::SetLauncherDir(db.dir()); }
    ~WindowFakes() { qv::shared::SetLauncherDir({}); }
    WindowFakes(const WindowFakes&) = delete;
    WindowFakes& operator=(const WindowFakes&) = delete;

    qv::testdb::TempDatabase db;
    qv::ui::ScriptedPrompter prompter;
    qv::ui::FakeClock clock;
    qv::ui::FakePacer pacer;
    qv::ui::SeededRandom random;
    qv::speech::FakeEngines engines;
};

}  // namespace qvtest
