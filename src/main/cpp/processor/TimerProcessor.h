#pragma once

#include "src/main/cpp/core/Processor.h"

namespace engine {

// Emits trigger events (time only, 1/256 sample) at the rate of a pitch in semitones (inport 0, audio;
// 69 = 440 Hz): one tick every rate / f samples, the first at time 0, the phase carried across chunks.
// Audio thread only once built.
class TimerProcessor : public DynamicPortsProcessor {
public:
    TimerProcessor(ProcessorSpecification const& spec, ProcessorEnvironment const& env);

    ProcessableAndProcessFunc chooseProcessFunc(ProcessableOptions* options) override;
    void processf(Context const* context);

    float getAccumulator() const { return mAccumulator; }

private:
    void emit(double time);

    float mAccumulator = 0;
    float mRate;
};

} // namespace engine
