// A note source that stands for a note outport some other node produces (a track's notes after its
// devices, a device's or device chain's note output). Its node takes the MIDI channel and the recording
// delay once; later changes reach it as messages 0 and 1. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/SelectableNoteSourceBase.h"

namespace mvr::core {

class SelectableNoteSource : public SelectableNoteSourceBase {
public:
    SelectableNoteSource() = default;
    ~SelectableNoteSource() override = default;

    EngineObjectNode* doCreateNode() override;
    // A channel outside 0 to 15 is refused here (nothing stored, nothing sent): the node marks channels
    // in a 16-channel mask. A valid one is stored when it differs and sent (message 0) in every case.
    void doSetMidiChannel(int32_t channel) override;
    // Stores a differing delay, then sends it (message 1) in every case.
    void doSetAbsoluteDelayForRecordingCompensation(int32_t delay) override;
};

} // namespace mvr::core
