// The object manager of the engine-configuration connection. It shares the process's "Object Manager"
// event thread with the document's object manager; its idle work keeps the MIDI provider connection
// moving while no engine processes audio (a processing engine wakes it once per chunk instead).
#pragma once

#include "pindra/core/DefaultObjectManager.h"

namespace mvr::core {

class EngineConfigurationObjectManager : public pindra::core::DefaultObjectManager {
public:
    // Bound to the given thread (not owned) and one of its idle listeners.
    static base::core::SmartPtr<EngineConfigurationObjectManager> create(pindra::core::ModelObject* root,
                                                                         pindra::core::EventDrivenThread* thread);

    ~EngineConfigurationObjectManager() override;

    // Every idle interval: with no engine processing, wakes the MIDI provider's sender and receiver.
    void onIdle() override;
};

} // namespace mvr::core
