/*
 * Keeps the pole count for both cut processors: the constructor takes it from the atom, and later
 * messages replace it.
 */
#include "src/main/model-cpp/filter/LowOrHighCutAtomProcessor.h"

#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/filter/LowOrHighCutAtom.h"

namespace mvr::common_atoms {

LowOrHighCutAtomProcessor::LowOrHighCutAtomProcessor(engine::ProcessorSpecification const& spec,
                                                     engine::ProcessorEnvironment const& env)
    : DynamicPortsProcessor(spec) {
    init(spec, env);
    // With any other component the count stays at its default of 1.
    if (auto const* atom = dynamic_cast<LowOrHighCutAtom const*>(spec.getComponent()))
        mPoleCount = atom->getPoleCount();
}

void LowOrHighCutAtomProcessor::onMessage(unsigned int id, engine::Arguments const* arguments) {
    // The id has to match LowOrHighCutAtom::MESSAGE_POLE_COUNT, which is defined separately.
    if (id == MESSAGE_SET_POLE_COUNT && arguments != nullptr && arguments->getCount() > 0)
        mPoleCount = arguments->getInt(0);
}

} // namespace mvr::common_atoms
