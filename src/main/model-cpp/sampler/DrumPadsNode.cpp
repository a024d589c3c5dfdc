#include "src/main/model-cpp/sampler/DrumPadsNode.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/cpp/core/Arguments.h"
#include "src/main/model-cpp/sampler/DrumPads.h"

namespace mvr::core {

DrumPadsNode::DrumPadsNode(DrumPads const* pads, ChokeTargets* chokes)
    : MultiNestedDeviceChainContainerNode(pads), mChokes(chokes) {}

// Object-manager thread: the node came back on the deletion ring.
DrumPadsNode::~DrumPadsNode() {
    delete mChokes;
}

// Audio thread.
void DrumPadsNode::onMessage(unsigned int message, engine::Arguments const* arguments) {
    if (message != CHOKE_TARGETS) {
        MultiNestedDeviceChainContainerNode::onMessage(message, arguments);
        return;
    }
    auto* chokes = arguments ? static_cast<ChokeTargets*>(arguments->getPointer(0)) : nullptr;
    if (chokes == nullptr || chokes == mChokes)
        return;
    NodeManager::retire(mChokes);
    mChokes = chokes;
}

} // namespace mvr::core
