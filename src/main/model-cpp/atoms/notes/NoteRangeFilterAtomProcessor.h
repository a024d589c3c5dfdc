#pragma once

#include "src/main/cpp/processor/NoteFilterProcessor.h"

namespace mvr::common_atoms {

// Lets through the notes whose key lies within inports 1..2 and whose velocity byte lies within inports
// 3..4 (bounds included); the note-offs and expressions of rejected notes are dropped, chokes pass.
class NoteRangeFilterAtomProcessor : public engine::NoteFilterProcessor {
public:
    NoteRangeFilterAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processf(engine::Context const* context);
};

} // namespace mvr::common_atoms
