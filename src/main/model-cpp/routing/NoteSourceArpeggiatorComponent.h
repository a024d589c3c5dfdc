// The arpeggiator of a script note input; each setting reaches its node as a message (0 to 6), also when unchanged;
// "is_free_running" is only stored. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/NoteSourceArpeggiatorComponentBase.h"

namespace mvr::core {

class NoteSourceArpeggiatorComponent : public NoteSourceArpeggiatorComponentBase {
public:
    NoteSourceArpeggiatorComponent() = default;
    ~NoteSourceArpeggiatorComponent() override = default;

    EngineObjectNode* doCreateNode() override;
    void doSetEnabled(bool enabled) override;
    void doSetRate(double rate) override;
    void doSetShuffle(bool shuffle) override;
    void doSetGateLength(double gateLength) override;
    void doSetMode(NoteSourceArpeggiatorMode* mode) override;
    void doSetUsePressureToVelocity(bool use) override;
    void doSetOctaves(int32_t octaves) override;
    // Message 7: the node ends the notes it holds.
    void requestReleaseNotes() override;
};

} // namespace mvr::core
