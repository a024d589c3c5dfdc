/*
 * Derives a processor's block size and sample rate by shifting the running engine's values left by
 * the oversampling exponent, and takes over the port lists it is given. The engine is looked up at
 * each query, so an engine must exist by then; the environment argument has no influence on the
 * results.
 */
#include "src/main/cpp/core/ProcessorSpecification.h"

#include "base/core/Assert.h"
#include "src/main/cpp/core/Engine.h"

#include <utility>

namespace engine {

namespace {

Engine const& engineInstance() {
    Engine const* engine = Engine::getInstance();
    if (engine == nullptr)
        QUENDA_ILLEGAL_STATE("processors are built for an engine, and there is none");
    return *engine;
}

} // namespace

ProcessorSpecification::ProcessorSpecification(ProcessorCreator creator, PortList&& in, PortList&& out,
                                               int oversampling)
    : mOversampling(oversampling), mInPorts(std::move(in)), mOutPorts(std::move(out)), mCreator(creator) {}

ProcessorSpecification::ProcessorSpecification(ProcessorSpecification&& other) noexcept
    : mOversampling(other.mOversampling), mInPorts(std::move(other.mInPorts)), mOutPorts(std::move(other.mOutPorts)),
      mCreator(other.mCreator), mComponent(other.mComponent) {}

unsigned ProcessorSpecification::actualBufferSize(ProcessorEnvironment const&) const {
    return engineInstance().getInternalBlockSize() << mOversampling;
}

float ProcessorSpecification::localSamplerate(ProcessorEnvironment const&) const {
    return float(engineInstance().getSampleRate() << mOversampling);
}

// With a 48000 Hz engine and an oversampling of 1 the local rate is 96000, which gives 2.
int ProcessorSpecification::getSampleRateTo44Ratio(ProcessorEnvironment const& env) const {
    int rate = int(localSamplerate(env));
    if (rate <= 63999)
        return 1;
    if (rate <= 127999)
        return 2;
    return 4;
}

} // namespace engine
