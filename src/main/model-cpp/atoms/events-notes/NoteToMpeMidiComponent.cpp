/*
 * Supplies the component's node: doCreateNode allocates a new one on each call, bound to this
 * component, and returns it to the caller.
 */
#include "src/main/model-cpp/atoms/events-notes/NoteToMpeMidiComponent.h"

#include "src/main/model-cpp/atoms/events-notes/NoteToMpeMidiComponentNode.h"

namespace mvr::common_atoms {

NoteToMpeMidiComponent::~NoteToMpeMidiComponent() = default;

mvr::core::EngineObjectNode* NoteToMpeMidiComponent::doCreateNode() {
    return new NoteToMpeMidiComponentNode(this);
}

} // namespace mvr::common_atoms
