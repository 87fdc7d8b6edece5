#pragma once
#include "speech/engine.h"

namespace qv::speech {

// The espeak-ng engine, or nullptr when libespeak-ng is not installed or cannot start.
std::unique_ptr<Engine> createEspeakEngine();

}  // namespace qv::speech
