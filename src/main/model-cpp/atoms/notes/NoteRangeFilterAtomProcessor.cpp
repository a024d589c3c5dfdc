/*
 * Reads the key and velocity bounds from the inports once per chunk and leaves the filtering
 * itself to NoteFilterProcessor.
 */
#include "src/main/model-cpp/atoms/notes/NoteRangeFilterAtomProcessor.h"

#include "src/main/model-cpp/atoms/AtomInputs.h"

namespace mvr::common_atoms {

NoteRangeFilterAtomProcessor::NoteRangeFilterAtomProcessor(engine::ProcessorSpecification const& spec,
                                                           engine::ProcessorEnvironment const& env)
    : NoteFilterProcessor(spec, env) {}

engine::ProcessableAndProcessFunc NoteRangeFilterAtomProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &NoteRangeFilterAtomProcessor::processf);
}

void NoteRangeFilterAtomProcessor::processf(engine::Context const* context) {
    // Both ranges are set before the base class runs, so the notes of this chunk are judged by
    // this chunk's bounds. The fallbacks 0 and 127 span the full range.
    setKeyRange(lastIntValue(*this, 1, 0), lastIntValue(*this, 2, 127));
    setVelocityRange(lastIntValue(*this, 3, 0), lastIntValue(*this, 4, 127));
    NoteFilterProcessor::processf(context);
}

} // namespace mvr::common_atoms
