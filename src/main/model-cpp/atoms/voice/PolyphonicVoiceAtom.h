// The base of the voice atoms whose one processor feeds every voice (a polyphony expander).
// Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/PolyphonicVoiceAtomBase.h"

namespace mvr::common_atoms {

class PolyphonicVoiceAtom : public PolyphonicVoiceAtomBase {
public:
    PolyphonicVoiceAtom() = default;
    ~PolyphonicVoiceAtom() override = default;

    bool shouldGenerateProcessorForEachVoice() const override { return false; }
    mvr::core::EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::common_atoms
