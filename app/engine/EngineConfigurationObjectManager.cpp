/*
 * Builds the configuration connection's object manager and lets its idle call wake the MIDI
 * threads while no engine is processing.
 */
#include "app/engine/EngineConfigurationObjectManager.h"

#include "src/main/cpp/core/Engine.h"
#include "src/main/cpp/midiserver/MidiProvider.h"

namespace mvr::core {

base::core::SmartPtr<EngineConfigurationObjectManager>
EngineConfigurationObjectManager::create(pindra::core::ModelObject* root, pindra::core::EventDrivenThread* thread) {
    base::core::SmartPtr<EngineConfigurationObjectManager> manager(new EngineConfigurationObjectManager);
    // Runs with a SmartPtr already holding the manager, so an exception from init still releases
    // it.
    manager->init(root, thread);
    return manager;
}

EngineConfigurationObjectManager::~EngineConfigurationObjectManager() = default;

void EngineConfigurationObjectManager::onIdle() {
    if (!engine::Engine::isEngineProcessing())
        wakeUpMidiThreads();
}

} // namespace mvr::core
