/*
 * Gives the component a node of its own type, NoteToMpeMidiComponentNode, newly allocated on each
 * call and built from the component.
 */
#include "src/main/model-cpp/atoms/event/NoteToMpeMidiComponent.h"

#include "src/main/model-cpp/atoms/event/NoteToMpeMidiComponentNode.h"

namespace mvr::common_atoms {

NoteToMpeMidiComponent::~NoteToMpeMidiComponent() = default;

mvr::core::EngineObjectNode* NoteToMpeMidiComponent::doCreateNode() {
    return new NoteToMpeMidiComponentNode(this);
}

} // namespace mvr::common_atoms
