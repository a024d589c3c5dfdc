// What a native device holds: the root module of its patch, with the device's identity, its voice
// allocation and its mono mode. Its node is a root-module node that also knows whether the device is true
// mono (message 4) and how many voices it has (message 5). Object-manager thread only.
#pragma once

#include "model-gen/mavro_core/DeviceContentsBase.h"

namespace mvr::core {

class DeviceContents : public DeviceContentsBase {
public:
    static constexpr unsigned int SET_TRUE_MONO_MESSAGE = 4;
    static constexpr unsigned int SET_ALLOCATED_VOICES_MESSAGE = 5;
    static constexpr int32_t MIN_ALLOCATED_VOICES = 1;
    static constexpr int32_t MAX_ALLOCATED_VOICES = 666;

    DeviceContents() = default;
    ~DeviceContents() override;

    EngineObjectNode* doCreateNode() override;
    // "allocated_voices".
    int getEffectiveVoices() const override;
    // A count outside 1 to 666 is refused (a line on standard error) and changes nothing. Otherwise stores,
    // sends message 5 also when the count is unchanged, and at the end of the current action makes every
    // component the module executes send its polyphony settings again.
    void doSetAllocatedVoices(int32_t allocatedVoices) override;
    // Stores; message 4 also when unchanged.
    void doSetTrueMono(bool trueMono) override;
    // Besides the module's own list: a proxy port that is deleted is no longer referred to.
    void aboutToRemoveDescendant(pindra::core::ModelObject* descendant, bool deleted) override;
};

} // namespace mvr::core
