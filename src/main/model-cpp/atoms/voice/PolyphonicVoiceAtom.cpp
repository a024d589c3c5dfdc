#include "src/main/model-cpp/atoms/voice/PolyphonicVoiceAtom.h"

#include "src/main/model-cpp/atoms/voice/PolyphonicVoiceAtomNode.h"

namespace mvr::common_atoms {

mvr::core::EngineObjectNode* PolyphonicVoiceAtom::doCreateNode() {
    return new PolyphonicVoiceAtomNode(this);
}

} // namespace mvr::common_atoms
