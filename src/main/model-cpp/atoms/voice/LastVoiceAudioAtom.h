// The last-voice atom for audio: its port type follows the channel count. Object-manager thread only.
#pragma once

#include "model-gen/mavro_common_atoms/LastVoiceAudioAtomBase.h"

namespace mvr::common_atoms {

class LastVoiceAudioAtom : public LastVoiceAudioAtomBase {
public:
    LastVoiceAudioAtom() = default;
    ~LastVoiceAudioAtom() override = default;

    // 1, 2, 4, 8 channels: audio types 0 to 3; any other count 29 (no port).
    engine::PortType getPortType() const override;
};

} // namespace mvr::common_atoms
