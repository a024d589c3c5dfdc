/*
 * Merges the clip events and arrangement commands of a chunk by time and translates them into
 * commands for the sequencers in each lane's chain. processf first has beforeProcessEvents empty
 * the command buffers and start automation that should already be running, then passes the merged
 * events to the clip and lane handlers, and last runs the chains on what was collected. The
 * per-lane overloads share the started flag of each sequencer, which the chain holds; the
 * arrangement flag and the current clip live in the processor and last from chunk to chunk.
 */
#include "src/main/model-cpp/sequencer/AutomationLanesProcessor.h"

#include "model-gen/mavro_core/ClipAutomationSelector.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/model-cpp/atoms/values/ValueAtomNode.h"
#include "src/main/model-cpp/sequencer/AutomationLaneSequencerChainBase.h"
#include "src/main/model-cpp/track/AutomationLaneNode.h"
#include "src/main/model-cpp/timeline/ClipAutomationTimelineNode.h"
#include "src/main/model-cpp/timeline/ClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/ClipEventNode.h"
#include "src/main/model-cpp/timeline/EventTimelineNode.h"

#include <algorithm>

namespace mvr::core {

namespace {

using Selector = ClipAutomationSelectorEnum;
// The index is also the number of the sequencer in a float chain: 0 plays absolute automation (the
// clip's or the arrangement's), 1 additive, 2 multiplicative. Reordering this table would send
// timelines to the wrong sequencer.
constexpr Selector SELECTORS[3] = {Selector::ABSOLUTE, Selector::ADDITIVE, Selector::MULTIPLICATIVE};

// Fields without a parameter keep the defaults of ClipEvent; processClipInputEvent adds the time
// signature to its commands afterwards.
engine::ClipEvent makeCommand(int32_t type, engine::time_fx1616 time, engine::BeatTime beatTime,
                              engine::BeatTime position, void* node, bool isArrangement) {
    engine::ClipEvent event;
    event.type = type;
    event.time = time;
    event.beatTime = beatTime;
    event.position = position;
    event.node = node;
    event.isArrangement = isArrangement ? 1 : 0;
    return event;
}

// A void pointer has to be cast back to the type it was made from. The conversion to
// EngineObjectNode* on the way in fixes that type, whatever node class the caller had.
void* asNode(EngineObjectNode* node) {
    return node;
}

} // namespace

AutomationLanesProcessor::AutomationLanesProcessor(engine::ProcessorSpecification const& specification,
                                                   engine::ProcessorEnvironment const& /*environment*/)
    : SequencerProcessor(specification) {}

engine::Inport* AutomationLanesProcessor::getInport(unsigned int index) {
    switch (index) {
    case CLIP_INPORT:
        return &mClipInport;
    case LANE_INPORT:
        return &mLaneInport;
    default:
        return nullptr;
    }
}

engine::ProcessableAndProcessFunc AutomationLanesProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &AutomationLanesProcessor::processf);
}

// Audio thread from here on.

void AutomationLanesProcessor::processf(engine::Context const* ctx) {
    // Has to come before the merge: the per-lane part clears the command buffers, and the starts
    // it adds at time 0 belong ahead of the commands from this chunk's events.
    beforeProcessEvents(ctx);
    // An unconnected inport counts as an empty stream, so the loop then runs on the other one
    // alone.
    engine::EventBufferBase const* clips = mClipInport.isConnected() ? mClipInport.getEventBuffer() : nullptr;
    engine::EventBufferBase const* lanes = mLaneInport.isConnected() ? mLaneInport.getEventBuffer() : nullptr;
    unsigned const clipCount = clips ? clips->getCount() : 0;
    unsigned const laneCount = lanes ? lanes->getCount() : 0;
    unsigned c = 0;
    unsigned l = 0;
    while (c < clipCount || l < laneCount) {
        auto const* clip = c < clipCount ? static_cast<engine::ClipEvent const*>(clips->getRecord(c)) : nullptr;
        auto const* lane = l < laneCount ? static_cast<engine::ClipEvent const*>(lanes->getRecord(l)) : nullptr;
        // The tie rule protects sequencer 0. If START_ARRANGEMENT and the stop of a launched clip
        // share a time, the stop ends the clip's automation first and the arrangement then starts.
        // The other way round, the stop would find sequencer 0 marked as started and end the
        // arrangement automation that had just begun.
        bool const clipFirst = lane == nullptr || (clip != nullptr && (clip->time < lane->time ||
                                                                     (clip->time == lane->time &&
                                                                      clip->type == engine::ClipEvent::STOP_CLIP)));
        if (clipFirst) {
            handleClipEvent(ctx, *clip);
            ++c;
        } else {
            handleLaneEvent(*lane);
            ++l;
        }
    }
    // The chains run once the commands of the whole chunk are in their buffers.
    processTimelines(ctx);
    if (mCurrentClip != nullptr)
        mCurrentClipBeats += ctx->getBeatTimeDurationForRange(0, engine::time_fx1616(ctx->getLen() << 8));
}

void AutomationLanesProcessor::handleClipEvent(engine::Context const* ctx, engine::ClipEvent const& event) {
    auto* clip = static_cast<ClipEventNode*>(static_cast<EngineObjectNode*>(event.node));
    // Layers are counted apart because two clips can overlap in a crossfade. A layer number other
    // than 1 counts as layer 0.
    size_t const layer = event.layer == 1 ? 1 : 0;
    if (event.type == engine::ClipEvent::START_CLIP) {
        ++mActiveClips[layer];
        mCurrentClip = clip;
        mCurrentClipBeats =
            -ctx->getBeatTimeDurationForRange(event.time, engine::time_fx1616(ctx->getLen() << 8));
    } else if (event.type == engine::ClipEvent::STOP_CLIP) {
        // A stop without a matching start leaves the count at 0 instead of making it negative,
        // which would hide the next start.
        mActiveClips[layer] = std::max(0, mActiveClips[layer] - 1);
        mCurrentClipBeats = 0;
        // The current clip is dropped when both layers are empty. In a crossfade the old clip's
        // stop leaves the other layer at 1, so the newly started clip stays current.
        if (mActiveClips[0] == 0 && mActiveClips[1] == 0)
            mCurrentClip = nullptr;
    }
    // The clip sequencer sets no node on its stop events, so the handlers must cope with null
    // content on a stop.
    ClipContentTimelineNode* content = clip != nullptr ? clip->getClipContentTimeline() : nullptr;
    processClipInputEvent(event.time, event.beatTime, content, event.position, event.type, event.isArrangement != 0);
}

void AutomationLanesProcessor::handleLaneEvent(engine::ClipEvent const& event) {
    // A jump leaves the flag as it is. beforeProcessEvents reads it at the start of the next
    // chunk.
    if (event.type == engine::ClipEvent::START_ARRANGEMENT)
        mIsPlayingArrangement = true;
    else if (event.type == engine::ClipEvent::STOP_ARRANGEMENT)
        mIsPlayingArrangement = false;
    processLaneInputEvent(event.time, event.beatTime, event.position, event.type);
}

void AutomationLanesProcessor::beforeProcessEvents(engine::Context const* ctx, AutomationLaneNode* lane,
                                                   AutomationLaneSequencerChainBase* chain) {
    // Clears the buffers of the chain's own sequencers; commands left from the previous chunk
    // would otherwise be played again.
    unsigned const count = chain->getSequencerCount();
    for (unsigned i = 0; i < count; ++i)
        chain->getCommands(i)->clear();
    engine::BeatTime const chunkStart = ctx->getBeatTimeAt(0);
    EventTimelineNode* arrangement = chain->getArrangementAutomationTimeline();
    // Joins an arrangement that is already playing. A new chain has its restart flag set from the
    // beginning, so it starts at the chunk's first beat without waiting for another
    // START_ARRANGEMENT.
    if (chain->isRestartRequested() && mIsPlayingArrangement && arrangement != nullptr) {
        chain->getCommands(0)->addEvent(
            makeCommand(engine::ClipEvent::START_CLIP, 0, chunkStart, chunkStart, asNode(arrangement), true));
        chain->setStarted(0, true);
    }
    // Float chains can pick up a clip's automation while the clip is running. Other kinds get
    // theirs on the clip's FADE_IN_END in processClipInputEvent.
    if (!chain->isFloat() || mCurrentClip == nullptr || mCurrentClip->getClipContentTimeline() == nullptr)
        return;
    ClipContentTimelineNode* content = mCurrentClip->getClipContentTimeline();
    for (unsigned i = 0; i < 3; ++i) {
        // While the arrangement plays, sequencer 0 is reserved for its timeline, so the clip's
        // absolute automation is left out here.
        if (i == 0 && (mIsPlayingArrangement || chain->isStarted(0)))
            continue;
        if (chain->isStarted(i))
            continue;
        // The lookup is repeated in each chunk until the sequencer is started, so a timeline added
        // to a running clip is found at the next chunk start. The started flag then keeps the
        // command from being sent again.
        ClipAutomationTimelineNode* timeline = content->getAutomationTimeline(lane->getValueAtomNode(), SELECTORS[i]);
        if (timeline == nullptr)
            continue;
        chain->getCommands(i)->addEvent(makeCommand(engine::ClipEvent::START_CLIP, 0, chunkStart, mCurrentClipBeats,
                                                    asNode(timeline), mIsPlayingArrangement));
        chain->setStarted(i, true);
    }
}

void AutomationLanesProcessor::processLaneInputEvent(AutomationLaneNode*, AutomationLaneSequencerChainBase* chain,
                                                     engine::time_fx1616 time, engine::BeatTime beatTime,
                                                     engine::BeatTime position, int type) {
    EventTimelineNode* arrangement = chain->getArrangementAutomationTimeline();
    switch (type) {
    case engine::ClipEvent::START_ARRANGEMENT:
        // Without a timeline the start is ignored and the started flag stays as it was, so no
        // sequencer is marked as playing without a node.
        if (arrangement == nullptr)
            break;
        // The sequencer gets an ordinary START_CLIP with the arrangement's timeline as its node;
        // isArrangement is what tells it apart from a clip's automation.
        chain->getCommands(0)->addEvent(
            makeCommand(engine::ClipEvent::START_CLIP, time, beatTime, position, asNode(arrangement), true));
        chain->setStarted(0, true);
        break;
    case engine::ClipEvent::STOP_ARRANGEMENT:
        // A stop goes out for a started sequencer alone, so repeated stops send nothing.
        if (!chain->isStarted(0))
            break;
        chain->getCommands(0)->addEvent(makeCommand(engine::ClipEvent::STOP_CLIP, time, beatTime, position, nullptr, true));
        chain->setStarted(0, false);
        break;
    case engine::ClipEvent::JUMP_ARRANGEMENT_WHILE_STOPPED:
        if (arrangement == nullptr)
            break;
        // A jump passes the new position on but does not touch the started flag, as nothing begins
        // to play.
        chain->getCommands(0)->addEvent(makeCommand(engine::ClipEvent::JUMP_ARRANGEMENT_WHILE_STOPPED, time, beatTime,
                                                    position, asNode(arrangement), true));
        break;
    default:
        break;
    }
}

void AutomationLanesProcessor::processClipInputEvent(AutomationLaneNode* lane, AutomationLaneSequencerChainBase* chain,
                                                     engine::time_fx1616 time, engine::BeatTime beatTime,
                                                     ClipContentTimelineNode* content, engine::BeatTime position,
                                                     int type, bool isArrangement) {
    // Commands from a launched clip carry that clip's time signature. Arrangement commands, and
    // stops that come without content, carry TimeSignature(-1).
    engine::TimeSignature const signature =
        content != nullptr && !isArrangement ? content->getTimeSignature() : engine::TimeSignature(-1);
    auto start = [&](unsigned sequencer, ClipAutomationTimelineNode* timeline) {
        engine::ClipEvent event =
            makeCommand(engine::ClipEvent::START_CLIP, time, beatTime, position, asNode(timeline), isArrangement);
        event.timeSignature = signature;
        chain->getCommands(sequencer)->addEvent(event);
        chain->setStarted(sequencer, true);
    };
    auto stop = [&](unsigned sequencer) {
        engine::ClipEvent event = makeCommand(engine::ClipEvent::STOP_CLIP, time, beatTime, position, nullptr,
                                              isArrangement);
        event.timeSignature = signature;
        chain->getCommands(sequencer)->addEvent(event);
        chain->setStarted(sequencer, false);
    };
    EngineObjectNode const* atom = lane->getValueAtomNode();
    if (chain->isFloat()) {
        // A launched clip starts its automation when its fade-in ends; the clip sequencer reports
        // that end at once if there is no fade. Its arrangement starts come without a FADE_IN_END,
        // so there the clip start itself must do.
        bool const starts = isArrangement ? type == engine::ClipEvent::START_CLIP : type == engine::ClipEvent::FADE_IN_END;
        if (starts && content != nullptr) {
            // Counting from 1 in the arrangement leaves sequencer 0 to the arrangement automation.
            // The stop loop below uses the same range and so cannot end it either.
            for (unsigned i = isArrangement ? 1 : 0; i < 3; ++i)
                if (ClipAutomationTimelineNode* timeline = content->getAutomationTimeline(atom, SELECTORS[i]))
                    start(i, timeline);
        } else if (type == engine::ClipEvent::STOP_CLIP) {
            for (unsigned i = isArrangement ? 1 : 0; i < 3; ++i)
                if (chain->isStarted(i))
                    stop(i);
        }
        return;
    }
    // For the other kinds, clips inside the arrangement add nothing: sequencer 0 then follows the
    // lane's own timeline.
    if (isArrangement)
        return;
    // These kinds take the absolute timeline alone, since they have no additive or multiplicative
    // part.
    if (type == engine::ClipEvent::FADE_IN_END && content != nullptr) {
        if (ClipAutomationTimelineNode* timeline = content->getAutomationTimeline(atom, Selector::ABSOLUTE))
            start(0, timeline);
    } else if (type == engine::ClipEvent::STOP_CLIP && chain->isStarted(0)) {
        stop(0);
    }
}

// A lane without a chain is passed over.
void AutomationLanesProcessor::processTimeline(engine::Context const* ctx, AutomationLaneNode* lane) {
    if (AutomationLaneSequencerChainBase* chain = lane->getSequencerChain())
        chain->processTimeline(ctx, lane->getValueAtomNode());
}

} // namespace mvr::core
