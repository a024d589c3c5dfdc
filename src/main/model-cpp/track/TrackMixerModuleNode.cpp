/*
 * Adds the crossfade mode and a replaceable mute logic to the mixer strip's node. init finds or
 * builds the crossfade atom's node and connects it to the mixer processor, and processf runs that
 * node before the strip so that the strip reads this block's value.
 */
#include "src/main/model-cpp/track/TrackMixerModuleNode.h"

#include "model-gen/mavro_core/CrossfadeModeValueAtomBase.h"
#include "src/main/model-cpp/component/EngineObject.h"
#include "src/main/model-cpp/track/TrackMixerModule.h"

namespace mvr::core {

TrackMixerModuleNode::TrackMixerModuleNode(TrackMixerModule* module)
    : MixerModuleNode(module), mTrackModule(module),
      mOwnCrossfadeMode(module ? module->getCrossfadeMode() : nullptr) {}

void TrackMixerModuleNode::init() {
    MixerModuleNode::init();
    if (CrossfadeModeValueAtomBase* mode = mTrackModule ? mTrackModule->getCrossfadeMode() : nullptr) {
        mCrossfadeMode = dynamic_cast<IndexedValueAtomNode*>(mode->getNode());
        if (mCrossfadeMode == nullptr) {
            // The atom has no node yet, so the member becomes its node; an atom that already has
            // one keeps it, and the member stays unused.
            EngineObject::assignNodeCreatedInPlace(mode, &mOwnCrossfadeMode);
            mCrossfadeMode = &mOwnCrossfadeMode;
        }
    }
    if (mCrossfadeMode) {
        mCrossfadeMode->setParentProcessable(this);
        // A crossfade atom without an outport leaves the crossfader at its default.
        getMixerProcessor().connectInportAllowNull(3, mCrossfadeMode->getOutport(0));
    }
}

void TrackMixerModuleNode::afterInit() {
    MixerModuleNode::afterInit();
    if (mCrossfadeMode)
        mCrossfadeMode->afterInit();
}

void TrackMixerModuleNode::connectSoloAsCueProcessor(engine::BoolAttributeProcessor* processor) {
    if (processor == nullptr) {
        installMuteExpression(MUTE_EXPRESSION, 3);
        mMuteInputs = 3;
    } else {
        // The four-input expression is installed only once; a later call with another processor
        // just reconnects inport 3. A null processor goes back to three inputs.
        if (mMuteInputs != 4) {
            installMuteExpression(MUTE_EXPRESSION_WITH_SOLO_AS_CUE, 4);
            mMuteInputs = 4;
        }
        getMuteExpression()->connectInport(3, processor->getOutport(0));
    }
    getMuteExpression()->configureProcessFunc();
}

engine::ProcessableAndProcessFunc TrackMixerModuleNode::chooseProcessFunc(engine::ProcessableOptions*) {
    if (partsNeedProcessing())
        return engine::ProcessableAndProcessFunc::of(this, &TrackMixerModuleNode::processf);
    // No function means that the strip is not run while none of its parts needs processing.
    return {};
}

// Audio thread.
void TrackMixerModuleNode::processf(engine::Context const* context) {
    if (mCrossfadeMode)
        mCrossfadeMode->process(context);
    MixerModuleNode::processf(context);
}

} // namespace mvr::core
