#pragma once

#include "src/main/cpp/core/Processor.h"

namespace mvr::common_atoms {

// The delay-time swing of a vibrato: a triangle of delay-time offsets in seconds (outport 0) at a rate in
// Hz (inport 0) whose span follows from a depth in semitones (inport 1), at most the time range.
class VibratoDelaytimeModulationAtomProcessor : public engine::DynamicPortsProcessor {
public:
    // 0x40000000 plus the id of "time_range_in_seconds".
    static constexpr unsigned TIME_RANGE_MESSAGE = 0x4000035a;

    VibratoDelaytimeModulationAtomProcessor(engine::ProcessorSpecification const& spec,
                                            engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    void processf(engine::Context const* context);

    double getTimeRange() const { return mTimeRange; }
    float getOffset() const { return mOffset; }

private:
    float mOffset = 0;
    float mDirection = 1;
    double mTimeRange;
};

} // namespace mvr::common_atoms
