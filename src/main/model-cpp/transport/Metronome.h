// The document's metronome: forwards its four settings to its node, which clicks on the transport's
// ticks. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/MetronomeBase.h"

namespace mvr::core {

class Metronome : public MetronomeBase {
public:
    // Model to node (the node hands them to its processor).
    enum Message : unsigned int { SET_ENABLED = 0, SET_LEVEL = 1, SET_PLAY_TICKS = 2, SET_TIME_ALIGNMENT_DELAY = 3 };

    Metronome() = default;
    ~Metronome() override = default;

    // Each stores the value when it differs, then sends its message.
    void doSetMetronomeEnabled(bool metronomeEnabled) override;
    void doSetLevel(double level) override;
    void doSetPlayTicks(bool playTicks) override;
    void doSetTimeAlignmentDelay(int32_t timeAlignmentDelay) override;

    EngineObjectNode* doCreateNode() override;
};

} // namespace mvr::core
