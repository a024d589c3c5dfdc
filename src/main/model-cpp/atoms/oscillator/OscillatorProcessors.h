// The processors of the LFOs and of the sine oscillator. Made on the object-manager thread (where the atom's
// values are copied and the random values drawn); processing and messages run on the audio thread, which
// allocates nothing here and calls rand() only when a random segment is pushed.
#pragma once

#include "src/main/cpp/core/Processor.h"
#include "src/main/cpp/dsp/AudioBuffer.h"
#include "src/main/cpp/port/AudioInport.h"
#include "src/main/cpp/port/AudioOutport.h"
#include "src/main/cpp/port/EventInport.h"

#include <cstdint>

namespace mvr::common_atoms {

// Sample i of channel 0 of an input (the constant of a compressed buffer); fallback without a signal.
inline float sampleAt(engine::AudioBuffer const* buffer, uint32_t i, float fallback = 0) {
    if (buffer == nullptr)
        return fallback;
    return buffer->data()[buffer->isCompressed() ? 0 : i * buffer->getChannels()];
}

// Random values for the sample-and-hold and cubic shapes: a ring of six values in [0, 1) and the three
// cubic segments through them that are in reach of a segment offset of -1 to +1.
class RandomSegments {
public:
    // Six values drawn, the write index back at 0.
    RandomSegments();

    // A new value replaces the oldest; the next segment becomes the current one.
    void push();
    // The held value of segment `offset` (0 the current one, 1 the next, -1 the previous).
    float heldValue(int32_t offset) const;
    // The cubic of that segment at x in [0, 1): from its held value to the next one.
    float smoothValue(int32_t offset, double x) const;

private:
    void setRow(int row, int first);

    float mRing[6];
    float mRows[3][4];
    int mWrite = 0;
    int mRow = 0;
};

// The LFO shapes of "mavro_common_atoms.lfo_shape" at fraction d of a cycle; `offset` picks the random segment.
// A shape outside 0..6 gives -1 (bipolar) or 0.
float lfoShapeValue(int32_t shape, double d, int32_t offset, bool bipolar, RandomSegments const& random);

// Inputs: rate (Hz, or cycles per quarter note when synced), shape, retrigger events, tempo sync, phase
// offset (cycles), "unlocked" (a synced LFO runs at the tempo without following the beat). A new target
// every 64 frames, reached by a linear ramp; a retrigger jumps to it.
class LfoAtomProcessor final : public engine::FixedPortsProcessor<LfoAtomProcessor> {
public:
    static constexpr unsigned int MESSAGE_SET_BIPOLAR = 0;
    static constexpr unsigned int MESSAGE_SET_ALIGNMENT_DELAY = 1;
    static constexpr int CONTROL_PERIOD = 64;

    LfoAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::Outport* getOutport(unsigned int index) override { return index == 0 ? &mOutport : nullptr; }
    engine::Inport* getInport(unsigned int index) override;
    unsigned int numInports() const override { return 6; }
    unsigned int numOutports() const override { return 1; }
    bool isInportOptional(unsigned int index) const override { return index >= 2 && index <= 5; }
    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &LfoAtomProcessor::processf);
    }
    void processf(engine::Context const* context);

    bool isBipolar() const { return mBipolar; }
    int32_t getAlignmentDelay() const { return mAlignmentDelay; }
    double getPhase() const { return mPhase; }

private:
    engine::AudioInport mRate;
    engine::DiscreteParameterInport mShape;
    engine::EventInport mRetrigger;
    engine::DiscreteParameterInport mSync;
    engine::AudioInport mPhaseOffset;
    engine::DiscreteParameterInport mUnlocked;
    engine::AudioOutport mOutport;
    bool mBipolar = true;
    double mPhase = 0;
    float mValue = 0;
    float mSlope = 0;
    int32_t mAlignmentDelay = 0;
    int32_t mCountdown = 0;
    RandomSegments mRandom;
};

// Inputs: rate (Hz), shape, phase offset of output 1 (cycles); two bipolar outputs, a new target every 128
// frames. Always two phases, whatever "num_phases" holds.
class MultiphaseLfoAtomProcessor final : public engine::DynamicPortsProcessor {
public:
    static constexpr int CONTROL_PERIOD = 128;

    MultiphaseLfoAtomProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &MultiphaseLfoAtomProcessor::processf);
    }
    void processf(engine::Context const* context);

private:
    RandomSegments mRandom[2];
    double mPhase = 0;
    int32_t mCountdown = 0;
    float mValue[2] = {0, 0};
    float mSlope[2] = {0, 0};
};

// A triangle between -1 and 1 at the rate of input 0 (Hz), starting at 0 going up. The value turns when it
// reaches +-1 and may pass them by up to one step.
class TriangleLfoProcessor final : public engine::DynamicPortsProcessor {
public:
    TriangleLfoProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return engine::ProcessableAndProcessFunc::of(this, &TriangleLfoProcessor::processf);
    }
    void processf(engine::Context const* context);

private:
    float mValue = 0;
    float mStep;
};

// A sine at the frequency of input 0 (Hz) from a 32-bit phase (2^32 a cycle): a parabola, refined in high
// quality. Message 0 (a bool) switches the quality from the next chunk on; the phase continues.
class SineOscillatorProcessor final : public engine::DynamicPortsProcessor {
public:
    static constexpr unsigned int MESSAGE_SET_HIGH_QUALITY = 0;

    SineOscillatorProcessor(engine::ProcessorSpecification const& spec, engine::ProcessorEnvironment const& env);

    void onMessage(unsigned int id, engine::Arguments const* arguments) override;
    engine::ProcessableAndProcessFunc chooseProcessFunc(engine::ProcessableOptions*) override {
        return mHighQuality ? engine::ProcessableAndProcessFunc::of(this, &SineOscillatorProcessor::processf<true>)
                            : engine::ProcessableAndProcessFunc::of(this, &SineOscillatorProcessor::processf<false>);
    }
    template <bool HIGH_QUALITY>
    void processf(engine::Context const* context);

    uint32_t getPhase() const { return mPhase; }
    bool isHighQuality() const { return mHighQuality; }

private:
    uint32_t mPhase = 0;
    bool mHighQuality = false;
};

// The phase increment of a frequency: trunc(frequency * 2^32 / sampleRate), -2^31 outside the int32 range
// (NaN included).
int32_t sinePhaseIncrement(double frequency, double sampleRate);
// The sine shape of a 32-bit phase.
float sineOfPhase(uint32_t phase, bool highQuality);

} // namespace mvr::common_atoms
