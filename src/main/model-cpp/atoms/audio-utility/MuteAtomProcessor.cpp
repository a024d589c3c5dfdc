/*
 * Starts the engine's mute processor with the inversion stored in the atom.
 */
#include "src/main/model-cpp/atoms/audio-utility/MuteAtomProcessor.h"

#include "src/main/model-cpp/atoms/audio-utility/MuteAtom.h"

namespace mvr::common_atoms {

MuteAtomProcessor::MuteAtomProcessor(engine::ProcessorSpecification const& spec,
                                     engine::ProcessorEnvironment const& env)
    : MuteProcessor(spec, env) {
    // With a component of another type the cast gives null and the base class keeps its own
    // setting.
    if (auto const* atom = dynamic_cast<MuteAtom const*>(spec.getComponent()))
        setInverted(atom->getInvert());
}

MuteAtomProcessor::~MuteAtomProcessor() = default;

} // namespace mvr::common_atoms
