#include "src/main/model-cpp/routing/OmniNoteSource.h"

#include "src/main/model-cpp/routing/LiveNoteSourceNodes.h"

namespace mvr::core {

EngineObjectNode* OmniNoteSource::doCreateNode() {
    return new OmniNoteSourceNode(this);
}

} // namespace mvr::core
