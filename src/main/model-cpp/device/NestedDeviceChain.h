// A channel inside a container device that carries one device chain and optionally a mixer of its own.
// Seven settings reach its node as messages, sent on every change from the application even when the
// value stays. Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/NestedDeviceChainBase.h"

namespace mvr::core {

class NestedDeviceChain : public NestedDeviceChainBase {
public:
    // Model to node.
    static constexpr unsigned int SET_IS_FOR_DRUMS = 0;
    static constexpr unsigned int SET_HAS_DEDICATED_NOTE_INPUT = 1;
    static constexpr unsigned int SET_PLAY_NOTE = 2;
    static constexpr unsigned int SET_ACTIVE = 3;
    static constexpr unsigned int SET_COMPENSATION_LATENCY = 4;
    static constexpr unsigned int SET_FILTER_NOTE_CHANNEL = 5;
    static constexpr unsigned int SET_OVERRIDE_NOTE_CHANNEL = 6;

    // A nested device chain node.
    EngineObjectNode* doCreateNode() override;
    void doSetIsForDrums(bool isForDrums) override;
    void doSetHasDedicatedNoteInput(bool hasDedicatedNoteInput) override;
    void doSetPlayNote(int32_t note) override;
    void doSetActive(bool active) override;
    void doSetCompensationLatencyInSamples(int32_t samples) override;
    void doSetFilterNoteChannel(int32_t channel) override;
    void doSetOverrideNoteChannel(int32_t channel) override;
};

} // namespace mvr::core
