/*
 * Creates the node that does the voice following, a new one on each call.
 */
#include "src/main/model-cpp/atoms/voice/LastVoiceAtom.h"

#include "src/main/model-cpp/atoms/voice/LastVoiceAtomNode.h"

namespace mvr::common_atoms {

mvr::core::EngineObjectNode* LastVoiceAtom::doCreateNode() {
    return new LastVoiceAtomNode(this);
}

} // namespace mvr::common_atoms
