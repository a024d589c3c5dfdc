// The engine's half of a preview note player: the application plays single notes, note expressions and
// raw MIDI bytes on it, and each operation becomes one message to the player's node (PreviewNotePlayerNode).
// Keys outside 0..127 and channels outside 0..15 are dropped here. Object-manager thread.
#pragma once

#include "model-gen/mavro_core/PreviewNotePlayerBase.h"

namespace mvr::core {

class PreviewNotePlayer : public PreviewNotePlayerBase {
public:
    PreviewNotePlayer() = default;
    ~PreviewNotePlayer() override = default;

    EngineObjectNode* doCreateNode() override;

    void doStartPlayingNote(int32_t channel, int32_t key, float velocity) override;
    void doStopPlayingNote(int32_t channel, int32_t key, float velocity) override;
    void doSendMidi(int32_t status, int32_t data1, int32_t data2) override;
    void doUpdateNoteTranspose(int32_t channel, int32_t key, float transpose) override;
    void doUpdateNoteAmplitude(int32_t channel, int32_t key, float amplitude) override;
    void doUpdateNotePan(int32_t channel, int32_t key, float pan) override;
    void doUpdateNoteTimbre(int32_t channel, int32_t key, float timbre) override;
    void doUpdateNotePressure(int32_t channel, int32_t key, float pressure) override;
};

} // namespace mvr::core
