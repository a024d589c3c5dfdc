#include "src/main/model-cpp/atoms/frames-delays/BufferAtomProcessors.h"

#include "model-gen/mavro_common_atoms/InterpolationMode.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferReaderAtom.h"
#include "src/main/model-cpp/atoms/frames-delays/BufferWriterAtom.h"

namespace mvr::common_atoms {

namespace {

template <typename A>
A const* atomOf(engine::ProcessorSpecification const& spec) {
    return dynamic_cast<A const*>(spec.getComponent());
}

} // namespace

BufferWriterAtomProcessor::BufferWriterAtomProcessor(engine::ProcessorSpecification const& spec,
                                                     engine::ProcessorEnvironment const&)
    : FixedPortsProcessor(spec) {
    auto const* atom = atomOf<BufferWriterAtom>(spec);
    mOversample = atom != nullptr && atom->getOversample();
}

BufferReaderAtomProcessor::BufferReaderAtomProcessor(engine::ProcessorSpecification const& spec,
                                                     engine::ProcessorEnvironment const& env)
    : FixedPortsProcessor(spec),
      mOutport(spec.actualBufferSize(env), spec.numOutPorts() > 0 ? spec.outPorts().numChannels(0) : 1),
      mVoiceIndex(int32_t(env.getSecond())) {
    auto const* atom = atomOf<BufferReaderAtom>(spec);
    InterpolationMode const* mode = atom ? atom->getInterpolationMode() : nullptr;
    mInterpolationMode = mode ? mode->get() : 2;
    mOversample = atom != nullptr && atom->getOversample();
    mTimeIsScalar = atom == nullptr || atom->getTimeIsScalar();
}

} // namespace mvr::common_atoms
