/*
 * Makes the fixed delay atom's processor: the output and the sample delay get their size and
 * channel counts from the specification, each with at least one channel.
 */
#include "src/main/model-cpp/atoms/audio-utility/FixedDelayAtomProcessor.h"

#include "src/main/model-cpp/atoms/audio-utility/FixedDelayAtom.h"

#include <algorithm>

namespace mvr::common_atoms {

namespace {

unsigned delayOf(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env) {
    auto const* atom = dynamic_cast<FixedDelayAtom const*>(spec.getComponent());
    // A component of another type gives 32. Raising the length to 1 comes before the unsigned
    // cast, which would turn a negative one into a huge delay; 100 at ratio 2 gives 200.
    int32_t const length = atom != nullptr ? atom->getLengthInSamplesAt44khz() : 32;
    return unsigned(std::max(length, 1)) * unsigned(spec.getSampleRateTo44Ratio(env));
}

} // namespace

FixedDelayAtomProcessor::FixedDelayAtomProcessor(engine::ProcessorSpecification const& spec,
                                                 engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec),
      mOutport(spec.actualBufferSize(env), std::max(1u, spec.numOutPorts() > 0 ? spec.outPorts().numChannels(0) : 1u)),
      mDelay(delayOf(spec, env), std::max(1u, spec.numInPorts() > 0 ? spec.inPorts().numChannels(0) : 1u)) {
    mDelay.setDelayTime(delayOf(spec, env));
}

} // namespace mvr::common_atoms
