#include "src/main/model-cpp/routing/ComputerKeyboardSource.h"

#include "src/main/model-cpp/routing/LiveNoteSourceNodes.h"

namespace mvr::core {

EngineObjectNode* ComputerKeyboardSource::doCreateNode() {
    return new ComputerKeyboardSourceNode(this);
}

} // namespace mvr::core
