/*
 * Creates the audio observer's node, which reads its settings from the observer passed in.
 */
#include "src/main/model-cpp/port/AudioPortObserver.h"

#include "src/main/model-cpp/port/PortObserverNodes.h"

namespace mvr::core {

AudioPortObserver::~AudioPortObserver() = default;

EngineObjectNode* AudioPortObserver::doCreateNode() {
    return new AudioPortObserverNode(this);
}

} // namespace mvr::core
