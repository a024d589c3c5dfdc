/*
 * Supplies the engine node for a track's mixer strip with crossfade mode.
 */
#include "src/main/model-cpp/track/TrackMixerModule.h"

#include "src/main/model-cpp/track/TrackMixerModuleNode.h"

namespace mvr::core {

EngineObjectNode* TrackMixerModule::doCreateNode() {
    return new TrackMixerModuleNode(this);
}

} // namespace mvr::core
