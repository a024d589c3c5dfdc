/*
 * Tells from the transport whether a chunk plays, stops or jumps, and hands value changes to the
 * track recorder while arranger automation is being written.
 */
#include "src/main/model-cpp/sequencer/AutomationLaneSequencerChainBase.h"

#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/atoms/values/ValueAtomNode.h"
#include "src/main/model-cpp/recording/TrackRecorderNode.h"

#include <algorithm>

namespace mvr::core {

bool AutomationLaneSequencerChainBase::isBusy(engine::Context const* ctx) {
    return ctx->isTransportStop() || ctx->hasTransportJumped() || ctx->isPlaying();
}

void AutomationLaneSequencerChainBase::reportValueForWriting(engine::Context const* ctx, ValueAtomNode* node,
                                                             double normalized, bool automated) {
    // A node already marked as writing is not recorded from here. Its mark is taken back only once
    // both arranger and clip launcher writing are off.
    if (node->isWritingAutomation()) {
        if (!ctx->getWriteArrangerAutomation() && !ctx->getWriteClipLauncherAutomation())
            node->setWritingAutomation(false);
        return;
    }
    constexpr int32_t WRITE_MODE = 2;
    TrackRecorderNode* recorder = node->getTrackRecorderNode();
    if (recorder == nullptr || int32_t(ctx->getAutomationWriteMode()) != WRITE_MODE ||
        !ctx->getWriteArrangerAutomation())
        return;
    ValueAtom* atom = node->getValueAtom();
    if (atom == nullptr)
        return;
    // The recorder gets values within 0 to 1, so 1.2 is recorded as 1.0. An automated change
    // counts as such only during playback; otherwise it is recorded as a plain value change.
    double const value = std::clamp(normalized, 0.0, 1.0);
    recorder->recordAutomationFromValueAtom(atom, 0, value, value,
                                            ctx->isPlaying() && automated
                                                    ? TrackRecorderNode::AUTOMATED_VALUE_CHANGE
                                                    : TrackRecorderNode::VALUE_CHANGE);
}

} // namespace mvr::core
