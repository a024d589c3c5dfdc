#include "src/main/model-cpp/routing/OnscreenKeyboardSource.h"

#include "src/main/model-cpp/routing/LiveNoteSourceNodes.h"

namespace mvr::core {

EngineObjectNode* OnscreenKeyboardSource::doCreateNode() {
    return new OnscreenKeyboardSourceNode(this);
}

} // namespace mvr::core
