#include "src/main/model-cpp/routing/OmniNoteSource.h"

#include "src/main/model-cpp/analysis/NoteLedAtom.h"
#include "src/main/model-cpp/routing/LiveNoteSourceNodes.h"
#include "src/main/model-cpp/routing/PartNodes.h"

namespace mvr::core {

EngineObjectNode* OmniNoteSource::doCreateNode() {
    auto* node = new OmniNoteSourceNode(this);
    bool owned = false;
    EngineObjectNode* led = buildPartNode(getNoteLed(), owned);
    node->setNoteLedNode(led, owned);
    return node;
}

} // namespace mvr::core
