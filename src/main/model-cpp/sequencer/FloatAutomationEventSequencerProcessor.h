// Plays a decimal automation timeline: every point sends its value as a jump, followed by a ramp toward
// the curve between it and the next point; a curve is followed by straight segments of at most 1/8
// quarter note, each aimed at the curve value at its end. The automation lane chain can override the
// value (the user holds the parameter): a stop then sends the override. Outport 0 carries
// InterpolatedAutomationEvent<float> records. Built on the object-manager thread; audio thread
// afterwards.
#pragma once

#include "src/main/model-cpp/sequencer/AutomationEventSequencerProcessor.h"

#include <cstdint>

namespace engine {
class ProcessorEnvironment;
}

namespace mvr::core {

class FloatAutomationEventSequencerProcessor
    : public AutomationEventSequencerProcessor<FloatAutomationEventSequencerProcessor, engine::ClipEvent,
                                               engine::InterpolatedAutomationEvent<float>> {
    using Base = AutomationEventSequencerProcessor<FloatAutomationEventSequencerProcessor, engine::ClipEvent,
                                                   engine::InterpolatedAutomationEvent<float>>;

public:
    using Record = engine::InterpolatedAutomationEvent<float>;
    static constexpr engine::PortType PORT_TYPE = 17;
    // The longest straight segment of a ramp: 1/8 quarter note.
    static constexpr engine::BeatTime MAX_RAMP = engine::BeatTime(1) << 29;

    FloatAutomationEventSequencerProcessor(engine::ProcessorSpecification const& specification,
                                           engine::ProcessorEnvironment const& environment);

    void setUseOverrideValue(bool use) { mUseOverrideValue = use; }
    bool getUseOverrideValue() const { return mUseOverrideValue; }
    void setOverrideValue(float value) { mOverrideValue = value; }
    float getOverrideValue() const { return mOverrideValue; }
    // Samples the running ramp lasts beyond the chunk processed last (0: it ends with it), -1 without one.
    int32_t getRemainingRamp() const;

    // The value a stopped sequencer sends once for fraction x between a (curvature k) and b, read from
    // the shared curvature table.
    static double valueWhileStopped(double a, double b, double k, double x);

    // Hooks.
    void clearAdditionalOutputsImpl();
    void send(engine::time_fx1616 time, EventNode const* event, bool automated);
    void doSendStartEventImpl(engine::time_fx1616 time, engine::BeatTime beatTime, EventNode const* event,
                              engine::BeatTime offset, unsigned, bool);
    void sendInterpolatedEventImpl(engine::time_fx1616 time, engine::BeatTime beatTime, EventNode const* from,
                                   EventNode const* to, double fraction, bool, bool);
    void startedPlayingBeforeFirstEventImpl(engine::time_fx1616 time, engine::BeatTime, EventNode const* first);
    void startedPlayingAfterLastEventImpl(engine::time_fx1616 time, engine::BeatTime, EventNode const* last);
    void sendNoEventsImpl(engine::time_fx1616 time);
    bool sendOverrideImpl(engine::time_fx1616 time);
    bool usesOverrideImpl() const { return mUseOverrideValue; }
    int64_t rampEndImpl() const { return mRampEnd; }
    void rampEndedImpl(engine::time_fx1616 time, engine::BeatTime position);
    void stoppedImpl() { mRampEnd = NO_RAMP_END; }
    bool isInterpolatedImpl() const { return false; }

private:
    void jump(engine::time_fx1616 time, double value, bool automated);
    // Steps of a ramp from point index at position, starting at fraction c of the way to the next point;
    // rampOnly leaves out the start jump when a ramp follows.
    void sendRamp(engine::time_fx1616 time, int32_t index, engine::BeatTime position, double c, bool rampOnly);

    bool mUseOverrideValue = false;
    float mOverrideValue = 0.0f;
    // Chunk time (fixed point) where the running ramp ends, in the current chunk's terms.
    int64_t mRampEnd = NO_RAMP_END;
    int64_t mChunkEnd = 0;
};

} // namespace mvr::core
