// The mixer node of a track: the strip plus the crossfade mode, whose node drives the mixer processor's
// crossfade input. The track builds the mute logic (with the document's "solo_as_cue" flag when there is
// one), and the strip sleeps while it has no relevant audio and no tail to play out.
// Threads as the strip's.
#pragma once

#include "src/main/model-cpp/atoms/values/IndexedValueAtomNode.h"
#include "src/main/model-cpp/routing/IoBusNodes.h"
#include "src/main/model-cpp/track/MixerModuleNode.h"

namespace mvr::core {

class TrackMixerModule;

class alignas(64) TrackMixerModuleNode : public MixerModuleNode, public SendMuteState {
public:
    explicit TrackMixerModuleNode(TrackMixerModule* module);

    // The track builds the mute logic (connectSoloAsCueProcessor).
    void createMuteExpressionProcessor() override {}
    // Without a processor the three-input logic; with one, "(!b|d)&(a|c)" with d its outport 0.
    void connectSoloAsCueProcessor(engine::BoolAttributeProcessor* processor);

    void init() override;
    void afterInit() override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processf(engine::Context const* context);

    IndexedValueAtomNode* getCrossfadeModeNode() { return mCrossfadeMode; }
    // The sends of the track are muted with its mute atom; send sources muted from this mixer ask here.
    bool isSendMuted() const override { return getMuteNode().getValue(); }

private:
    TrackMixerModule* const mTrackModule;
    // The crossfade mode atom's node, built in place here unless the atom already has one.
    IndexedValueAtomNode mOwnCrossfadeMode;
    IndexedValueAtomNode* mCrossfadeMode = nullptr;
    unsigned int mMuteInputs = 0;
};

} // namespace mvr::core
