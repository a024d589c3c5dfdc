// The place where notes enter a patch: the atom keeps the generic atom node, and its processor has the
// atom's ports and computes nothing (a source writes nothing into its outports, a destination reads
// nothing from its inports). Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/NoteSourceAtomBase.h"
#include "src/main/model-cpp/component/PortsOnlyProcessor.h"

namespace mvr::core {

class NoteSourceAtom;
using NoteSourceAtomProcessor = PortsOnlyProcessor<NoteSourceAtom>;

class NoteSourceAtom : public NoteSourceAtomBase {
public:
    NoteSourceAtom() = default;
    ~NoteSourceAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::core
