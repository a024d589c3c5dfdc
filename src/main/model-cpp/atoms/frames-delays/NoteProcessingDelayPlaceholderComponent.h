// The placeholder of note processing: the note node, the plain placeholder's reports. Object-manager
// thread only.
#pragma once

#include "model-gen/mavro_common_atoms/NoteProcessingDelayPlaceholderComponentBase.h"

namespace mvr::common_atoms {

class NoteProcessingDelayPlaceholderComponent : public NoteProcessingDelayPlaceholderComponentBase {
public:
    NoteProcessingDelayPlaceholderComponent() = default;
    ~NoteProcessingDelayPlaceholderComponent() override;

    mvr::core::EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::common_atoms
