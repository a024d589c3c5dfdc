#include "src/main/model-cpp/atoms/LastVoiceAtom.h"

#include "src/main/model-cpp/atoms/LastVoiceAtomNode.h"

namespace mvr::common_atoms {

mvr::core::EngineObjectNode* LastVoiceAtom::doCreateNode() {
    return new LastVoiceAtomNode(this);
}

} // namespace mvr::common_atoms
