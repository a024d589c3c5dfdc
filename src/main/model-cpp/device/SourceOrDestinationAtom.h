// An atom that stands for a place where signals enter or leave a patch: the atom keeps the generic atom node, and its
// processor has the atom's ports and computes nothing (a source writes nothing into its outports, a destination reads
// nothing from its inports). Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/SourceOrDestinationAtomBase.h"
#include "src/main/model-cpp/component/PortsOnlyProcessor.h"

namespace mvr::core {

class SourceOrDestinationAtom;
using SourceOrDestinationAtomProcessor = PortsOnlyProcessor<SourceOrDestinationAtom>;

class SourceOrDestinationAtom : public SourceOrDestinationAtomBase {
public:
    SourceOrDestinationAtom() = default;
    ~SourceOrDestinationAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::core
