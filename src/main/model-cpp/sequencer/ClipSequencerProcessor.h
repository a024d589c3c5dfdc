// The per-track clip sequencer: turns clip commands into the start, stop, loop and fade events that the
// track's note lane chain plays. While arrangement playback runs it plays the track's arrangement clip
// timeline itself. Two layers let an outgoing audio clip keep sounding and fade out under the next one;
// each playing clip loops inside its content's loop. Built on the object-manager thread; audio thread
// afterwards.
//
// Outport 0: clip events. Outport 1: whether audio clips play ({time, bool} records). Outport 2: the
// "clip looped" notices of launcher clips, for the track's recorder.
#pragma once

#include "src/main/cpp/port/EventOutport.h"
#include "src/main/include/engine/event/Events.h"
#include "src/main/model-cpp/sequencer/BeatTimeEventSequencerProcessor.h"
#include "src/main/model-cpp/sequencer/PlayingEvent.h"

#include <array>
#include <cstdint>

namespace engine {
class ProcessorEnvironment;
}

namespace mvr::core {

class ClipEventNode;
class ClipEventTimelineNode;

class ClipSequencerProcessor
    : public BeatTimeEventSequencerProcessor<ClipSequencerProcessor, engine::ClipEvent, engine::ClipEvent,
                                             PlayingEvent, 4> {
    using Base = BeatTimeEventSequencerProcessor<ClipSequencerProcessor, engine::ClipEvent, engine::ClipEvent,
                                                 PlayingEvent, 4>;
    friend class EventSequencerProcessorImpl<ClipSequencerProcessor, engine::ClipEvent, engine::ClipEvent,
                                             PlayingEvent, 4>;

public:
    static constexpr engine::PortType CLIP_EVENT_PORT_TYPE = 22;
    static constexpr engine::PortType DISCRETE_PORT_TYPE = 25;
    static constexpr unsigned int OUTPORT_CAPACITY = 32;
    // A start this close before the loop end starts one loop earlier.
    static constexpr engine::BeatTime LOOP_START_MARGIN = engine::BeatTime(1) << 29;
    static constexpr engine::BeatTime NONE = INT64_MIN;
    // Loop passes of one layer in one span; with up to three events each for both layers and four
    // timed actions they fit the span's collection.
    static constexpr int MAX_WRAPS_PER_SPAN = 4;

    ClipSequencerProcessor(engine::ProcessorSpecification const& specification,
                           engine::ProcessorEnvironment const& environment);
    ~ClipSequencerProcessor() override = default;

    engine::Outport* getOutport(unsigned int index) override;
    unsigned int numOutports() const override { return 3; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;

    void setArrangementClipTimeline(ClipEventTimelineNode* timeline) { mArrangementClipTimeline = timeline; }
    bool isArranger() const { return mIsArranger; }
    bool isPlayingAudio() const { return mLayers[0].playsAudio || mLayers[1].playsAudio; }
    int32_t getCurrentLayer() const { return mCurrentLayer; }
    ClipEventNode const* getLayerClip(int layer) const { return mLayers[size_t(layer)].clip; }
    // Loop passes of the clip playing now (0 after a start or stop).
    int32_t getLoopCount() const { return mLoopCount; }

    // Framework hooks.
    void beforeProcessImpl(engine::Context const* ctx);
    void processInputEventImpl(engine::Context const* ctx, engine::ClipEvent const& event);
    void processBetweenInputEventsImpl(engine::Context const* ctx, engine::time_fx1616 from, engine::time_fx1616 to,
                                       bool);
    void doSendStartEventImpl(engine::time_fx1616 time, engine::BeatTime beatTime, EventNode const* event,
                              engine::BeatTime offset, unsigned id, bool);
    void doSendStopEventImpl(engine::time_fx1616 time, engine::BeatTime beatTime, unsigned id, bool, bool deferred,
                             engine::BeatTime);
    bool shouldPlayPartialEventsImpl() const { return true; }
    bool polyModeImpl() const { return false; }
    void clearAdditionalOutputsImpl();

private:
    struct LoopRecord {
        bool loopEnabled = false;
        engine::BeatTime loopStart = 0;
        engine::BeatTime loopEnd = 0;
        engine::BeatTime playStart = 0;
        engine::BeatTime clipTime = 0;
    };
    struct Layer {
        bool active = false;
        ClipEventNode* clip = nullptr;
        int32_t instanceCount = 0;
        int32_t startedCount = 0;
        bool playsAudio = false;
        bool loopRestartSent = false;
        // The loop markers changed while the clip played: the next pass wraps at wrapPoint to
        // restartPosition instead of the loop end and start.
        bool loopChanged = false;
        engine::BeatTime wrapPoint = 0;
        engine::BeatTime restartPosition = 0;
        engine::BeatTime fadeDelay = 0;
        engine::BeatTime fadeLength = 0;
        engine::BeatTime contentPosition = 0;
        engine::BeatTime loopOverlap = 0;
        LoopRecord loop;
        LoopRecord loopAtStart;
        engine::BeatTime steadyBeatOffset = 0;
    };
    // The events of one span, written to outport 0 ordered by time (equal times in collection order).
    struct Collection {
        std::array<engine::ClipEvent, 2 * MAX_WRAPS_PER_SPAN * 3 + 4> events;
        size_t count = 0;
    };

    int32_t getLayerToStart(ClipEventNode const* clip);
    int32_t getLayerToStop(bool clear);
    void sendStartOuter(engine::time_fx1616 time, engine::BeatTime beatTime, ClipEventNode* clip,
                        engine::BeatTime position, engine::BeatTime fadeDelay, engine::BeatTime fadeLength);
    // Into the collection when given, else to outport 0.
    void sendStopOuter(engine::time_fx1616 time, engine::BeatTime beatTime, bool isLoopRestart, Collection* sink);
    void sendOuterFadeInEnd(engine::time_fx1616 time, engine::BeatTime beatTime, ClipEventNode* clip,
                            engine::BeatTime position, Collection* sink);
    void scheduleDelayedFadeAndStop(engine::BeatTime beatTime, engine::BeatTime delay, engine::BeatTime fadeLength);
    void stopArrangement(engine::ClipEvent const& command);
    void processLayerLoop(int32_t layer, engine::time_fx1616 from, engine::time_fx1616 to, Collection& collection,
                          int wraps);
    LoopRecord loopRecordOf(ClipEventNode const* clip) const;
    engine::BeatTime loopOverlapOf(ClipEventNode const* clip) const;
    static engine::BeatTime loopModulo(LoopRecord const& loop, engine::BeatTime position);
    // The clip's place against its loop: clip time minus play start, folded into the loop from its end on.
    static engine::BeatTime loopAlignment(LoopRecord const& loop);
    engine::ClipEvent makeEvent(int32_t type, engine::time_fx1616 time, engine::BeatTime beatTime, int32_t layer) const;
    void emit(engine::ClipEvent const& event, Collection* sink);
    void sendToOut0(engine::ClipEvent const& event);
    void writeAudioPlaying(engine::time_fx1616 time, bool playing);

    engine::EventOutport mOut0{CLIP_EVENT_PORT_TYPE, OUTPORT_CAPACITY};
    engine::DiscreteParameterOutport mOut1{DISCRETE_PORT_TYPE, OUTPORT_CAPACITY};
    engine::EventOutport mTemp{CLIP_EVENT_PORT_TYPE, OUTPORT_CAPACITY};

    ClipEventTimelineNode* mArrangementClipTimeline = nullptr;
    bool mIsArranger = false;
    int32_t mCurrentLayer = 0;
    std::array<Layer, 2> mLayers{};
    bool mStopDeferred = false;
    int32_t mLoopCount = 0;
    engine::BeatTime mDelayedStop = NONE;
    engine::BeatTime mFadeOutStart = NONE;
    engine::BeatTime mFadeInEnd = NONE;
    ClipEventNode* mFadeInClip = nullptr;
    engine::BeatTime mFadeInPosition = 0;
    // Kept between spans: made on the stack, its 28 events were zeroed on every span of every chunk.
    Collection mSpanEvents;
};

} // namespace mvr::core
