// What binds a nested chain's mixer to its enclosing track at the end of the action that made the mixer's
// node: the mixer's effective send mute then also follows the track's. Nothing happens when the track or
// the mixer has no node by then. Object-manager thread.
#pragma once

#include "base/core/Object.h"

namespace pindra::core {
class ModelObject;
}

namespace mvr::core {

class DeviceChainMixerModule;
class Track;

class BindToTrackRunnable {
public:
    BindToTrackRunnable(DeviceChainMixerModule* module, Track* track);

    // The nearest track that holds the object, or null.
    static Track* enclosingTrackOf(pindra::core::ModelObject const* object);
    // Queues the binding at the end of the open action (nothing without an open change or a track).
    static void queueFor(DeviceChainMixerModule* module);

    void operator()() const;

private:
    base::core::SmartPtr<DeviceChainMixerModule> mModule;
    base::core::SmartPtr<Track> mTrack;
};

} // namespace mvr::core
