/*
 * Creates the device input's engine node through the shared selector helper, choosing only the
 * node class.
 */
#include "src/main/model-cpp/routing/AudioInRoutingComponent.h"

#include "src/main/model-cpp/routing/RoutingComponentNodes.h"

namespace mvr::core {

EngineObjectNode* AudioInRoutingComponent::doCreateNode() {
    return createNodeWithSelector<AudioInputSourceRoutingComponentNode>();
}

} // namespace mvr::core
