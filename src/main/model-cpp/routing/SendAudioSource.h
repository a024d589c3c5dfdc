// The output of a send, muted while any of "track_mixers_to_mute_from" mutes its sends. The mixers'
// nodes are the node's children of type 0, in list order: an addition is queued after the model's
// insertion, a removal or clearing before the model's, so that the node never holds a mixer the model
// let go. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/SendAudioSourceBase.h"

namespace mvr::core {

class SendAudioSource : public SendAudioSourceBase {
public:
    SendAudioSource() = default;
    ~SendAudioSource() override = default;

    EngineObjectNode* doCreateNode() override;
    void doAddTrackMixersToMuteFrom(TrackMixerModule* mixer, uint64_t index) override;
    void doRemoveTrackMixersToMuteFrom(TrackMixerModule* mixer, uint64_t index, bool deleted) override;
    void doClearTrackMixersToMuteFrom() override;

    uint32_t getChannelCount() const;
};

} // namespace mvr::core
