// The running engine's sample rate, for nodes that size their settings in frames when they are made:
// 48 kHz while no engine runs (tests, and nodes made before the device opens).
#pragma once

#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/Engine.h"

namespace mvr::core {

inline constexpr double FALLBACK_ENGINE_SAMPLE_RATE = 48000.0;

inline double engineSampleRate() {
    engine::Engine* engine = engine::Engine::getInstance();
    return engine && engine->getContext() && engine->getContext()->getSampleRate() > 0
               ? engine->getContext()->getSampleRate()
               : FALLBACK_ENGINE_SAMPLE_RATE;
}

} // namespace mvr::core
