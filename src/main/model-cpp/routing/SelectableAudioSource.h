// A source that stands for an output some other node produces (a track's pre- or post-fader signal, a
// device chain's output, the monitoring router's output). Its node takes the channel count of
// "audio_bus_type" and the recording delay once; later delays reach it as message 0. Object-manager
// thread only.
#pragma once

#include "model-gen/mavro_core/SelectableAudioSourceBase.h"

namespace mvr::core {

class SelectableAudioSource : public SelectableAudioSourceBase {
public:
    SelectableAudioSource() = default;
    ~SelectableAudioSource() override = default;

    EngineObjectNode* doCreateNode() override;
    // Stores a differing delay, then sends it (message 0) in every case.
    void doSetAbsoluteDelayForRecordingCompensation(int32_t delay) override;

    uint32_t getChannelCount() const;
};

} // namespace mvr::core
