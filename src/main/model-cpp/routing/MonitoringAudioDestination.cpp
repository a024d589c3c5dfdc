#include "src/main/model-cpp/routing/MonitoringAudioDestination.h"

#include "src/main/model-cpp/routing/IoBusNodes.h"

namespace mvr::core {

EngineObjectNode* MonitoringAudioDestination::doCreateNode() {
    return new AudioDestinationNode(this, 2);
}

} // namespace mvr::core
