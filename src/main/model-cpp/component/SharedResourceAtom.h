// The atom that does no signal processing of its own: it stands for a resource other atoms share, and its
// processor has the atom's ports and a process function that does nothing. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/SharedResourceAtomBase.h"
#include "src/main/model-cpp/component/PortsOnlyProcessor.h"

namespace mvr::core {

class SharedResourceAtom;
using SharedResourceAtomProcessor = PortsOnlyProcessor<SharedResourceAtom>;

class SharedResourceAtom : public SharedResourceAtomBase {
public:
    SharedResourceAtom() = default;
    ~SharedResourceAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::core
