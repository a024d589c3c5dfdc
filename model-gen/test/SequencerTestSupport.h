// What the sequencer tests share: a chunk whose beat time advances by a fixed step per sample, with the
// per-sample tables a playing transport fills, and a clip event outport to feed a sequencer commands.
#pragma once

#include "model-gen/mavro_core/ClipCueMarkerTimelineClass.h"
#include "model-gen/mavro_core/CueMarkerTimelineClass.h"
#include "model-gen/mavro_core/InstrumentNoteClipContentTimelineClass.h"
#include "model-gen/mavro_core/LoopRegionClass.h"
#include "model-gen/mavro_core/StartMarkerBase.h"
#include "model-gen/mavro_core/StartMarkerClass.h"
#include "model-gen/mavro_core/StopMarkerBase.h"
#include "model-gen/mavro_core/StopMarkerClass.h"
#include "model-gen/mavro_core/TopLevelTimelineClass.h"
#include "model-gen/test/ComponentTestSupport.h"
#include "src/main/cpp/core/Context.h"
#include "src/main/cpp/core/ProcessorSpecification.h"
#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/timeline/ClipContentTimelineNode.h"
#include "src/main/model-cpp/timeline/ClipCueMarkerTimeline.h"
#include "src/main/model-cpp/timeline/InstrumentNoteClipContentTimeline.h"
#include "src/main/model-cpp/timeline/LoopRegion.h"
#include "src/main/model-cpp/timeline/NoteClipContentTimelineNode.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace sequencertest {

constexpr int64_t QUARTER = int64_t(1) << 32;
// 64 samples of 1/64 quarter: one chunk is one quarter note.
constexpr unsigned CHUNK = 64;
constexpr int64_t STEP = QUARTER / CHUNK;

inline int32_t sampleTime(int sample) {
    return int32_t(sample) << 8;
}

class ChunkClock {
public:
    explicit ChunkClock(unsigned length = CHUNK) : len(length) {
        context.setSampleRate(48000.0);
        context.setLen(len);
        context.setIsPlaying(true);
        at(0);
    }
    // The chunk that starts at beat time start.
    engine::Context const* at(int64_t start) {
        beats.assign(len, 0);
        diffs.assign(len, STEP);
        for (unsigned s = 0; s < len; ++s)
            beats[s] = start + int64_t(s) * STEP;
        steady = beats;
        context.setBeatTime(start, start);
        context.setBeatTimeArray(beats.data(), beats.data(), steady.data());
        context.setBeatTimeDiffArray(diffs.data(), int64_t(len) * STEP);
        return &context;
    }

    unsigned len;

    engine::Context context;
    std::vector<int64_t> beats, diffs, steady;
};

// Commands for a sequencer's inport 0, refilled per chunk.
class CommandPort {
public:
    void clear() { buffer()->clear(); }
    void add(engine::ClipEvent const& event) { buffer()->addEvent(event); }
    engine::EventBuffer<engine::ClipEvent>* buffer() {
        return static_cast<engine::EventBuffer<engine::ClipEvent>*>(outport.getEventBuffer());
    }

    engine::EventOutport outport{22, 16};
};

// A processor specification without ports, for sequencers built straight in a test.
inline engine::ProcessorSpecification const& bareSpecification() {
    static engine::ProcessorSpecification const spec(engine::ProcessorCreator(), engine::PortList(),
                                                     engine::PortList(), 0);
    return spec;
}

inline engine::ClipEvent command(int32_t type, int32_t time, int64_t beatTime = 0) {
    engine::ClipEvent event;
    event.type = type;
    event.time = time;
    event.beatTime = beatTime;
    return event;
}

// A note clip's content for the note sequencers: its model object and the node they read.
inline void makeNoteContent(base::core::SmartPtr<mvr::core::InstrumentNoteClipContentTimeline>& model,
                            std::unique_ptr<mvr::core::NoteClipContentTimelineNode>& node) {
    model = componenttest::make<mvr::core::InstrumentNoteClipContentTimeline>(
        mvr::core::InstrumentNoteClipContentTimelineClass::getInstance());
    node.reset(static_cast<mvr::core::NoteClipContentTimelineNode*>(model->createEngineObjectNodeHierarchy()));
}

// A clip's content for the launcher: loop (none when the length is 0), play start and play stop, in
// beats, and the node a clip node reads it through.
class ClipContent {
public:
    ClipContent(double loopStart, double loopLength, double playStart = 0.0, double playStop = 0.0,
                bool loopEnabled = false) {
        using componenttest::make;
        region = make<mvr::core::LoopRegion>(mvr::core::LoopRegionClass::getInstance());
        region->doSetTime(loopStart);
        region->doSetDuration(loopLength);
        start = make<mvr::core::StartMarkerBase>(mvr::core::StartMarkerClass::getInstance());
        start->doSetTime(playStart);
        stop = make<mvr::core::StopMarkerBase>(mvr::core::StopMarkerClass::getInstance());
        stop->doSetTime(playStop);
        cues = make<mvr::core::ClipCueMarkerTimeline>(mvr::core::ClipCueMarkerTimelineClass::getInstance());
        mvr::core::CueMarkerTimelineClass::getInstance()->getLoopRegionRelationshipDefinition()->initValue(
            cues.get(), region.get());
        mvr::core::ClipCueMarkerTimelineClass::getInstance()->getStartMarkerRelationshipDefinition()->initValue(
            cues.get(), start.get());
        mvr::core::ClipCueMarkerTimelineClass::getInstance()->getStopMarkerRelationshipDefinition()->initValue(
            cues.get(), stop.get());
        cues->doSetIsLoopEnabled(loopEnabled || loopLength > 0);
        timeline = make<mvr::core::InstrumentNoteClipContentTimeline>(
            mvr::core::InstrumentNoteClipContentTimelineClass::getInstance());
        mvr::core::TopLevelTimelineClass::getInstance()->getCueMarkerTimelineRelationshipDefinition()->initValue(
            timeline.get(), cues.get());
        node = std::make_unique<mvr::core::ClipContentTimelineNode>(timeline.get());
    }

    base::core::SmartPtr<mvr::core::LoopRegion> region;
    base::core::SmartPtr<mvr::core::StartMarkerBase> start;
    base::core::SmartPtr<mvr::core::StopMarkerBase> stop;
    base::core::SmartPtr<mvr::core::ClipCueMarkerTimeline> cues;
    base::core::SmartPtr<mvr::core::InstrumentNoteClipContentTimeline> timeline;
    std::unique_ptr<mvr::core::ClipContentTimelineNode> node;
};

} // namespace sequencertest
