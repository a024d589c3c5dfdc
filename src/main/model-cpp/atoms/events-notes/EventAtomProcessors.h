// The processors of the small event atoms: the clock, the held impulse, the event repeater, the integer
// counter, the integer event source, the decimal event filter and the note-trigger-to-decimal converter.
// Their ports are the ones they are made with, in the order the atoms list them. Made on the
// object-manager thread (where the atom's members are read); processing and messages run on the audio
// thread, which allocates nothing here but the doubling of a full output event buffer.
#pragma once

#include "src/main/cpp/core/Processor.h"

#include <cstdint>

namespace mvr::common_atoms {

// Trigger events on a clock: free at inport 0's rate in Hz, or with inport 1 (tempo sync) on, one per
// period of inport 0 whole notes on the beat grid (the tempo while stopped). An event of inport 1 in a
// chunk resets the phase. Inports 2 and 3 are taken but change nothing.
class ClockAtomProcessor : public engine::DynamicPortsProcessor {
public:
    ClockAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    bool isInportOptional(unsigned int index) const override { return index != 0; }
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processf(engine::Context const* context);

    double getPhase() const { return mPhase; }

private:
    double mPhase = 0;
    int64_t mLastPeriod = -1;
};

// Holds each event's 32-bit value on its audio output for inport 1 seconds; 0 otherwise.
class HeldImpulseAtomProcessor : public engine::DynamicPortsProcessor {
public:
    HeldImpulseAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processf(engine::Context const* context);

private:
    int64_t mCounter = 0;
    float mValue = 0;
};

// Copies each event and repeats its value every inport 1 seconds until inport 2 seconds have passed.
class EventRepeaterAtomProcessor : public engine::DynamicPortsProcessor {
public:
    EventRepeaterAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void stopProcessing() override;
    void processf(engine::Context const* context);

    int64_t getRepeatsLeft() const { return mRepeatsLeft; }

private:
    int64_t mRepeatsLeft = 0;
    int64_t mCountdown = 0;
    uint32_t mValue = 0;
};

// A counter set by inport 0's and moved by inport 1's integer events; above 15 it wraps by 16 once.
class IntCounterProcessor : public engine::DynamicPortsProcessor {
public:
    static constexpr int32_t HIGHEST = 15;

    IntCounterProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processf(engine::Context const* context);

    int32_t getCounter() const { return mCounter; }

private:
    int32_t mCounter = 0;
};

// Forwards its input's events unchanged; keeps the atom's "event_value" (message 0 sets it).
class IntEventProcessor : public engine::DynamicPortsProcessor {
public:
    IntEventProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    void processf(engine::Context const* context);

    int32_t getEventValue() const { return mEventValue; }

private:
    int32_t mEventValue;
};

// Passes the decimal events (or note triggers, as 1.0 and 0.0) that compare true against a value. The
// comparison is an ordinal of "comparison"; the atom's member messages change both.
class DecimalEventFilterAtomProcessor : public engine::DynamicPortsProcessor {
public:
    DecimalEventFilterAtomProcessor(engine::ProcessorSpecification const& spec,
                                    engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    void processf(engine::Context const* context);

    int32_t getComparison() const { return mComparison; }
    double getComparisonValue() const { return mComparisonValue; }
    // Whether v passes comparison c against the value; false for an ordinal that names none.
    static bool passes(int32_t comparison, double v, double value);

private:
    int32_t mComparison;
    double mComparisonValue;
};

// Each note-trigger note-on becomes a gain on outport 0 (full velocity 1.0, inport 1 the velocity range
// in dB) and a 1.0 on outport 1.
class NoteEventToDecimalEventAtomProcessor : public engine::DynamicPortsProcessor {
public:
    NoteEventToDecimalEventAtomProcessor(engine::ProcessorSpecification const& spec,
                                         engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions* options) override;
    void processf(engine::Context const* context);
};

} // namespace mvr::common_atoms
