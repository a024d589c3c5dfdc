/*
 * Defers the binding of a nested chain's mixer to its track until the open change ends, because
 * the nodes may not be in place when it is queued. queueFor finds the enclosing track and keeps
 * both model objects in the runnable; the call operator then looks up their nodes and connects the
 * mutes.
 */
#include "src/main/model-cpp/track/BindToTrackRunnable.h"

#include "src/main/cpp/NodeManager.h"
#include "src/main/model-cpp/track/DeviceChainMixerModule.h"
#include "src/main/model-cpp/track/DeviceChainMixerModuleNode.h"
#include "src/main/model-cpp/track/Track.h"
#include "src/main/model-cpp/track/TrackMixerModule.h"

namespace mvr::core {

BindToTrackRunnable::BindToTrackRunnable(DeviceChainMixerModule* module, Track* track)
    : mModule(module), mTrack(track) {}

Track* BindToTrackRunnable::enclosingTrackOf(pindra::core::ModelObject const* object) {
    // The walk starts at the parent, so an object that is itself a track gets the track around it,
    // or null.
    for (pindra::core::ModelObject* parent = object ? object->getParent() : nullptr; parent != nullptr;
         parent = parent->getParent())
        if (auto* track = dynamic_cast<Track*>(parent))
            return track;
    return nullptr;
}

void BindToTrackRunnable::queueFor(DeviceChainMixerModule* module) {
    NodeManager* manager = module ? module->nodeManager() : nullptr;
    Track* track = enclosingTrackOf(module);
    if (manager == nullptr || track == nullptr)
        return;
    manager->runBeforeEndChange(BindToTrackRunnable(module, track));
}

void BindToTrackRunnable::operator()() const {
    auto* mixer = dynamic_cast<DeviceChainMixerModuleNode*>(mModule->getNode());
    TrackMixerModule* trackMixer = mTrack->hasNode() ? mTrack->getMixer() : nullptr;
    auto* trackMixerNode = trackMixer ? dynamic_cast<MixerModuleNode*>(trackMixer->getNode()) : nullptr;
    if (mixer == nullptr || trackMixerNode == nullptr)
        return;
    mixer->assignToTrackMute(trackMixerNode);
}

} // namespace mvr::core
