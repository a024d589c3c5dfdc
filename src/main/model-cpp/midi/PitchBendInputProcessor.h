// The processor of the pitch-bend input atom: input 0 carries MIDI events, output 0 the bend of the
// processor's channel (the first) times the range, smoothed. The last bend of a chunk sets the target at
// once; a settled output is a constant buffer. Made on the object-manager thread; audio thread afterwards,
// with no allocation.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/ParameterSmoother.h"

#include <cstdint>

namespace mvr::common_atoms {

class PitchBendInputProcessor final : public engine::DynamicPortsProcessor {
public:
    PitchBendInputProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &PitchBendInputProcessor::processf);
    }
    void processf(engine::Context const* context);

    float getRange() const { return mRange; }
    float getTarget() const { return mSmoother.getTarget(); }
    // The bend of a packed MIDI word (status in the low byte) times range; false when it is not a bend of
    // channel.
    static bool bendValue(int32_t midi, int32_t channel, float range, float& value);

private:
    float mRange = 2.0f;
    int32_t mChannel = 0;
    engine::ParameterSmoother mSmoother;
};

} // namespace mvr::common_atoms
