#include "src/main/model-cpp/atoms/math/ConversionAtomProcessors.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/atoms/math/IntToAudioAtom.h"

namespace mvr::common_atoms {

KeyToFrequencyProcessor::KeyToFrequencyProcessor(engine::ProcessorSpecification const& spec,
                                                 engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    createPorts(spec, env);
    updateNeedProcess();
}

IntToAudioAtomProcessor::IntToAudioAtomProcessor(engine::ProcessorSpecification const& spec,
                                                 engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    createPorts(spec, env);
    updateNeedProcess();
    if (auto const* atom = dynamic_cast<IntToAudioAtom const*>(spec.getComponent())) {
        mMultiplier = float(atom->getMultiplier());
        mOffset = float(atom->getOffset());
        mSmoothing = atom->getSmoothing();
    }
    mSmoother.init(spec.localSamplerate(env), 7.0f, 0.1f, 1.0f);
}

void IntToAudioAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    if (arguments == nullptr || arguments->getCount() == 0)
        return;
    switch (id) {
    case MESSAGE_SET_OFFSET:
        mOffset = float(arguments->getDouble(0));
        break;
    case MESSAGE_SET_MULTIPLIER:
        mMultiplier = float(arguments->getDouble(0));
        break;
    case MESSAGE_SET_SMOOTHING:
        mSmoothing = arguments->getBool(0);
        break;
    default:
        break;
    }
}

} // namespace mvr::common_atoms
