/*
 * Turns the track sequencer's event stream into the one for the lanes: each chunk empties the
 * output buffer, then copies the accepted input events one by one into fresh events. Apart from
 * the time, the type and the two beat-time fields, a command carries only what its case sets.
 */
#include "src/main/model-cpp/sequencer/TrackLaneSequencerProcessor.h"

#include "src/main/model-cpp/timeline/ClipEventTimelineNode.h"

namespace mvr::core {

TrackLaneSequencerProcessor::TrackLaneSequencerProcessor(engine::ProcessorSpecification const& specification,
                                                         engine::ProcessorEnvironment const& /*environment*/)
    : SequencerProcessor(specification) {}

engine::ProcessableAndProcessFunc TrackLaneSequencerProcessor::chooseProcessFunc(engine::ProcessableOptions*) {
    return engine::ProcessableAndProcessFunc::of(this, &TrackLaneSequencerProcessor::processf);
}

// Audio thread.
void TrackLaneSequencerProcessor::processf(engine::Context const*) {
    auto* out = static_cast<engine::EventBuffer<engine::ClipEvent>*>(mOutport.getEventBuffer());
    out->clear();
    // An unconnected inport counts as zero events, so the output is left empty and no missing
    // buffer is read.
    engine::EventBufferBase const* input = mInport.isConnected() ? mInport.getEventBuffer() : nullptr;
    unsigned const count = input ? input->getCount() : 0;
    for (unsigned i = 0; i < count; ++i) {
        auto const& in = *static_cast<engine::ClipEvent const*>(input->getRecord(i));
        engine::ClipEvent event;
        event.time = in.time;
        event.type = in.type;
        event.beatTime = in.beatTime;
        event.position = in.position;
        switch (in.type) {
        case engine::ClipEvent::START_CLIP:
        case engine::ClipEvent::STOP_CLIP:
            event.fadeDelay = in.fadeDelay;
            event.fadeLength = in.fadeLength;
            // A stop goes out with no node; only a start names its clip.
            event.node = in.type == engine::ClipEvent::START_CLIP ? in.node : nullptr;
            break;
        case engine::ClipEvent::START_ARRANGEMENT:
            event.node = static_cast<EngineObjectNode*>(mArrangementClipLane);
            event.isArrangement = 1;
            break;
        case engine::ClipEvent::STOP_ARRANGEMENT:
        case engine::ClipEvent::JUMP_ARRANGEMENT_WHILE_STOPPED:
            event.isArrangement = 1;
            break;
        default:
            // Skips addEvent, so a command such as CLIP_CONTENT_CHANGED does not reach the output.
            continue;
        }
        out->addEvent(event);
    }
}

} // namespace mvr::core
