// The place where audio leaves a patch: the atom keeps the generic atom node, and its processor has the
// atom's ports and computes nothing (a source writes nothing into its outports, a destination reads
// nothing from its inports). Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/AudioDestinationAtomBase.h"
#include "src/main/model-cpp/component/PortsOnlyProcessor.h"

namespace mvr::core {

class AudioDestinationAtom;
using AudioDestinationAtomProcessor = PortsOnlyProcessor<AudioDestinationAtom>;

class AudioDestinationAtom : public AudioDestinationAtomBase {
public:
    AudioDestinationAtom() = default;
    ~AudioDestinationAtom() override;

    engine::ProcessorCreator getProcessorCreator() const override;
};

} // namespace mvr::core
