// The mixer node of a nested device chain: a strip whose sends are muted by its own mute atom or by the
// enclosing track's effective send mute (an OR of the two; until the track is bound, both inputs read the
// chain's own mute). Threads as the strip's.
#pragma once

#include "src/main/model-cpp/track/MixerModuleNode.h"

namespace mvr::core {

class DeviceChainMixerModule;

class alignas(64) DeviceChainMixerModuleNode : public MixerModuleNode {
public:
    explicit DeviceChainMixerModuleNode(DeviceChainMixerModule* module);
    ~DeviceChainMixerModuleNode() override;

    void init() override;
    engine::Processable* getEffectiveSendMute() override;
    // Input 1 of the send mute := the enclosing track mixer's effective send mute.
    void assignToTrackMute(MixerModuleNode* trackMixer);

protected:
    void processEffectiveSendMute(engine::Context const* context) override;

private:
    std::unique_ptr<engine::BoolOrProcessor> mSendMute;
};

} // namespace mvr::core
