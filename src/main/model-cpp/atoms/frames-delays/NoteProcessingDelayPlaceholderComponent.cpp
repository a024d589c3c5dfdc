/*
 * Picks the placeholder node whose signal ports carry note events; the component adds no state or
 * message handling of its own here.
 */
#include "src/main/model-cpp/atoms/frames-delays/NoteProcessingDelayPlaceholderComponent.h"

#include "src/main/model-cpp/atoms/frames-delays/ProcessingDelayPlaceholderComponentNode.h"

namespace mvr::common_atoms {

NoteProcessingDelayPlaceholderComponent::~NoteProcessingDelayPlaceholderComponent() = default;

mvr::core::EngineObjectNode* NoteProcessingDelayPlaceholderComponent::doCreateNode() {
    return new NoteProcessingDelayPlaceholderComponentNode(this);
}

} // namespace mvr::common_atoms
